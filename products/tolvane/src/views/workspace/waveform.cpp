/*
 * Draws the waveform panel and turns pointer and keyboard input on it into seek and loop actions.
 * With nothing loaded waveform_panel shows a hint and stops; otherwise it shows the preview first,
 * because the overlays, progress and input all depend on the rectangle and response that come
 * back. The playhead, loop, bar lines and seeks are fractions of the same total_ms, which keeps
 * them aligned. The loop anchor and key ownership are kept in the views state between frames.
 */
#include "tolvane_views/workspace/waveform.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base_core/numeric.hpp"
#include "tolvane_app_core/project_accessors.hpp"
#include "tolvane_views/texts.hpp"
#include "tolvane_views/piece_color.hpp"
#include "tolvane_views/views_state.hpp"
#include "wenlo_kit/i18n/number_text.hpp"
#include "wenlo_kit/ui/frame_input.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit/ui/frame.hpp"
#include "wenlo_studio_kit/waveform_preview.hpp"

namespace tolvane_views::waveform {
namespace {

using namespace wenlo_kit;
namespace a = tolvane_app_core::ui_action;
using tolvane_app_core::push_ui_action;
using tolvane_engine::ProjectState;

constexpr std::size_t kBins = 280;
constexpr std::uint64_t kLoopMinimumMs = 80;

// The longer of the project and its loaded audio, and at least 1 ms, since positions are divided
// by it.
double total_ms(const ProjectState& project) {
  const std::uint64_t audio =
      project.source_audio_loaded && project.audio_metadata ? project.audio_metadata->duration_ms : 1;
  return static_cast<double>(std::max({tolvane_app_core::project_duration_ms(project), audio, std::uint64_t{1}}));
}

// Bar lines from bar 1 on, numbered from 1 (every second or fourth number when bars are narrow);
// a pickup bar's line, where it starts within the song, goes unnumbered, and silence before bar 1
// has none.
void paint_overlays(Painter& p, const Rect& r, const score_core::DrumScore& score, double total, const Theme& t) {
  const double measure = std::max(score.measure_ms(), 1.0);
  const float per_bar = r.width() * static_cast<float>(std::min(measure / total, 1.0));
  // Bars 25 px wide are numbered 1, 3, 5 and bars 15 px wide 1, 5, 9.
  const std::uint64_t every = per_bar >= 40.0f ? 1 : per_bar >= 22.0f ? 2 : 4;
  const Color32 line = Color32::from_rgba_unmultiplied(148, 163, 184, t.dark ? 42 : 54);
  const Color32 number = t.dark ? Color32::from_rgba_unmultiplied(255, 255, 255, 120)
                                : Color32::from_rgba_unmultiplied(0, 0, 0, 120);
  const FontId font = FontId::monospace(8.5f);
  const std::int64_t first = score.has_pickup() && score.bar_start_ms(0) >= 0.0 ? 0 : 1;
  // The cap leaves room for the last ++bar, which would otherwise overflow a signed integer.
  const auto bars = static_cast<std::int64_t>(std::min<std::uint64_t>(score.measure_count(), INT64_MAX - 1));
  for (std::int64_t bar = first; bar <= bars; ++bar) {
    const double at = score.bar_start_ms(bar);
    if (at >= total) break;
    const float x = r.left() + static_cast<float>(std::min(1.0, at / total)) * r.width();
    p.line_segment({x, r.top()}, {x, r.bottom()}, Stroke{1.0f, line});
    // Leaves a number out where it would run into the right edge; its line is still drawn.
    if (bar >= 1 && (bar - 1) % static_cast<std::int64_t>(every) == 0 && x + 16.0f < r.right()) {
      p.text({x + 3.0f, r.top() + 2.0f}, Align2::left_top(), std::to_string(bar), font, number);
    }
  }
  for (const auto& e : score.events) {
    const float x =
        r.left() + static_cast<float>(std::min(1.0, static_cast<double>(e.timestamp_ms) / total)) * r.width();
    // Hits stand 4 px high at velocity 0 and 12 px at 127, so soft ones stay visible.
    const float h = static_cast<float>(e.velocity) / 127.0f * 8.0f + 4.0f;
    p.line_segment({x, r.bottom() - 1.0f - h}, {x, r.bottom() - 1.0f},
                   Stroke{1.4f, piece_color(e.piece, t.dark).linear_multiply(0.82f)});
  }
}

void paint_progress(Painter& p, const Rect& r, float progress, const Theme& t) {
  const float x = r.left() + r.width() * std::clamp(progress, 0.0f, 1.0f);
  p.rect_filled(Rect{r.min, {x, r.bottom()}}, {}, color::with_alpha(t.accent, 30));
  p.line_segment({x, r.top()}, {x, r.bottom()}, Stroke{2.0f, t.accent});
}

// Click or drag seeks; Shift-drag sets the loop from where it began.
void pointer_input(const wenlo_studio_kit::WaveformOutput& out, Context& ctx, double total, ViewsState& views,
                   tolvane_app_core::ActionList& actions) {
  const bool shift = ctx.input().modifiers().shift;
  // A drag counts just while the primary button is down, so dragging with another button sets no
  // loop.
  const bool pressed = out.response.is_pointer_button_down_on() ||
                       (out.response.dragged() && ctx.input().button_down(PointerButton::Primary));
  const auto at = [&](float f) { return base_core::round_saturating<std::uint64_t>(total * static_cast<double>(f)); };
  if (shift && pressed && out.pointer_fraction) {
    const std::uint64_t t = at(*out.pointer_fraction);
    // The first pressed frame fixes the anchor and later frames of the drag reuse it.
    if (!views.waveform_loop_anchor) views.waveform_loop_anchor = t;
    const std::uint64_t anchor = *views.waveform_loop_anchor;
    // The times are unsigned, so the smaller is taken from the larger. Dragging back from 5000 to
    // 3200 sets the loop 3200 to 5000; a span of exactly 80 ms sets none. The action is queued
    // again on each frame of the drag, so the loop follows the pointer.
    if ((t > anchor ? t - anchor : anchor - t) > kLoopMinimumMs) {
      push_ui_action(actions, a::SetLoop{std::min(t, anchor), std::max(t, anchor)});
    }
  } else if (shift && !pressed) {
    // On the frame a drag starts the anchor is kept even if the press is not reported yet.
    // Otherwise, releasing the button with Shift held drops it, and the next drag begins afresh.
    const bool starting = out.response.drag_started() && ctx.input().button_down(PointerButton::Primary);
    if (!starting) views.waveform_loop_anchor.reset();
  } else if (!shift) {
    // Letting go of Shift in mid-drag ends the loop selection, and the rest of the drag seeks.
    views.waveform_loop_anchor.reset();
    if (out.pointer_fraction) push_ui_action(actions, a::Seek{at(*out.pointer_fraction)});
  }
}

}  // namespace

// Gives the heights the preview draws. Recorded audio uses the larger magnitude of a point's min
// and max; without audio, the score's hits stand in as peaks over a low base line.
std::vector<float> panel_levels(const ProjectState& project) {
  std::vector<float> levels;
  if (!project.waveform.empty()) {
    levels.reserve(project.waveform.size());
    for (const auto& point : project.waveform) {
      // When max is NaN, min alone sets the level.
      levels.push_back(std::isnan(point.max) ? std::abs(point.min) : std::max(std::abs(point.min), std::abs(point.max)));
    }
    return levels;
  }
  levels.assign(kBins, 0.04f);
  if (!project.score) return levels;
  const double duration = static_cast<double>(std::max<std::uint64_t>(tolvane_app_core::project_duration_ms(project), 1));
  for (const auto& e : project.score->events) {
    // Spreads the duration over bins 0 to 279: a hit at 5000 of 10000 ms gives 139.5, rounded to
    // bin 140.
    const double bin = std::round(static_cast<double>(e.timestamp_ms) / duration * static_cast<double>(kBins - 1));
    // Written as a negation so that NaN is rejected too; it must come before the cast to an index.
    if (!(bin >= 0.0) || bin >= static_cast<double>(kBins)) continue;
    float& level = levels[static_cast<std::size_t>(bin)];
    // The loudest hit in a bin wins. Velocity 127 gives 0.85, and the softest still rises to 0.12,
    // above the base line.
    level = std::max(level, std::clamp(static_cast<float>(e.velocity) / 127.0f * 0.85f, 0.12f, 0.92f));
  }
  return levels;
}

void waveform_hint(const HintData& data, Ui& ui, float height) {
  const Rect rect = ui.allocate_space({ui.available_width(), height});
  if (!ui.is_rect_visible(rect)) return;
  const Theme t = theme::of_ui(ui);
  Painter p = ui.painter();
  const Stroke stroke{1.0f, t.border.linear_multiply(t.dark ? 0.85f : 0.95f)};
  const float cy = rect.center().y;
  p.line_segment({rect.left(), cy}, {rect.right(), cy}, stroke);
  for (int i = 0; i <= 16; ++i) {
    const float x = rect.left() + static_cast<float>(i) / 16.0f * rect.width();
    const float reach = i % 4 == 0 ? 10.0f : 5.0f;
    p.line_segment({x, cy - reach}, {x, cy + reach}, stroke);
  }
  // A running job's stage replaces the general hint.
  auto text = p.layout(std::string(data.stage.value_or(data.hint)), FontId::proportional(11.0f), t.text_muted);
  const Rect pill = Rect::from_center_size({rect.center().x, cy}, {text->width() + 20.0f, 22.0f});
  // Painted after the line and ticks so that it covers them behind the text.
  p.rect_filled(pill, CornerRadius::same(11), t.bg_raised);
  p.text_layout(pill.center() - text->size * 0.5f, text);
}

void waveform_panel(Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                    tolvane_app_core::ActionList& actions) {
  const ProjectState& project = *view.project;
  ViewsState& views = views_state(state);
  const Theme t = theme::of_ui(ui);
  const std::string_view hint = app_text(view.language, "wave.hint");
  ui.style_mut().spacing.item_spacing = {0.0f, 0.0f};
  if (project.waveform.empty() && !tolvane_app_core::has_document(project)) {
    // The early return skips the focus check at the end, so a claim on the keys from an earlier
    // frame is cleared here.
    views.waveform_owns_keys = false;
    // The 16 is the frame's 8 px margin above and below.
    const float height = std::max(ui.available_height() - 16.0f, 1.0f);
    Frame::none().with_fill(t.bg_raised).with_inner_margin(Margin::symmetric(12.0f, 8.0f)).show(ui, [&](Ui& inner) {
      waveform_hint({view.job_label, hint}, inner, height);
    });
    return;
  }
  const double total = total_ms(project);
  wenlo_studio_kit::WaveformPreview config;
  config.id = ui.make_id("tv-waveform");
  config.levels = panel_levels(project);
  config.label = std::string(hint);
  config.playhead(static_cast<float>(std::min(1.0, static_cast<double>(project.playback_position_ms) / total)));
  // Leaves 22 px under the waveform for the ruler painted last.
  config.height(ui.available_height() - 22.0f);
  // An empty or reversed region is not shown, even when enabled.
  if (const auto& loop = project.practice.loop_region; loop && loop->enabled && loop->start_ms < loop->end_ms) {
    config.loop_range(static_cast<float>(std::min(1.0, static_cast<double>(loop->start_ms) / total)),
                      static_cast<float>(std::min(1.0, static_cast<double>(loop->end_ms) / total)));
  }
  const auto out = wenlo_studio_kit::waveform_preview_ui(config, ui);
  const Rect r = out.response.rect;
  if (ui.is_rect_visible(r)) {
    // Clipping keeps bar numbers and line widths inside the waveform.
    Painter p = ui.painter().with_clip_rect(r);
    if (project.score) paint_overlays(p, r, *project.score, total, t);
    if (view.busy != nullptr) paint_progress(p, r, view.busy->fraction, t);
  }
  pointer_input(out, ui.ctx(), total, views, actions);
  const auto total_whole = static_cast<std::uint64_t>(total);
  if (auto seek = wenlo_studio_kit::waveform_preview::keyboard_seek(out, ui, project.playback_position_ms, total_whole)) {
    push_ui_action(actions, a::Seek{*seek});
  }
  // Read after the preview has run, so it reflects focus gained or lost in this frame.
  views.waveform_owns_keys = ui.ctx().focus().is_focused(out.response.id);
  wenlo_studio_kit::waveform_preview::paint_ruler(ui, r.left(), r.right(), 0.0, total,
                                                  uses_decimal_comma(catalog_language(view.language)) ? ',' : '.');
}

}  // namespace tolvane_views::waveform
