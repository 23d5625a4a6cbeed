#pragma once
// The inline notice box: a tinted frame with an icon, a message, an optional second line, an
// optional action button and an optional dismiss button. One row while the text fits beside
// the icon, else a compact stack; an action that does not fit beside the text gets its own row.
#include <cstdint>
#include <optional>
#include <string_view>

#include "wenlo_kit/icons/icon_code.hpp"
#include "wenlo_kit/theme/theme.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

struct Callout {
  std::optional<std::string_view> action_label;
  std::optional<std::string_view> hover_text;
  std::string_view message;
  std::string_view detail;
  std::string_view dismiss_label = "Dismiss";
  WidgetId id;
  IconCode icon = kNoIcon;  // none: by tone
  std::uint8_t tone = 0;    // 0 neutral, 1 accent, 2 success, 3 warning, 4 danger
  bool dismissible = false;

  static Callout make(std::string_view id_text, std::string_view message);
};

struct CalloutResponse {
  Response response;
  bool action = false;
  bool dismissed = false;
};

CalloutResponse callout_ui(const Callout& callout, Ui& ui);

namespace callout {

struct CalloutLayout {
  float width = 0.0f;
  float gap = 10.0f;
  float icon = 20.0f;
  float dismiss_width = 0.0f;
  float action_width = 0.0f;
  bool inline_action = true;  // the action button fits in the row
  bool text_fits = true;      // the text fits beside the icon
};
CalloutLayout layout(const Painter& painter, float width, const Callout& callout);
// The icon a callout shows: its own, or the tone's.
IconCode icon_of(const Callout& callout);

}  // namespace callout
}  // namespace wenlo_kit
