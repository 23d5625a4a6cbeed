#pragma once
// The kit's look at start-up, and two small services widgets share.
#include <memory>
#include <string_view>

#include "wenlo_kit/theme/theme.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

// Registers the fonts, then the music font, then applies the start-up theme.
Theme install_look(Context& ctx, ThemeKey key);

// When the focused widget was just activated (pointer or keyboard), this frame's plain Space
// and Enter presses go no further, so the activating key acts nowhere else.
void consume_activation_on_click(Ui& ui, const Response& response);

// Text laid out once in a font and colour; its width is the laid-out rectangle's.
std::shared_ptr<const TextLayout> layout_text_galley(const Context& ctx, std::string_view text, FontId font,
                                                     Color32 color);

}  // namespace wenlo_kit
