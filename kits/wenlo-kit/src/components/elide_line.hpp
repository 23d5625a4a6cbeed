#pragma once
// One-line text cut to a width with "…".
#include <memory>
#include <string>

#include "wenlo_kit/paint/painter.hpp"

namespace wenlo_kit {

// The whole text when it fits max_width (+0.5), else its longest prefix of whole characters
// followed by "…" that does ("…" alone when nothing does).
std::shared_ptr<const TextLayout> elide_to_width(const Painter& p, const std::string& text, FontId font, Color32 color,
                                                 float max_width);

}  // namespace wenlo_kit
