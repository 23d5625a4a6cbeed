#pragma once
// The dialogs' small effects: the card's shake and a repeating phase for pulsing marks. Each asks
// for repaints only while it moves; with reduced motion each is still.
#include <string_view>

#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit::effects {

// Horizontal offset of a shake started under id / "dk-shake": a 4.5 Hz wobble dying out in 0.32 s.
float shake(Context& ctx, WidgetId id);
// (now mod period) / period with the period at least 0.25 s; 0.5 with reduced motion.
float pulse_phase(Context& ctx, float period);

}  // namespace wenlo_kit::effects
