#pragma once
// Colours of the toolkit's current style, for the custom title bar and its menus.
#include "wenlo_kit/ui/context.hpp"

namespace wenlo_kit {

struct ViewportColors {
  Color32 panel_fill;
  Color32 text;       // the override text colour, else the non-interactive foreground
  Color32 weak_text;  // the style's weak text colour, else the text at the weak opacity
  Color32 selection_fill;
  Color32 separator;  // the non-interactive outline
};

// Read fresh from the context's current style on every call.
ViewportColors window_viewport_state(const Context& ctx);

}  // namespace wenlo_kit
