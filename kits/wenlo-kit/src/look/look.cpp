/*
 * Installs fonts and theme on a Context, lays out text with its fonts, and swallows activation
 * keys after a focused click.
 */
#include "wenlo_kit/look/look.hpp"

#include "wenlo_kit/fonts/fonts.hpp"
#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace wenlo_kit {

Theme install_look(Context& ctx, ThemeKey key) {
  register_fonts(ctx);
  register_score_music_font(ctx);
  return theme::apply_key(key, ctx);
}

// Needs both focus and a click; otherwise Space and Enter stay available to other widgets.
void consume_activation_on_click(Ui& ui, const Response& response) {
  if (!response.has_focus() || !response.clicked()) return;
  ui_input::consume_activate(ui.ctx());
}

std::shared_ptr<const TextLayout> layout_text_galley(const Context& ctx, std::string_view text, FontId font,
                                                     Color32 color) {
  return layout_text(ctx.fonts(), std::string(text), font, color);
}

}  // namespace wenlo_kit
