/*
 * Draws the one-line strip along the bottom of the window: a tone dot or tinted pill with the
 * message on the left, and an optional muted text on the right. status_bar fills the strip, copies
 * the view model's status texts into a StatusBar and hands it to paint_status_row in an inset
 * child Ui. The row is measured from the right: the right text takes its share first, and the
 * message gets what is left, shortened by fit_text. The tone picks both the colours and the left
 * indent.
 */
#include "tolvane_app_shell/status_bar.hpp"

#include <algorithm>
#include <array>

#include "text_fit.hpp"
#include "wenlo_kit/components/tooltip.hpp"
#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace tolvane_app_shell {
namespace {

using namespace wenlo_kit;

constexpr FontId kRightFont = FontId::monospace(11.0f);
constexpr FontId kMessageFont = FontId::proportional(11.5f);

struct ToneLook {
  std::optional<IconCode> icon;
  Color32 color;
  Color32 message;
};

ToneLook tone_look(const Theme& t, std::uint8_t tone) {
  auto toward = [&](Color32 c, float dark, float light) { return color::mix(t.text, c, t.dark ? dark : light); };
  switch (tone) {
    case 1: return {icon::kInformation, t.accent_strong, toward(t.accent_strong, 0.35f, 0.65f)};
    case 2: return {icon::kConfirmed, t.success, toward(t.success, 0.32f, 0.62f)};
    case 3: return {icon::kWarning, t.warning, toward(t.warning, 0.38f, 0.68f)};
    case 4: return {icon::kAlert, t.danger, toward(t.danger, 0.36f, 0.72f)};
    default: return {std::nullopt, t.text_muted, color::mix(t.text, t.text_muted, 0.35f)};
  }
}

// The separator is added once some text has been collected, so {"a", "b"} gives "a · b" and empty
// items at the front leave no leading dot.
std::string joined(const std::vector<std::string>& items) {
  std::string s;
  for (const auto& item : items) s += (s.empty() ? "" : " \xC2\xB7 ") + item;
  return s;
}

}  // namespace

void paint_status_row(Ui& ui, const StatusBar& bar) {
  const Theme t = theme::of_ui(ui);
  const auto [rect, r] = ui.allocate_exact_size({std::max(ui.available_width(), 0.0f), std::min(ui.available_height(), kStatusBarHeight)},
                                                Sense::hover());
  r.widget_info([&] { return WidgetInfo::labeled(WidgetRole::Label, true, bar.message); });
  const float x0 = rect.min.x, x1 = rect.max.x, cy = rect.center().y;
  // A right_text that is set wins over the items, even when it is empty.
  const std::string right = bar.right_text.value_or(joined(bar.items));
  Painter p = ui.painter();
  float f = 0.0f;
  if (!right.empty()) {
    const float text_w = layout_text(ui.fonts(), right, kRightFont, t.text_muted)->width();
    // Half the row at most, so a long right text can't push the message out: in a row 600 wide a
    // text of 400 gets 300, and the message side ends 8 before it.
    f = std::min(std::max(rect.width(), 0.0f) * 0.5f, text_w);
    const FittedText fitted = fit_text(ui.fonts(), right, kRightFont, f);
    // fit_text returns a lone ellipsis when nothing else fits, which can be wider than f; the clip
    // keeps it off the message side.
    if (ui.is_visible()) p.with_clip_rect(Rect{{x1 - f, rect.min.y}, rect.max}).text({x1, cy}, Align2::right_center(), fitted.text, kRightFont, t.text_muted);
  }
  const float gap = f > 0.0f ? std::min(rect.width() - f, 8.0f) : 0.0f;
  const float v = x1 - f - gap;
  const ToneLook look = tone_look(t, bar.tone);
  float start = x0 + 14.0f, limit = std::min(x1, v);
  if (bar.tone == 0) {
    if (ui.is_visible()) p.circle_filled({x0 + 3.5f, cy}, 3.2f, look.color);
  } else {
    start = x0 + 26.0f;
    limit = std::min(x1, v) - 8.0f;
  }
  const float room = std::max(limit - start, 0.0f);
  const float message_w = layout_text(ui.fonts(), bar.message, kMessageFont, look.message)->width();
  if (bar.tone != 0 && ui.is_visible()) {
    // 34 is the left indent of 26 plus 8 after the text: a message 100 wide gives a pill of 134,
    // cut off where the gap before the right text begins.
    const float pill = std::min(std::min(message_w, room) + 34.0f, v - x0);
    if (pill > 20.0f) {
      const Rect pr{{x0, cy - 10.5f}, {x0 + pill, cy + 10.5f}};
      p.rect(pr, CornerRadius::same(6.0f), look.color.gamma_multiply(t.dark ? 0.14f : 0.11f),
             Stroke{1.0f, look.color.gamma_multiply(t.dark ? 0.36f : 0.32f)}, StrokeKind::Inside);
    }
    // A tone above 4 gets the pill but the default look, which has no icon.
    if (look.icon) paint_icon(*look.icon, p, Rect::from_center_size({x0 + 13.0f, cy}, {13.0f, 13.0f}), look.color);
  }
  if (room > 4.0f && ui.is_visible()) {
    const FittedText fitted = fit_text(ui.fonts(), bar.message, kMessageFont, room);
    p.text({start, cy}, Align2::left_center(), fitted.text, kMessageFont, look.message);
  }
  if (bar.hover_detail) {
    show_hover_tooltip(ui, r, bar.message + "\n" + *bar.hover_detail);
  } else if (message_w > room + 0.5f) {
    show_hover_tooltip(ui, r, bar.message);
  }
}

Rect status_bar(Ui& ui, const tolvane_app_core::ViewModel& model) {
  const Theme t = theme::of_ui(ui);
  const Rect outer = ui.max_rect();
  const Rect panel{{outer.min.x, outer.max.y - kStatusBarHeight}, outer.max};
  Painter p = ui.painter();
  p.rect_filled(panel, CornerRadius{}, t.bg_raised);
  StatusBar bar;
  bar.message = std::string(model.status_line);
  if (!model.status_detail.empty()) bar.right_text = std::string(model.status_detail);
  bar.id = WidgetId::from_string("tolvane-statusbar");
  UiBuilder b;
  b.max_rect = Rect{{panel.min.x + 14.0f, panel.min.y}, {panel.max.x - 12.0f, panel.max.y}};
  b.layout = Layout::left_to_right(Align::Center);
  b.id_salt = "tolvane-statusbar";
  Ui row(ui, b);
  paint_status_row(row, bar);
  // Drawn after the row so that the border stays on top of it.
  p.line_segment({panel.min.x, panel.min.y + 0.5f}, {panel.max.x, panel.min.y + 0.5f}, Stroke{1.0f, t.border});
  return panel;
}

}  // namespace tolvane_app_shell
