/*
 * Draws the chips at the foot of a mixer strip and turns their clicks into actions. The strip's
 * kind picks the set: one full-width chip for click and master, a solo and mute pair for the
 * others. A chip stores no state of its own; its selected look comes from the values passed in
 * each frame.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "mixer_colors.hpp"
#include "tolvane_views/workspace/mixer.hpp"

namespace tolvane_views::mixer {
namespace {

using namespace wenlo_kit;
namespace a = tolvane_app_core::ui_action;

}  // namespace

Response toggle_chip(Ui& ui, std::string_view text, bool selected, Color32 colour, float width, bool dark) {
  auto [rect, response] = ui.allocate_exact_size({width, 20.0f}, Sense::click());
  response.widget_info([&] { return WidgetInfo::selected_labeled(WidgetRole::Button, ui.is_enabled(), selected, text); });
  if (ui.is_rect_visible(rect)) {
    Painter p = ui.painter();
    // A second painter draws the letter, because the opacity set on the first one for a disabled
    // chip should fade only the box.
    Painter letter = ui.painter();
    Color32 fill, outline, ink;
    // Tested before selected, so a disabled chip never shows the strip's colour, even if its flag
    // is set.
    if (!ui.is_enabled()) {
      // A strip without a track: the chip is faded, its letter muted but readable (over 4:1).
      p.multiply_opacity(0.45f);
      fill = dark ? hex(0x1C212C) : hex(0xE5EAF2);
      outline = dark ? Color32::from_rgba_unmultiplied(255, 255, 255, 20) : Color32::from_rgba_unmultiplied(0, 0, 0, 20);
      ink = dark ? hex(0x7D8699) : hex(0x64708A);
    } else if (selected) {
      fill = outline = colour;
      ink = hex(0x101218);
    } else {
      fill = dark ? hex(0x1C212C) : hex(0xE5EAF2);
      outline = response.hovered() ? colour.gamma_multiply(0.65f)
                                   : (dark ? Color32::from_rgba_unmultiplied(255, 255, 255, 20)
                                           : Color32::from_rgba_unmultiplied(0, 0, 0, 20));
      ink = dark ? hex(0xC4CCDA) : hex(0x334155);
    }
    p.rect(rect, CornerRadius::same(4), fill, Stroke{1.0f, outline}, StrokeKind::Inside);
    letter.text(rect.center(), Align2::center_center(), std::string(text), FontId::monospace(10.0f), ink);
  }
  return response;
}

void strip_chip_row(Ui& parent, const MixerStrip& strip, const Rect& row, bool dark, bool metronome_enabled,
                    float master_volume, tolvane_app_core::ActionList& out) {
  UiBuilder b;
  b.max_rect = row;
  b.layout = Layout::left_to_right(Align::Center);
  // Disables the whole row, which toggle_chip then sees through ui.is_enabled().
  b.disabled = !strip.present;
  b.id_salt = "tv-chips-" + std::to_string(static_cast<int>(strip.kind));
  Ui ui(parent, b);
  const float width = row.width();
  switch (strip.kind) {
    case MixerStripKind::Click:
      if (toggle_chip(ui, metronome_enabled ? "ON" : "OFF", metronome_enabled, strip.colour, width, dark).clicked()) {
        tolvane_app_core::push_ui_action(out, a::ToggleMetronome{});
      }
      break;
    case MixerStripKind::Master:
      // Lit when the gain is within 0.015 of 1.0, so 0.99 counts and 0.98 does not; a click sets
      // exactly 1.0.
      if (toggle_chip(ui, "0 dB", std::abs(master_volume - 1.0f) < 0.015f, strip.colour, width, dark).clicked()) {
        tolvane_app_core::push_ui_action(out, a::SetMasterVolume{1.0f});
      }
      break;
    default: {
      ui.style_mut().spacing.item_spacing.x = 3.0f;
      // Two chips share the row with a 3 point gap: a width of 103 gives 50 each, and neither goes
      // below 16.
      const float chip = std::max((width - 3.0f) / 2.0f, 16.0f);
      if (toggle_chip(ui, "S", strip.soloed, hex(0xF5A623), chip, dark).clicked()) strip.solo_action(out);
      if (toggle_chip(ui, "M", strip.muted, hex(0xEF4444), chip, dark).clicked()) strip.mute_action(out);
    }
  }
}

}  // namespace tolvane_views::mixer
