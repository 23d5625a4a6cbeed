#pragma once
// The dialogs' small effects: the card's shake, a repeating phase for pulsing marks, and the copy
// button with its "copied" feedback. Each asks for repaints only while it moves; with reduced
// motion each is still.
#include <string_view>

#include "wenlo_kit/i18n/dialog_texts.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit::effects {

// Horizontal offset of a shake started under id / "dk-shake": a 4.5 Hz wobble dying out in 0.32 s.
float shake(Context& ctx, WidgetId id);
// (now mod period) / period with the period at least 0.25 s; 0.5 with reduced motion.
float pulse_phase(Context& ctx, float period);
// A small ghost button that puts text on the clipboard and shows "Copied" with a check mark for
// 1.8 s, with a ring growing out of it for the first 0.46 s; true in the frame of the copy.
bool copy_feedback(Ui& ui, WidgetId id, const DialogTexts& texts, std::string_view label, std::string_view text);

}  // namespace wenlo_kit::effects
