/*
 * Draws the transport strip and formats the texts it shows. transport_strip works out the flags
 * and width, and transport_bar lays two groups over one row, one from the left and one from the
 * right. Clicks are queued as actions and the project is read without being changed, so a button
 * shows its new state once the view reflects it. The position, tempo and time texts are built
 * apart from the painting.
 */
#include "tolvane_views/workspace/toolbar.hpp"

#include "toolbar_widgets.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "tolvane_app_core/project_accessors.hpp"
#include "tolvane_views/texts.hpp"
#include "wenlo_kit/components/button.hpp"
#include "wenlo_kit/components/select.hpp"
#include "wenlo_kit/components/separators.hpp"
#include "wenlo_kit/components/tooltip.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit/ui/frame.hpp"

namespace tolvane_views::toolbar {
namespace {

using namespace wenlo_kit;
namespace a = tolvane_app_core::ui_action;
using tolvane_app_core::push_ui_action;
using tolvane_engine::ProjectState;

constexpr float kRowHeight = 34.0f;
constexpr IconCode kPlayIcon = icon::kPlay;
constexpr IconCode kPauseIcon = icon::kPause;
constexpr IconCode kStopIcon = icon::kStop;
constexpr IconCode kJumpIcon = icon::kJumpToStart;
constexpr IconCode kLoopIcon = icon::kLoop;
constexpr IconCode kClickIcon = icon::kMetronome;

// A region that exists but is switched off counts as no loop.
bool loop_enabled(const ProjectState& project) { return project.practice.loop_region && project.practice.loop_region->enabled; }

// loop_on must come from loop_enabled for the same project, because the jump button dereferences
// the loop region on the strength of it.
void transport_buttons(Ui& ui, const tolvane_app_core::ViewModel& view, bool has_document, bool playing,
                       bool loop_on, tolvane_app_core::ActionList& actions) {
  const ProjectState& project = *view.project;
  const std::string_view label = app_text(view.language, playing ? "tb.pause" : "tb.play");
  Button play = has_document ? Button::primary(label) : Button::secondary(label);
  play.leading_icon = playing ? kPauseIcon : kPlayIcon;
  play.size = ControlSize::Large;
  play.with_min_width(92.0f);
  const Response r = enabled_if(ui, has_document, [&] { return play.show(ui); });
  show_hover_tooltip(ui, r, std::string(label) + " (Space)");
  if (r.clicked()) push_ui_action(actions, a::TogglePlayback{});

  if (strip_icon_button(ui, app_text(view.language, "tb.stop"), kStopIcon, false, has_document).clicked()) {
    push_ui_action(actions, a::Stop{});
  }
  if (strip_icon_button(ui, app_text(view.language, "menu.jump_start"), kJumpIcon, false, has_document).clicked()) {
    // With the loop on, the jump goes to the loop's start rather than to the start of the song.
    push_ui_action(actions, a::Seek{loop_on ? project.practice.loop_region->start_ms : 0});
  }
  if (strip_icon_button(ui, app_text(view.language, "tb.loop"), kLoopIcon, loop_on, has_document).clicked()) {
    push_ui_action(actions, a::ToggleLoop{});
  }
}

void transport_display(Ui& ui, const tolvane_app_core::ViewModel& view, bool compact,
                       tolvane_app_core::ActionList& actions) {
  const Theme t = theme::of_ui(ui);
  const DisplayTexts texts = display_texts(view, compact);
  Painter p = ui.painter();
  const auto position = p.layout(texts.position, FontId::monospace(12.0f), t.text);
  const auto tempo = p.layout(texts.tempo, FontId::monospace(12.0f), t.accent);
  const auto time = p.layout(texts.time, FontId::monospace(11.5f), t.text_muted);
  const float gap = compact ? 10.0f : 13.0f;
  // The texts are laid out first because the space has to be claimed at its final width. The 12 px
  // at both ends and the gaps must match the painting and the hot spot below.
  const float width = 12.0f + position->width() + gap + tempo->width() + gap + time->width() + 12.0f;
  auto [rect, response] = ui.allocate_exact_size({width, kRowHeight}, Sense::click());

  if (ui.is_rect_visible(rect)) {
    const CornerRadius radius = CornerRadius::same(7.0f);
    p.rect_filled(rect, radius, t.dark ? Color32::from_rgb(0x0D, 0x10, 0x17) : t.bg);
    p.rect_stroke(rect, radius, Stroke{1.0f, t.border}, StrokeKind::Inside);
    p.line_segment({rect.left() + 7.0f, rect.top() + 1.5f}, {rect.right() - 7.0f, rect.top() + 1.5f},
                   Stroke{1.0f, Color32::from_rgba_premultiplied(0, 0, 0, t.dark ? 48 : 14)});
    float x = rect.left() + 12.0f;
    for (const auto& layout : {position, tempo, time}) {
      p.text_layout({x, rect.center().y - layout->height() * 0.5f}, layout);
      x += layout->width() + gap;
    }
  }

  // The whole display senses clicks, but just the tempo text, widened by 4 px on both sides,
  // reacts. In compact form with a position text 80 px wide, the tempo begins 102 px from the left
  // edge and the hot spot 98 px. The display has a single row, so x alone is tested.
  const float tempo_left = rect.left() + 12.0f + position->width() + gap;
  const float hot_left = tempo_left - 4.0f;
  const float hot_right = tempo_left + tempo->width() + 4.0f;
  const auto inside_hot_spot = [&](const std::optional<Vec2>& pos) {
    return pos && pos->x >= hot_left && pos->x <= hot_right;
  };
  // Without a score the tempo shown is a default, so there is nothing to open.
  if (!view.project->score) return;
  if (response.hovered() && inside_hot_spot(ui.ctx().input().latest_pos())) {
    ui.ctx().set_cursor(CursorIcon::PointingHand);
  }
  if (response.clicked() && inside_hot_spot(ui.ctx().input().interact_pos())) {
    push_ui_action(actions, a::OpenTempoModal{});
  }
}

void speed_and_click(Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::ActionList& actions) {
  const ProjectState& project = *view.project;
  std::vector<SelectOption> options;
  options.reserve(SPEEDS.size());
  // Options are added in the order of SPEEDS, so the index the select changes also finds the speed
  // value.
  for (const auto& s : SPEEDS) options.push_back(SelectOption{.label = s.label});
  std::size_t index = speed_index(project.practice.speed);
  Select select;
  select.id_source = "tv-tb-speed";
  select.with_width(76.0f);
  select.size = ControlSize::Large;
  if (select.show(ui, index, options).changed()) push_ui_action(actions, a::SetSpeed{SPEEDS[index].value});

  // Enabled without a document too, unlike the stop, jump and loop buttons.
  if (strip_icon_button(ui, app_text(view.language, "tb.click"), kClickIcon, project.practice.metronome_enabled, true).clicked()) {
    push_ui_action(actions, a::ToggleMetronome{});
  }
}

void transport_bar(Ui& ui, const tolvane_app_core::ViewModel& view, const StripFlags& flags, float width,
                   tolvane_app_core::ActionList& actions) {
  const ProjectState& project = *view.project;
  // The 20 is the two 10 px side margins set in transport_strip, and its minimum width of 200
  // leaves the 180 here.
  const Rect row = ui.allocate_space({std::max(width - 20.0f, 180.0f), kRowHeight});
  UiBuilder left;
  left.max_rect = row;
  left.layout = Layout::left_to_right(Align::Center);
  left.id_salt = "tv-tb-left";
  Ui left_ui(ui, left);
  // Cuts controls off at the row's edge when the strip is too narrow; intersecting keeps the clip
  // within the parent's own.
  left_ui.set_clip_rect(row.intersect(ui.clip_rect()));
  left_ui.style_mut().spacing.item_spacing.x = 6.0f;
  transport_buttons(left_ui, view, flags.has_document, project.playing, loop_enabled(project), actions);
  vertical_separator(left_ui);
  transport_display(left_ui, view, flags.compact, actions);
  speed_and_click(left_ui, view, actions);

  // Reuses the row but needs its own salt, so that the ids in the two groups stay apart.
  UiBuilder right = left;
  right.layout = Layout::right_to_left(Align::Center);
  right.id_salt = "tv-tb-right";
  Ui right_ui(ui, right);
  right_ui.set_clip_rect(row.intersect(ui.clip_rect()));
  right_ui.style_mut().spacing.item_spacing.x = 6.0f;
  // The layout runs from the right, so what is drawn first stands furthest right.
  quantize_toolbar(right_ui, view, flags, actions);
  vertical_separator(right_ui);
  dock_transcribe_buttons(right_ui, view, flags, actions);
}

}  // namespace

// Finds the entry nearest to the speed. The strict comparison lets the earlier entry win a tie,
// and a NaN speed gives index 0.
std::size_t speed_index(double speed) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < SPEEDS.size(); ++i) {
    if (std::fabs(SPEEDS[i].value - speed) < std::fabs(SPEEDS[best].value - speed)) best = i;
  }
  return best;
}

// Cuts to tenths instead of rounding: 83456 ms reads "01:23.4". Minutes run on past 59, so an hour
// reads "60:00.0". Even the largest 64-bit value fits the buffer.
std::string format_clock_time(std::uint64_t ms) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02llu:%02llu.%llu", static_cast<unsigned long long>(ms / 60000),
                static_cast<unsigned long long>((ms / 1000) % 60), static_cast<unsigned long long>((ms / 100) % 10));
  return buf;
}

DisplayTexts display_texts(const tolvane_app_core::ViewModel& view, bool compact) {
  const ProjectState& project = *view.project;
  auto at = tolvane_app_core::bar_beat_at(project, project.playback_position_ms);
  // A time within half a slot before a bar line reads as its downbeat, as the chart puts a hit
  // there: the start of a take whose first downbeat sounds a few ms in is bar 1, beat 1, not the
  // last tenth of a bar 0 the chart does not have.
  const auto lead = static_cast<std::uint64_t>(std::ceil(tolvane_app_core::downbeat_lead_ms(project)));
  const auto ahead = tolvane_app_core::bar_beat_at(project, project.playback_position_ms + lead);
  // A crossed bar line shows as a different bar number, or as a beat that dropped while the number
  // stayed. So bar 3, beat 4.9 reads as bar 4, beat 1.0 when the look-ahead lands in bar 4.
  if (ahead.bar != at.bar || ahead.beat < at.beat) at = {ahead.bar, 1.0, ahead.beats_per_bar};
  DisplayTexts out;
  char buf[64];
  std::snprintf(buf, sizeof buf, "BAR %02llu·%.1f", static_cast<unsigned long long>(at.bar), at.beat);
  out.position = buf;

  // Shown as they stand when there is no score.
  float bpm = 120.0f;
  std::string meter = "4/4";
  if (const auto& score = project.score) {
    // The tempo is the one heard at the practice speed: 120 at 0.75 reads 90 BPM.
    bpm = static_cast<float>(project.practice.speed) * score->tempo_bpm;
    meter = std::to_string(score->time_signature.numerator) + "/" + std::to_string(score->time_signature.denominator);
  }
  // %.0f rounds halves to even.
  std::snprintf(buf, sizeof buf, "%.0f BPM", static_cast<double>(bpm));
  out.tempo = compact ? std::string(buf) : std::string(buf) + " · " + meter;

  // A running job takes over the time slot in both the compact and the wide form.
  if (view.job_progress) {
    const double percent = std::round(*view.job_progress * 100.0f);
    // Converting a NaN, negative or too large double to an unsigned integer is undefined, and
    // std::clamp lets NaN through, so NaN is replaced first. A progress of 0.456 reads 46%; values
    // above 1 read over 100%.
    const double clamped = std::clamp(std::isnan(percent) ? 0.0 : percent, 0.0,
                                      static_cast<double>(std::numeric_limits<std::uint32_t>::max()));
    out.time = "AI " + std::to_string(static_cast<std::uint32_t>(clamped)) + "%";
  } else if (compact) {
    out.time = format_clock_time(project.playback_position_ms);
  } else {
    out.time = format_clock_time(project.playback_position_ms) + " / " +
               format_clock_time(tolvane_app_core::project_duration_ms(project));
  }
  return out;
}

void transport_strip(Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState&,
                     tolvane_app_core::ActionList& actions) {
  const Theme t = theme::of_ui(ui);
  StripFlags flags;
  flags.has_document = tolvane_app_core::has_document(*view.project);
  // Measured before the frame takes its margins off, so kCompactBelow refers to the full strip
  // width.
  flags.compact = ui.available_width() < kCompactBelow;
  flags.chinese = chinese(view.language);
  const float width = std::max(ui.available_width(), 200.0f);
  Frame::none().with_fill(t.bg_raised).with_inner_margin(Margin{10.0f, 10.0f, 6.0f, 6.0f}).show(ui, [&](Ui& inner) {
    transport_bar(inner, view, flags, width, actions);
  });
}

}  // namespace tolvane_views::toolbar
