/*
 * Shows the progress of a running task in a sheet: title and percentage, status, track, elapsed
 * time, an optional list of stages and a footer for cancelling. show_sheet hands drawing callbacks
 * to the sheet, and the footer callback records a cancel press that is read once the sheet has
 * been presented. Without a progress value the percentage is left out and the track shows a
 * travelling block instead of a fill. Moving parts take their phase from effects::pulse_phase,
 * which also requests the repaints they need, and have a resting look for reduced motion.
 */
#include "wenlo_kit/dialogs/progress/progress_dialog.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "wenlo_kit/components/button.hpp"
#include "wenlo_kit/components/display_text.hpp"
#include "wenlo_kit/components/separators.hpp"
#include "wenlo_kit/components/text_units.hpp"
#include "wenlo_kit/dialogs/motion/effects.hpp"
#include "wenlo_kit/dialogs/motion/marks.hpp"
#include "wenlo_kit/dialogs/parts/dialog_text.hpp"
#include "wenlo_kit/dialogs/parts/row_end.hpp"
#include "wenlo_kit/dialogs/surface/sheet.hpp"
#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/memory/motion.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace wenlo_kit {

namespace {

using dialogs::mono;
using dialogs::regular;
using dialogs::strong;

constexpr IconCode kCloseIcon = 76;
constexpr IconCode kCheckIcon = 131;

// Text of white space alone counts as missing, so it takes no line and does not shift the layout.
std::optional<std::string_view> unless_blank(std::optional<std::string_view> text) {
  if (!text || text_units::trim_white_space(*text).empty()) return std::nullopt;
  return text;
}

Color32 white_at(float alpha) { return Color32::white().gamma_multiply(alpha / 255.0f); }

// A child area of a fixed size at the cursor, laid out by layout; the parent takes its space.
template <class F>
void fixed_area(Ui& ui, Vec2 size, Layout layout, F&& f) {
  UiBuilder b;
  b.max_rect = Rect::from_min_size(ui.cursor(), size);
  b.layout = layout;
  Ui child(ui, b);
  f(child);
  // The union lets a child that outgrew size, such as a title wrapped over several lines, push
  // down what follows instead of being overlapped.
  ui.allocate_rect(b.max_rect->union_with(child.min_rect()), Sense::hover());
}

// s is the smoothed fraction from bar and is read only when d.progress is set; otherwise a block
// travels along the track.
void paint_track(Ui& ui, const ProgressDialog& d, const Theme& theme, float s) {
  const auto [track, response] = ui.allocate_exact_size({std::max(ui.available_width(), 120.0f), 7.0f}, Sense::hover());
  if (!ui.is_rect_visible(track)) return;
  Painter painter = ui.painter();
  const CornerRadius r4 = CornerRadius::same(4);
  const Color32 fill = theme.dark ? color::mix(theme.bg, Color32::black(), 0.34f)
                                  : color::mix(theme.border, theme.bg_raised, 0.56f);
  painter.rect_filled(track, r4, fill);
  painter.rect_stroke(track, r4, Stroke{1.0f, theme.border.gamma_multiply(0.85f)}, StrokeKind::Inside);
  const float L = track.min.x, R = track.max.x, T = track.min.y, w = R - L;
  const bool still = ui.style().reduced_motion();

  if (d.progress) {
    const std::optional<float> F = progress::fill_width(s, w);
    if (!F) return;
    painter.rect_filled(Rect{{L, T}, {L + *F, track.max.y}}, r4, theme.accent);
    // The line is inset by 3 at both ends, so on a narrower fill it would have almost no length.
    if (*F > 8.0f) {
      painter.line_segment({L + 3.0f, T + 1.0f}, {L + *F - 3.0f, T + 1.0f},
                           Stroke{1.0f, white_at(theme.dark ? 58.0f : 92.0f)});
    }
    if (*F > 22.0f && !still) {
      Painter sheen = painter.with_clip_rect(Rect{{L, T}, {L + *F, track.max.y}});
      const float q = effects::pulse_phase(ui.ctx(), 2.0f);
      const float S = std::clamp(0.28f * *F, 24.0f, 68.0f);
      // The centre moves from L - S to L + F + S. With F = 200, S is 56 and c runs from L - 56 to
      // L + 256; the widest band reaches only 28 to each side, so it lies outside the clip at both
      // ends and the restart is not seen.
      const float c = (2.0f * S + *F) * q + (L - S);
      for (const auto& [half, alpha] : {std::pair{0.5f, 18.0f}, {0.28f, 34.0f}, {0.12f, 54.0f}}) {
        sheen.rect_filled(Rect{{c - half * S, T}, {c + half * S, track.max.y}}, {}, white_at(alpha));
      }
    }
    return;
  }
  const float B = std::clamp(0.3f * w, 44.0f, 128.0f);
  Painter clipped = painter.with_clip_rect(track);
  if (still) {
    const float mid = (L + R) / 2.0f;
    clipped.rect_filled(Rect{{mid - B / 2.0f, T}, {mid + B / 2.0f, track.max.y}}, r4,
                        theme.accent.gamma_multiply(145.0f / 255.0f));
    return;
  }
  const float p = effects::pulse_phase(ui.ctx(), 1.55f);
  // An eased run from L - B, just outside on the left, to R, just outside on the right; with w =
  // 300 the block is 90 wide. The clip hides it at both ends, so the jump back to the start does
  // not show.
  const float x = (w + B) * (0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * p)) + (L - B);
  clipped.rect_filled(Rect{{x, T}, {x + B, track.max.y}}, r4, theme.accent);
  clipped.line_segment({x + 4.0f, T + 1.0f}, {x + B - 4.0f, T + 1.0f},
                       Stroke{1.0f, white_at(theme.dark ? 64.0f : 96.0f)});
}

struct StageLook {
  Color32 fill;
  Stroke outline;
  FontId font;
  Color32 label;
};

StageLook stage_look(const Theme& t, StageState state) {
  const bool dark = t.dark;
  switch (state) {
    case StageState::Active:
      return {color::mix(t.bg_raised, t.accent, dark ? 0.26f : 0.16f), Stroke{1.2f, t.accent_strong}, strong(12.2f),
              t.text};
    case StageState::Done:
      return {color::mix(t.bg_raised, t.success, dark ? 0.22f : 0.15f), Stroke{1.0f, t.success.gamma_multiply(0.65f)},
              regular(12.0f), color::mix(t.text, t.text_muted, 0.42f)};
    case StageState::Failed:
      return {color::mix(t.bg_raised, t.danger, dark ? 0.24f : 0.14f), Stroke{1.1f, t.danger}, strong(12.2f), t.danger};
    case StageState::Pending: break;
  }
  return {t.bg, Stroke{1.0f, t.border}, regular(12.0f), t.text_muted.gamma_multiply(0.86f)};
}

}  // namespace

namespace progress {

// Gives no fill for s up to 0.001 or NaN. Above that the fill is at least 8 wide, which leaves
// room for its rounded corners: s = 0.01 on a width of 300 gives 3, raised to 8. min(8, w) keeps
// the lower bound of clamp from passing the upper one on a tiny track.
std::optional<float> fill_width(float s, float w) {
  if (!(s > 0.001f)) return std::nullopt;
  return std::clamp(s * w, std::min(8.0f, w), w);
}

void bar(Ui& ui, const ProgressDialog& d, const DialogTexts& texts, bool can_cancel) {
  const Theme theme = theme::of_ui(ui);
  float s = 0.0f;
  if (d.progress) {
    const float target = std::isfinite(*d.progress) ? std::clamp(*d.progress, 0.0f, 1.0f) : 0.0f;
    // Eased towards the target across frames under a child id of its own. Number and fill both use
    // s, so they move together.
    s = std::clamp(timeline::smooth(ui.ctx(), d.id.child("pct"), target, 10.0f), 0.0f, 1.0f);
  }
  const std::optional<std::string_view> detail = unless_blank(d.detail);
  const float W = ui.available_width();
  const float reserve = can_cancel ? 32.0f : 0.0f;
  std::string percent;
  float PC = 0.0f;
  if (d.progress) {
    percent = std::to_string(static_cast<std::uint32_t>(std::round(s * 100.0f))) + "%";
    // The floor of 58 keeps the title column from changing width while the number is narrow.
    PC = std::max(ui.painter().layout(percent, mono(22.0f), theme.accent_strong)->width() + 14.0f, 58.0f);
  }
  const float RW = std::max(std::max(W, 220.0f) - reserve, 180.0f);
  // With W = 400, can_cancel set and PC = 58, RW is 368 and TW is 368 - 46 - 14 - 58 = 250. The 46
  // is the side of the icon tile.
  const float TW = std::max(RW - 46.0f - 14.0f - PC, 96.0f);

  fixed_area(ui, {RW, 46.0f}, Layout::left_to_right(Align::Center), [&](Ui& row) {
    row.style_mut().spacing.item_spacing.x = 12.0f;
    icon_tile(row, theme, d.icon, 46.0f, 1, true, effects::pulse_phase(ui.ctx(), 1.4f));
    row.with_layout(Layout::top_down(Align::Min), [&](Ui& col) {
      col.set_width(TW);
      col.style_mut().spacing.item_spacing.y = 2.0f;
      // A title without detail starts lower, nearer the middle of the 46 high row.
      col.add_space(detail ? 3.0f : 11.0f);
      dialogs::wrapped_text(col, d.title, strong(15.5f), theme.text);
      if (detail) dialogs::wrapped_text(col, *detail, regular(12.0f), theme.text_muted);
    });
    if (d.progress) {
      dialogs::row_end(row, [&](Ui& end) { dialogs::line_text(end, percent, mono(22.0f), theme.accent_strong); });
    }
  });

  ui.add_space(14.0f);
  const bool blank = text_units::trim_white_space(d.status).empty();
  dialogs::wrapped_text(ui, blank ? texts.working : d.status, regular(12.5f), theme.text);
  ui.add_space(10.0f);
  paint_track(ui, d, theme, s);
  ui.add_space(10.0f);

  fixed_area(ui, {std::max(ui.available_width(), 180.0f), 20.0f}, Layout::left_to_right(Align::Center), [&](Ui& row) {
    row.style_mut().spacing.item_spacing.x = 6.0f;
    dialogs::line_text(row, texts.elapsed, regular(11.5f), theme.text_muted);
    dialogs::line_text(row, format_elapsed(d.elapsed), mono(11.5f), theme.text);
    if (const auto note = unless_blank(d.note)) {
      dialogs::row_end(row, [&](Ui& end) { dialogs::line_text(end, *note, regular(11.5f), theme.text_muted); });
    }
  });
}

// Measures all labels first, because the total height must be known before space is allocated,
// then paints in layers: active row background, connecting lines, then markers with their labels.
// rows, labels and d.stages share one index.
void stage_track(Ui& ui, const ProgressDialog& d) {
  if (d.stages.empty()) return;
  const Theme theme = theme::of_ui(ui);
  ui.add_space(12.0f);
  separator_line(ui, theme);
  ui.add_space(12.0f);

  const float W = std::max(ui.available_width(), 200.0f);
  const float LW = std::max(W - 36.0f - 10.0f, 80.0f);
  Painter painter = ui.painter();
  std::vector<std::shared_ptr<const TextLayout>> labels;
  std::vector<float> heights;
  float total = 0.0f;
  bool any_active = false;
  for (const ProgressStage& stage : d.stages) {
    const StageLook look = stage_look(theme, stage.state);
    labels.push_back(painter.layout(std::string(stage.label), look.font, look.label, std::max(LW - 6.0f, 60.0f)));
    // A label 15 high gives 27, raised to 30; three such rows need 90 + 2 * 4 = 98 in total.
    heights.push_back(std::max(labels.back()->height() + 12.0f, 30.0f));
    total += heights.back();
    any_active = any_active || stage.state == StageState::Active;
  }
  // The early return for an empty list keeps size() - 1 from wrapping around.
  total += 4.0f * static_cast<float>(d.stages.size() - 1);
  const auto [rect, response] = ui.allocate_exact_size({W, total}, Sense::hover());
  if (!ui.is_rect_visible(rect)) return;

  const bool still = ui.style().reduced_motion();
  // Asked for only with an active stage, since pulse_phase requests repaints; a list without one
  // causes none.
  const float phi = any_active ? effects::pulse_phase(ui.ctx(), 1.8f) : 0.5f;
  const float p = 0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * phi);

  std::vector<Rect> rows;
  float y = rect.min.y;
  for (float h : heights) {
    rows.push_back(Rect{{rect.min.x, y}, {rect.max.x, y + h}});
    y += h + 4.0f;
  }
  auto marker = [&](std::size_t i) { return Vec2{rect.min.x + 16.0f, rows[i].center().y}; };

  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (d.stages[i].state != StageState::Active) continue;
    painter.rect_filled(rows[i], CornerRadius::same(7),
                        theme.dark ? color::mix(theme.bg_raised, theme.surface_alt, 0.45f) : theme.bg_raised);
  }
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    // Leaves 1 unit free next to each marker of radius 8.5: two rows of 30 have centres 34 apart,
    // so the line is 34 - 19 = 15 long.
    const float top = marker(i).y + 8.5f + 1.0f;
    const float bottom = marker(i + 1).y - 8.5f - 1.0f;
    if (!(bottom > top)) continue;
    // The line takes its colour from the stage above it.
    Color32 c = theme.border;
    if (d.stages[i].state == StageState::Done) c = theme.success.gamma_multiply(0.55f);
    if (d.stages[i].state == StageState::Failed) c = theme.danger.gamma_multiply(0.45f);
    painter.line_segment({marker(i).x, top}, {marker(i).x, bottom}, Stroke{1.2f, c});
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const StageState state = d.stages[i].state;
    const StageLook look = stage_look(theme, state);
    const Vec2 m = marker(i);
    painter.circle(m, 8.5f, look.fill, look.outline);
    switch (state) {
      case StageState::Pending:
        painter.text(m, Align2::center_center(), std::to_string(i + 1), mono(9.5f), theme.text_muted);
        break;
      case StageState::Active:
        painter.circle_filled(m, 3.4f, theme.accent_strong);
        if (!still) {
          // The ring fades as it grows: in a light theme from radius 10.1 with alpha 80 to radius
          // 12.9 with alpha 28.
          const float alpha = std::clamp(std::round((theme.dark ? 105.0f : 80.0f) * (1.0f - 0.65f * p)), 0.0f, 255.0f);
          painter.circle_stroke(m, 10.1f + 2.8f * p, Stroke{1.2f, theme.accent_strong.gamma_multiply(alpha / 255.0f)});
        }
        break;
      case StageState::Done:
        paint_icon(kCheckIcon, painter, Rect::from_center_size(m, {10.0f, 10.0f}), theme.success);
        break;
      case StageState::Failed:
        painter.text(m, Align2::center_center(), "!", mono(11.0f), theme.danger);
        break;
    }
    const float ly = rows[i].center().y - labels[i]->height() / 2.0f;
    painter.text_layout({rect.min.x + 36.0f, ly}, labels[i]);
  }
  response.widget_info([&] { return WidgetInfo::labeled(WidgetRole::Label, ui.is_enabled(), "stages"); });
}

bool cancel_row(Ui& ui, const ProgressDialog& d, const DialogTexts& texts, std::string_view cancel_label) {
  const Theme theme = theme::of_ui(ui);
  bool pressed = false;
  fixed_area(ui, {std::max(ui.available_width(), 120.0f), 28.0f}, Layout::right_to_left(Align::Center), [&](Ui& row) {
    row.style_mut().spacing.item_spacing.x = 8.0f;
    // Checked first, so that a cancel already under way replaces the button and cannot be asked
    // for again here.
    if (d.cancelling) {
      dialogs::line_text(row, texts.cancelling, regular(12.0f), theme.text_muted);
      dialogs::spinner(row, 14.0f, theme.accent_strong);
    } else if (d.cancellable) {
      Button b = Button::ghost(cancel_label);
      b.leading_icon = kCloseIcon;
      b.size = ControlSize::Medium;
      pressed = dialog_button(row, b).clicked();
    }
  });
  return pressed;
}

}  // namespace progress

bool ProgressDialog::show_sheet(Context& ctx) const {
  const DialogTexts& texts = dialog_texts(ctx);
  const bool can_cancel = cancellable && !cancelling;
  const std::string_view label = cancel_label ? *cancel_label : texts.cancel;

  dialogs::SheetSpec spec;
  spec.id = id;
  spec.tone = can_cancel ? 1 : 0;
  spec.close_label = label;
  // A click on the scrim does not cancel, so a stray click cannot stop the task; Escape works only
  // while a cancel would be accepted.
  spec.dismiss_on_scrim = false;
  spec.close_on_escape = can_cancel;
  spec.instant = true;
  spec = spec.with_width(width);

  bool pressed = false;
  // cancelling alone also gets a footer, since cancel_row shows its message and spinner there.
  const bool with_footer = cancellable || cancelling;
  auto body = [&](Ui& ui) {
    progress::bar(ui, *this, texts, with_footer && can_cancel);
    if (!stages.empty()) progress::stage_track(ui, *this);
  };
  dialogs::sheet::Content footer;
  if (with_footer) {
    footer = [&](Ui& ui) {
      ui.set_width(ui.available_width());
      pressed = progress::cancel_row(ui, *this, texts, label);
    };
  }
  // The footer callback sets pressed during this call, so the request can be worked out only
  // afterwards.
  const auto sheet = dialogs::sheet::present(spec, ctx, body, footer);
  const bool requested = can_cancel && (sheet.closed || pressed);
  return remembered_flag(ctx, id.child("dk-prog-cancel"), requested);
}

}  // namespace wenlo_kit
