#pragma once
// The undecorated window's own chrome: the title bar panel with the mark, the document title
// and the menu row, the three window controls, and the resize borders along the edges.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tolvane_app_core/ui_action.hpp"
#include "tolvane_app_core/ui_state.hpp"
#include "tolvane_app_core/view_model.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace tolvane_app_shell {

using tolvane_app_core::ActionList;
using tolvane_app_core::UiState;
using tolvane_app_core::ViewModel;

inline constexpr float kTitleBarHeight = 44.0f;
inline constexpr float kWindowControlsWidth = 55.0f;

enum class WindowControlKind : std::uint8_t { Close = 0, Minimize = 1, MaximizeRestore = 2 };

struct WindowControlLabels {
  std::string close, minimize, maximize, restore;
};
WindowControlLabels window_control_labels(std::uint8_t language);

// The menu row drawn inside the bar after the title (the menu bar's five headings).
using MenuRow = std::function<void(wenlo_kit::Ui& ui, const ViewModel& model, UiState& state, ActionList& actions)>;

// The 44 px bar across the top of `ui`; records OpenAbout for a click on the mark and Quit for
// the close control. Returns the bar's rectangle.
wenlo_kit::Rect title_bar(wenlo_kit::Ui& ui, const ViewModel& model, UiState& state, ActionList& actions,
                          const MenuRow& menus);

// The document title the bar shows: the document name, else the project's display title when
// it holds a score or a source name, else nothing.
std::string title_bar_document_title(const ViewModel& model);

// The 20 x 20 mark at the bar's left end; true when clicked.
bool title_bar_mark(wenlo_kit::Ui& ui);

// Minimize, maximize/restore and close, 55 x 26; true when close was clicked.
bool window_controls(wenlo_kit::Ui& ui, bool maximized, bool focused, const WindowControlLabels& labels);

// The edge or corner under the pointer of a window spanning `content` (12 px corners, 7 px edges).
std::optional<wenlo_kit::ResizeEdge> resize_edge_at(const wenlo_kit::Rect& content, wenlo_kit::Vec2 pointer);
// Resize cursor over the borders; a press there starts a resize of the window.
void window_resize_edges(wenlo_kit::Context& ctx);

}  // namespace tolvane_app_shell
