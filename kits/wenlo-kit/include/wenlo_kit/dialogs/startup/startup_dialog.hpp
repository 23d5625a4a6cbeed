#pragma once
// The welcome sheet over the empty workspace: product mark, title and version, an optional hint,
// action cards, the recent files and a footer with explore and close buttons.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "wenlo_kit/dialogs/motion/marks.hpp"
#include "wenlo_kit/i18n/dialog_texts.hpp"
#include "wenlo_kit/theme/theme.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

struct StartupAction {
  std::optional<std::string_view> detail;
  std::string_view id;  // what the dialog returns when the card is chosen
  std::string_view label;
  IconCode icon = kNoIcon;
  bool primary = false;
};

struct StartupChoice {
  enum class Kind : std::uint8_t { None = 0, Action = 1, Recent = 2, ClearRecent = 3, Explore = 4, Close = 5 };
  Kind kind = Kind::None;
  std::string text;  // the action id or the recent path

  bool operator==(const StartupChoice&) const = default;
};

struct StartupDialog {
  WidgetId id;
  std::string_view title;
  std::string_view subtitle;  // empty: no subtitle line
  std::span<const StartupAction> actions;
  std::span<const std::string> recent;
  std::optional<std::string_view> version;
  std::optional<std::string_view> hint;
  TileContent mark = IconCode{49};
  std::optional<std::string_view> explore_label;  // empty: "Try Demo"; none: no button
  std::optional<std::string_view> close_label;    // none: "Start Blank"
  float width = 520.0f;  // not finite: 520; else at least 240
  bool clearable = false;

  // Each leaves the field as it was for an empty text.
  StartupDialog with_version(std::string_view text) const;
  StartupDialog with_hint(std::string_view text) const;
  StartupDialog with_close_label(std::string_view text) const;

  StartupChoice show(Context& ctx) const { return show_sheet(ctx); }
  StartupChoice show_sheet(Context& ctx) const;
};

namespace startup {

// Header, hint and action cards; the id of a card chosen in this frame.
std::optional<std::string_view> stage_ui(Ui& ui, const Theme& theme, const StartupDialog& dialog);
// One card of the given width; true when chosen in this frame.
bool action_cards(Ui& ui, const Theme& theme, WidgetId card_id, const StartupAction& action, float width);

}  // namespace startup

namespace recent {

struct SectionResult {
  std::optional<std::string> path;
  bool clear = false;
};
SectionResult section(Ui& ui, const Theme& theme, const StartupDialog& dialog, const DialogTexts& texts);
std::optional<std::string> list(Ui& ui, const Theme& theme, const StartupDialog& dialog);
bool file_row(Ui& ui, const Theme& theme, WidgetId row_id, std::string_view path);

// The name after the last "/" or "\" and the folder before it ("/" for a root file); the whole
// path and no folder when it has no separator or ends with one.
struct PathParts {
  std::string_view name;
  std::optional<std::string_view> folder;
};
PathParts split_path(std::string_view path);

}  // namespace recent
}  // namespace wenlo_kit
