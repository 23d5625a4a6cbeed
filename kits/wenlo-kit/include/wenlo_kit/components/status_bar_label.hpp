#pragma once
// The status row's one-line text: clipped to a rectangle, cut with "…" at the available width,
// the whole text as a hover tooltip when it was cut.
#include <functional>
#include <string>

#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

// The closure owns font and text; rect and color are read when it runs, so the caller keeps
// them alive until then.
std::function<void(Ui&)> status_bar_label_closure(FontId font, std::string text, const Rect& rect,
                                                  const Color32& color);

}  // namespace wenlo_kit
