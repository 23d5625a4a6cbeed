#pragma once
// Context-wide settings and services: click distance, pass limit, text layout, styles.
#include <memory>
#include <string>

#include "wenlo_kit/paint/text_layout.hpp"
#include "wenlo_kit/ui/context.hpp"

namespace wenlo_kit::ui_ctx {

// Farthest the pointer may travel between press and release of a click, in points.
float max_click_distance();
int max_passes(Context& ctx);
// One row per line of the text, never wrapped.
std::shared_ptr<const TextLayout> layout_text(Context& ctx, std::string text, FontId font, Color32 color);
// Installs the style for the context's active dark or light mode.
void set_style_arc(Context& ctx, StyleRef style);
// Writes the text-rendering settings into both styles, replacing a style only when they differ.
void update_both_theme_styles(Context& ctx, const TextRendering& settings);

}  // namespace wenlo_kit::ui_ctx
