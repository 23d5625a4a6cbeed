#include "wenlo_kit/components/viewport_colors.hpp"

#include <algorithm>

namespace wenlo_kit {

namespace {

// Weak text is the text at 60 % where the style names no colour of its own.
constexpr float kWeakTextOpacity = 0.6f;

std::uint8_t scaled(std::uint8_t c) {
  return static_cast<std::uint8_t>(std::clamp(static_cast<float>(c) * kWeakTextOpacity + 0.5f, 0.0f, 255.0f));
}

}  // namespace

ViewportColors window_viewport_state(const Context& ctx) {
  const StyleRef style = ctx.style();
  const Visuals& v = style->visuals;
  ViewportColors out;
  out.panel_fill = v.panel_fill;
  out.text = v.text_color();
  out.weak_text = v.weak_text_color.is_transparent()
                      ? Color32{scaled(out.text.r), scaled(out.text.g), scaled(out.text.b), scaled(out.text.a)}
                      : v.weak_text_color;
  out.selection_fill = v.selection_fill;
  out.separator = v.widgets.noninteractive.bg_stroke.color;
  return out;
}

}  // namespace wenlo_kit
