/*
 * Maps a height on a fader to a gain and paints the fader with a level meter to its right. Both
 * directions use one linear scale, with gain 0 at the foot and 2 at the top.
 */
#include <algorithm>

#include "mixer_colors.hpp"
#include "tolvane_views/workspace/mixer.hpp"

namespace tolvane_views::mixer {
using namespace wenlo_kit;

// Heights beyond the fader clamp to its ends. A quarter of the way down gives (1 - 0.25) * 2 =
// 1.5.
float fader_gain_at(float y, const Rect& fader) {
  return (1.0f - std::clamp((y - fader.top()) / fader.height(), 0.0f, 1.0f)) * 2.0f;
}

void paint_fader_meter(Painter& p, const Rect& rect, float volume, float level, Color32 colour, bool active,
                       bool dark) {
  const float c = (rect.left() + rect.right()) / 2.0f - 3.5f;
  const float t = rect.top() + 5.0f, b = rect.bottom() - 5.0f, length = b - t;
  const Color32 track = dark ? hex(0x0A0C12) : hex(0xD6DDE8);
  p.rect_filled(Rect{{c - 2.5f, t}, {c + 2.5f, b}}, CornerRadius::from_float(2.5f), track);
  const float unity = b - length / 2.0f;
  const Stroke mark{1.0f, dark ? Color32::from_rgba_unmultiplied(255, 255, 255, 46)
                               : Color32::from_rgba_unmultiplied(0, 0, 0, 50)};
  p.line_segment({c - 7.5f, unity}, {c - 4.0f, unity}, mark);
  p.line_segment({c + 4.0f, unity}, {c + 7.5f, unity}, mark);

  // Gain 0 at the bottom, unity in the middle, 2 (+6 dB) at the top.
  const float pos = std::clamp(volume * 0.5f, 0.0f, 1.0f);
  const float knob_y = b - pos * length;
  // At position 0 the knob sits at b, below the bar's foot at b - 0.8, which would turn the bar
  // inside out; so it starts above a volume of 0.02.
  if (pos > 0.01f) {
    p.rect_filled(Rect{{c - 1.7f, knob_y}, {c + 1.7f, b - 0.8f}}, CornerRadius::same(2),
                  active ? colour : colour.gamma_multiply(0.32f));
  }
  const Color32 edge = active ? colour : hex(0x788292);
  p.rect(Rect::from_center_size({c, knob_y}, {18.0f, 10.0f}), CornerRadius::same(3),
         dark ? hex(0x343A4A) : Color32::white(), Stroke{1.0f, edge}, StrokeKind::Inside);
  p.line_segment({c - 5.5f, knob_y}, {c + 5.5f, knob_y}, Stroke{1.4f, edge});

  const float xm = std::min(rect.right() - 3.0f, c + 12.0f);
  p.rect_filled(Rect{{xm - 2.0f, t}, {xm + 2.0f, b}}, CornerRadius::from_float(1.5f), track);
  // 15.4 is the eleven gaps of 1.4 between twelve segments. Below a length of 37 the floor of 1.8
  // takes over.
  const float segment = std::max((length - 15.4f) / 12.0f, 1.8f);
  for (int i = 0; i < 12; ++i) {
    // A segment lights from its middle: level 0.5 lights the lowest six. The top two, at 0.875 and
    // 0.958, pass 0.85 and turn red.
    const float at = (static_cast<float>(i) + 0.5f) / 12.0f;
    const bool lit = active && level >= at;
    const Color32 fill = !lit ? (dark ? hex(0x181D27) : hex(0xE1E7F0)) : at > 0.85f ? hex(0xF43F5E) : colour;
    const float bottom = b - static_cast<float>(i) * (segment + 1.4f);
    p.rect_filled(Rect{{xm - 1.5f, bottom - segment}, {xm + 1.5f, bottom}}, CornerRadius::from_float(0.8f), fill);
  }
}

}  // namespace tolvane_views::mixer
