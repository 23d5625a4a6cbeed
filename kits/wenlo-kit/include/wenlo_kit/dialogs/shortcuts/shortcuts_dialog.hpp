#pragma once
// The keyboard reference: a sheet with a header, a filter field, category chips and the
// shortcut table as groups of rows, each a description with its keys drawn as key caps.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wenlo_kit/i18n/dialog_texts.hpp"
#include "wenlo_kit/menu/shortcut_keys.hpp"
#include "wenlo_kit/theme/theme.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

struct ShortcutsDialog {
  WidgetId id;
  std::span<const ShortcutSection> sections;
  std::optional<std::string_view> title;     // none: "Keyboard Shortcuts"
  std::optional<std::string_view> subtitle;  // none: "Quick reference for transport, editing, and navigation"
  float width = 520.0f;                      // not finite: 520; else at least 240

  // True in the frame the dialog was closed; the next opening starts unfiltered.
  bool show(Context& ctx) const { return show_sheet(ctx); }
  bool show_sheet(Context& ctx) const;
};

struct FilteredGroup {
  std::vector<std::pair<std::string, std::string_view>> rows;  // display keys, description
  std::string_view title;
  std::size_t section = 0;
  IconCode icon = kNoIcon;
};
using FilteredShortcuts = std::vector<FilteredGroup>;

namespace shortcuts {

struct Search {
  std::string query;
  std::optional<std::size_t> category;
};
Search load_search(Context& ctx, WidgetId dialog, std::size_t section_count);
// Rows whose description, keys or keys in this platform's words contain the trimmed, lower-cased
// query, and every row of a section whose title contains it; one section when a category is set.
FilteredShortcuts filter(std::span<const ShortcutSection> sections, std::string_view query,
                         std::optional<std::size_t> category);
// The sheet's body.
void list(Ui& ui, const ShortcutsDialog& dialog, const DialogTexts& texts);
// Key caps of a display keys text; hover tints them toward the accent.
void key_caps(Ui& ui, const Theme& theme, std::string_view keys, float hover);

}  // namespace shortcuts
}  // namespace wenlo_kit
