/*
 * Shows the stack of toast cards over the rest of the window and turns clicks on their close
 * buttons into actions. toast_stack makes a view for each toast in the state, toast_host_show
 * places them in one foreground area, and toast_card draws a card and appends to the shared
 * results when its button is clicked. Results carry an index into the views, which are in the same
 * order as state.toasts, so toast_stack can look the id up again. Nothing is removed here: a
 * dismissal is queued as an action.
 */
#include "tolvane_app_shell/toast_host.hpp"

#include <algorithm>
#include <cmath>

#include "wenlo_kit/components/tooltip.hpp"
#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/paint/surface_painters.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit/ui/area.hpp"
#include "wenlo_kit/ui/frame.hpp"

namespace tolvane_app_shell {
namespace {

using namespace wenlo_kit;

constexpr IconCode kCloseIcon = icon::kClose;

struct ToneLook {
  IconCode icon;
  Color32 color;
};

// The default case gives any other level the information icon in the muted text colour.
ToneLook tone_look(const Theme& t, tolvane_app_core::ToastLevel level) {
  using tolvane_app_core::ToastLevel;
  switch (level) {
    case ToastLevel::Accent: return {icon::kInformation, t.accent_strong};
    case ToastLevel::Success: return {icon::kCheckMark, t.success};
    case ToastLevel::Warning: return {icon::kWarning, t.warning};
    case ToastLevel::Danger: return {icon::kAlert, t.danger};
    default: return {icon::kInformation, t.text_muted};
  }
}

Color32 straight(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return Color32::from_rgba_unmultiplied(r, g, b, a);
}

// A small ghost button with the close icon; true when clicked.
bool dismiss_button(Ui& ui, const Theme& t, std::string_view label) {
  // Space is allocated and clicks are read even when the button is outside the visible area; the
  // test below skips just the painting.
  const auto [rect, r] = ui.allocate_exact_size({22.0f, 22.0f}, Sense::click());
  if (ui.is_rect_visible(rect)) {
    Painter p = ui.painter();
    const float hover = t.animate_bool(ui.ctx(), r.id.child("hover"), r.hovered(), 0.1f, Easing::EaseOutCubic);
    if (hover > 0.0f) p.rect_filled(rect, CornerRadius::same(6.0f), t.surface_alt.gamma_multiply(hover));
    if (r.has_focus()) p.rect_stroke(rect, CornerRadius::same(6.0f), Stroke{1.5f, t.accent}, StrokeKind::Inside);
    paint_icon(kCloseIcon, p, Rect::from_center_size(rect.center(), {12.0f, 12.0f}), color::mix(t.text_muted, t.text, hover));
  }
  r.widget_info([&] { return WidgetInfo::labeled(WidgetRole::Button, true, label); });
  show_hover_tooltip(ui, r, label);
  return r.clicked();
}

// index is the card's place in the host's list and goes back in the result, since the card knows
// nothing of the state behind it.
void toast_card(Ui& ui, const Theme& t, const ToastView& view, std::size_t index, std::string_view dismiss_label,
                std::vector<ToastResult>& results) {
  const ToneLook tone = tone_look(t, view.tone);
  const Color32 card = t.surface;
  Frame frame;
  frame.fill = card;
  frame.stroke = Stroke{1.0f, color::mix(t.border, tone.color, t.dark ? 0.34f : 0.24f)};
  frame.corner_radius = CornerRadius::same(11.0f);
  frame.inner_margin = Margin{12.0f, 10.0f, 11.0f, 11.0f};
  frame.shadow = t.dark ? Shadow{{0.0f, 18.0f}, 44.0f, 0.0f, straight(0, 0, 0, 168)}
                        : Shadow{{0.0f, 14.0f}, 36.0f, 0.0f, straight(0, 0, 0, 36)};
  const Response framed = frame.show(ui, [&](Ui& inner) {
    // 22 matches the 12 + 10 of the frame's margin, so content and margins together fill the
    // card's width; the numbers have to change together.
    inner.set_width(ui.available_width() - 22.0f);
    inner.horizontal([&](Ui& row) {
      const auto [badge, br] = row.allocate_exact_size({26.0f, 26.0f}, Sense::hover());
      if (row.is_rect_visible(badge)) {
        Painter p = row.painter();
        p.rect(badge, CornerRadius::same(8.0f), color::mix(card, tone.color, t.dark ? 0.18f : 0.11f),
               Stroke{1.0f, color::mix(t.border, tone.color, t.dark ? 0.4f : 0.3f)}, StrokeKind::Inside);
        paint_icon(tone.icon, p, Rect::from_center_size(badge.center(), {14.5f, 14.5f}), tone.color);
      }
      // 28 is kept free for the close button, 22 wide, and the space before it: 250 available
      // leaves 222 for the text. The floor of 48 keeps the wrap width positive in a very narrow
      // card.
      const float column = std::max(row.available_width() - (view.dismissible ? 28.0f : 0.0f), 48.0f);
      UiBuilder cb;
      cb.layout = Layout::top_down(Align::Min);
      row.scope_builder(cb, [&](Ui& text) {
        text.set_width(column);
        text.style_mut().spacing.item_spacing.y = 3.0f;
        // Laid out once, wrapped at column, and used for both the allocated size and the painting,
        // so the two can't disagree.
        const auto message = text.painter().layout(view.message, FontId::proportional(12.5f), t.text, column);
        const Response m = text.allocate_response(message->size, Sense::hover());
        if (text.is_rect_visible(m.rect)) text.painter().text_layout(m.rect.min, message);
        m.widget_info([&] { return WidgetInfo::labeled(WidgetRole::Label, true, view.message); });
        if (view.detail && !view.detail->empty()) {
          const auto detail = text.painter().layout(*view.detail, FontId::proportional(11.5f), t.text_muted, column);
          const Response d = text.allocate_response(detail->size, Sense::hover());
          if (text.is_rect_visible(d.rect)) text.painter().text_layout(d.rect.min, detail);
        }
      });
      if (view.dismissible && dismiss_button(row, t, dismiss_label)) results.push_back({1, index});
    });
  }).response;
  Painter p = ui.painter();
  // Comes after the frame because it needs the rectangle the content gave it, and so that it lies
  // over the card's fill.
  paint::top_highlight(p, framed.rect, CornerRadius::same(11.0f), straight(255, 255, 255, t.dark ? 24 : 150));
}

}  // namespace

// With max_width 360, a screen 1280 wide gives 360, one of 300 gives 268, and one of 150 gives the
// floor of 160, which is then wider than the screen.
float toast_card_width(float max_width, float screen_width) {
  return std::min(max_width, std::max(screen_width - 32.0f, 160.0f));
}

std::vector<ToastResult> toast_host_show(Context& ctx, const ToastHostConfig& config, std::span<const ToastView> toasts) {
  std::vector<ToastResult> results;
  if (toasts.empty()) return results;
  const Theme t = theme::of_ctx(ctx);
  const Rect screen = ctx.screen_rect();
  const float w = toast_card_width(config.max_width, screen.width());
  Area area(config.id);
  area.order(Order::Foreground);
  // The pivot names the point of the area that sits on the fixed position. Case 1 pins the top
  // edge and the stack grows down; the other two pin the lower edge, so it grows upwards.
  switch (config.placement) {
    case 1: area.fixed_pos({screen.max.x - 16.0f, screen.min.y + 54.0f}).pivot({Align::Max, Align::Min}); break;
    case 2: area.fixed_pos({screen.center().x, screen.max.y - 40.0f}).pivot({Align::Center, Align::Max}); break;
    default: area.fixed_pos({screen.max.x - 16.0f, screen.max.y - 40.0f}).pivot({Align::Max, Align::Max}); break;
  }
  const Response shown = area.show(ctx, [&](Ui& ui) {
    ui.set_clip_rect(screen);  // the cards' shadows reach past the area
    ui.set_width(w);
    ui.style_mut().spacing.item_spacing.y = 8.0f;
    for (std::size_t i = 0; i < toasts.size(); ++i) {
      UiBuilder b;
      // Salted with the toast's id and not its position, so a card's widget ids stay the same when
      // an earlier toast goes away.
      b.id_salt = std::to_string(toasts[i].id.value());
      ui.scope_builder(b, [&](Ui& card) { toast_card(card, t, toasts[i], i, config.dismiss_label, results); });
    }
  }).response;
  // The area is placed by the size it had last frame: a stack that grew or shrank is placed
  // again in the next frame.
  const WidgetId size_id = config.id.child("size");
  const Vec2 size = shown.rect.size();
  const Vec2 before = ctx.memory().get_or<Vec2>(size_id, Vec2{});
  if (std::abs(size.x - before.x) > 0.5f || std::abs(size.y - before.y) > 0.5f) {
    // Stored along with the repaint request, so the next frame compares equal and the repaints
    // stop: a stack that shrinks from 200 to 130 high costs one extra frame.
    ctx.memory().put(size_id, size);
    ctx.request_repaint();
  }
  return results;
}

void toast_stack(Context& ctx, const tolvane_app_core::UiState& state, tolvane_app_core::ActionList& actions) {
  if (state.toasts.empty()) return;
  std::vector<ToastView> views;
  views.reserve(state.toasts.size());
  const WidgetId base = WidgetId::from_string("tv-toast");
  for (const auto& toast : state.toasts) {
    ToastView v;
    v.message = toast.text;
    v.id = base.with(toast.id);
    v.tone = toast.level;
    views.push_back(std::move(v));
  }
  ToastHostConfig config;
  config.id = WidgetId::from_string("tv-toasts");
  for (const ToastResult& r : toast_host_show(ctx, config, views)) {
    // Kind 0 asks for nothing; toast_card sends 1 for a dismissal.
    if (r.kind != 0 && r.index < state.toasts.size()) {
      tolvane_app_core::push_ui_action(actions, tolvane_app_core::ui_action::DismissToast{state.toasts[r.index].id});
    }
  }
}

}  // namespace tolvane_app_shell
