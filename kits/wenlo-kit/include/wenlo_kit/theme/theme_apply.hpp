#pragma once
// Keeping the toolkit style in step with the kit's theme, and finding the theme in effect.
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "wenlo_kit/theme/theme.hpp"
#include "wenlo_kit/ui/ui.hpp"

struct ImGuiStyle;

namespace wenlo_kit {

// The style a theme was written into (or the ui's style when a scope was entered), with it.
struct ThemeEntry {
  StyleRef style;
  Theme theme;
};

inline constexpr std::string_view kThemeMemoryId = "wenlo-theme";
inline constexpr std::string_view kScopedThemeTag = "wenlo-scoped-theme";

// The Dear ImGui roles of a theme: colours, roundings, spacing, a 6 px scroll bar.
void apply_to_imgui_style(const Theme& theme, ImGuiStyle& style);

// Writes the theme into the toolkit style unless the very style it last installed is still in
// place with an equal theme; caches {installed style, theme} under "wenlo-theme".
void apply_theme(const Theme& theme, Context& ctx);

// The frame's tag "wenlo-scoped-theme" when it holds a ThemeEntry.
const ThemeEntry* scoped_theme_tag_get(const UiStackFrame& frame);

// The compact toolbar-button look on a style copy.
void toolbar_button_style(KitStyle& style, const Theme& theme);

// 7 px on each side of every title and 1 px between titles, in the button text font.
float menu_bar_titles_width(const Ui& ui, std::span<const std::string_view> titles);

namespace theme {

// Theme::from_key with the desktop's report, then apply_theme.
Theme apply_key(ThemeKey key, Context& ctx);
// apply_key, then the ui itself takes the context's current style for the rest of this pass.
Theme apply_key_to_ui(ThemeKey key, Ui& ui);
// The theme for top-level drawing where no ui is at hand.
Theme of_ctx(const Context& ctx);
// The innermost scoped theme of the ui's stack, else the cached one, merged with the ui's style.
Theme of_ui(const Ui& ui);

// Runs content in a child scope whose theme (for of_ui) is `theme`.
template <class F>
auto scoped(const Theme& theme, Ui& ui, F&& content) {
  StyleRef style = ui.style_ref();
  return ui.scope([&](Ui& child) {
    child.set_tag(std::string(kScopedThemeTag), ThemeEntry{style, theme});
    return content(child);
  });
}

}  // namespace theme
}  // namespace wenlo_kit
