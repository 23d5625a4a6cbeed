/*
 * Small free functions that pass calls on to the context's pass limit, fonts and styles; only the
 * text rendering update has logic of its own, run once for each theme mode.
 */
#include "wenlo_kit/ui/ui_ctx.hpp"

#include <utility>

namespace wenlo_kit::ui_ctx {

float max_click_distance() { return kMaxClickDistance; }

int max_passes(Context& ctx) { return ctx.passes().max_passes(); }

std::shared_ptr<const TextLayout> layout_text(Context& ctx, std::string text, FontId font, Color32 color) {
  return wenlo_kit::layout_text(ctx.fonts(), std::move(text), font, color);
}

void set_style_arc(Context& ctx, StyleRef style) { ctx.styles().set_style(std::move(style)); }

void update_both_theme_styles(Context& ctx, const TextRendering& settings) {
  for (ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
    const StyleRef& current = ctx.styles().style_of(mode);
    // A mode that already has these settings keeps its style object, so repeating the call
    // replaces nothing.
    if (current->visuals.text_rendering == settings) continue;
    // The change goes into a copy that then replaces the stored style, so the style object already
    // in use is not altered.
    auto copy = std::make_shared<KitStyle>(*current);
    copy->visuals.text_rendering = settings;
    ctx.styles().set_style_of(mode, std::move(copy));
  }
}

}  // namespace wenlo_kit::ui_ctx
