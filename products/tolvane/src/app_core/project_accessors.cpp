/*
 * Derives readouts, bar counts, grid choices, loop regions and the practice mix from a project.
 * The quantize grid is kept as label text in the analysis options: set_grid writes it, grid_index
 * parses it back, and both the downbeat lead and the nudge step read it that way. Bar and beat
 * lookups share one rounding rule, so the readout and a two-bar loop agree on which bar a time is
 * in.
 */
#include "tolvane_app_core/project_accessors.hpp"

#include <algorithm>
#include <cmath>

#include "base_core/numeric.hpp"
#include "tolvane_engine/domain/score_edits.hpp"
#include "tolvane_engine/layout/score_layout.hpp"

namespace tolvane_app_core {
namespace {

bool is_blank(std::string_view s) {
  // The range from tab to carriage return also covers line feed, vertical tab and form feed. Empty
  // text counts as blank, so display_title passes over an empty score title.
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

bool has_track(const std::vector<tolvane_engine::StemTrack>& stems, std::string_view id) {
  return std::any_of(stems.begin(), stems.end(), [&](const auto& t) { return t.id == id; });
}

}  // namespace

std::uint64_t project_duration_ms(const ProjectState& project) {
  const std::uint64_t score = project.score ? project.score->duration_ms : 0;
  const std::uint64_t audio = project.audio_metadata ? project.audio_metadata->duration_ms : 0;
  return std::max(score, audio);
}

bool has_document(const ProjectState& project) { return project.score || project.audio_metadata; }

std::string display_title(const ProjectState& project) {
  if (project.score && !is_blank(project.score->title)) return project.score->title;
  if (project.source_name) return *project.source_name;
  return "Untitled Groove";
}

BarBeat bar_beat_at(const ProjectState& project, std::uint64_t time_ms) {
  if (!project.score) return {};
  const auto& score = *project.score;
  // The floors of 1 here and below keep the divisions and fmod away from zero when the score has
  // no usable tempo or time signature.
  const double measure = std::max(score.measure_ms(), 1.0);
  const double beat = std::max(score.beat_ms(), 1.0);
  const double den = std::max<double>(score.time_signature.denominator, 1.0);
  const std::uint32_t num = std::max<std::uint32_t>(score.time_signature.numerator, 1);
  // Times are whole milliseconds and bar lines fall between them: a time less than half a
  // millisecond before a bar line is on it, as the score lays it out.
  const double t = static_cast<double>(time_ms) + 0.5;
  const std::int64_t bar = score.bar_at(t);
  // Before bar 1 the beats run on in the bars counted back from it, all of them bar 0.
  double into_bar = std::fmod(t - static_cast<double>(score.bar_one_ms), measure);
  // fmod keeps the sign of its first operand. With bar one at 1000 and 2000 ms bars, time 500
  // gives -499.5, then 1500.5, which reads as beat 4.0 of bar 0 when a beat is 500 ms.
  if (into_bar < 0.0) into_bar += measure;
  // The half millisecond added above is taken off again. For a bar line at 1333.33, time 1333 is
  // 0.17 into the bar, and the clamp turns the negative remainder into beat 1.0. The beat unit
  // follows the denominator: 500 ms in x/4 becomes 250 ms in x/8.
  return BarBeat{static_cast<std::uint64_t>(std::max<std::int64_t>(bar, 0)),
                 std::max(0.0, into_bar - 0.5) / ((4.0 / den) * beat) + 1.0, num};
}

double downbeat_lead_ms(const ProjectState& project) {
  if (!project.score) return 0.0;
  const auto grid = static_cast<std::uint8_t>(grid_table_index(grid_index(project.analysis_options)));
  // Half of one grid step, so a 125 ms grid gives a lead of 62.5 ms.
  return 0.5 * tolvane_engine::layout_grid(*project.score, grid).grid_ms;
}

std::uint64_t charted_bar_count(const ProjectState& project) {
  if (!project.score) return 0;
  const auto& score = *project.score;
  const double lead = downbeat_lead_ms(project);
  if (score.events.empty()) return std::max<std::uint64_t>(score.measure_count(lead), 1);
  // Asked every frame: the latest hit decides, and it is last once normalized.
  const std::int64_t last = std::max<std::int64_t>(score.bar_at(static_cast<double>(score.events.back().timestamp_ms), lead), 1);
  return base_core::saturating_add<std::uint64_t>(static_cast<std::uint64_t>(last), score.has_pickup(lead) ? 1 : 0);
}

std::vector<score_core::DrumKitPiece> pieces_hit_in_window(const ProjectState& project, std::uint64_t end_ms,
                                                          std::uint64_t window_ms) {
  std::vector<score_core::DrumKitPiece> pieces;
  if (!project.score) return pieces;
  for (const auto& hit : project.score->events) {
    // Both ends are included: an end of 1000 with a window of 120 takes hits from 880 to 1000.
    // Later hits must be ruled out first, or the unsigned subtraction would wrap.
    if (hit.timestamp_ms > end_ms || end_ms - hit.timestamp_ms > window_ms) continue;
    if (std::find(pieces.begin(), pieces.end(), hit.piece) == pieces.end()) pieces.push_back(hit.piece);
  }
  return pieces;
}

// The pointer leads into the project's own stem list, so it must not be kept across a change to
// that list. It is null when there is no drums stem.
const tolvane_engine::MixerStemState* drum_stem(const ProjectState& project) {
  for (const auto& stem : project.mixer.stems) {
    if (stem.id == "drums") return &stem;
  }
  return nullptr;
}

// Grid values index the engine's table directly, so the two must have the same number of entries.
static_assert(tolvane_engine::kQuantizationGrids.size() == kGridCount);

std::string_view grid_label(QuantizeGrid grid) {
  const auto& grids = tolvane_engine::kQuantizationGrids;
  return grids[grid_table_index(is_valid(grid) ? grid : QuantizeGrid::Sixteenth)].label;
}

QuantizeGrid parse_grid_label(std::string_view label) {
  // The engine answers 1/16 for a label it does not know, so its index is always a grid.
  return static_cast<QuantizeGrid>(tolvane_engine::grid_index_for_label(label));
}

QuantizeGrid grid_index(const tolvane_engine::AnalysisOptions& options) {
  return parse_grid_label(options.quantization);
}

// An invalid grid is stored as the sixteenth label, because grid_label falls back to it.
void set_grid(tolvane_engine::AnalysisOptions& options, QuantizeGrid grid) {
  options.quantization = std::string(grid_label(grid));
}

std::uint64_t nudge_step_ms(const ProjectState& project) {
  const double beat = project.score ? project.score->beat_ms() : 500.0;
  const double subdivisions =
      tolvane_engine::kQuantizationGrids[grid_table_index(grid_index(project.analysis_options))].subdivisions;
  // A 500 ms beat in four subdivisions steps by 125 ms. Very fine grids or fast tempos stop at 10
  // ms.
  return std::max<std::uint64_t>(10, base_core::round_saturating<std::uint64_t>(beat / subdivisions));
}

LoopRegion two_bars_at(const score_core::DrumScore& score, std::uint64_t time_ms) {
  const double measure = std::max(score.measure_ms(), 1.0);
  const double bar_one = static_cast<double>(score.bar_one_ms);
  // Half a millisecond early is on the bar line, as for the bar and beat readout.
  const double start = bar_one + std::floor((static_cast<double>(time_ms) + 0.5 - bar_one) / measure) * measure;
  // The end is measured from the unclamped start. With bar one at 300 and 2000 ms bars, time 100
  // falls in the bar starting at -1700, so the loop runs from 0 to 2300 and is shorter than two
  // bars.
  return LoopRegion{base_core::round_saturating<std::uint64_t>(std::max(start, 0.0)),
                    base_core::round_saturating<std::uint64_t>(std::max(start + 2.0 * measure, 0.0)), true};
}

std::optional<LoopRegion> fit_loop_to_length(const std::optional<LoopRegion>& region, std::uint64_t length_ms) {
  if (!region) return std::nullopt;
  const std::uint64_t length = std::max<std::uint64_t>(length_ms, 1);
  const std::uint64_t a = std::min(region->start_ms, length);
  const std::uint64_t b = std::min(region->end_ms, length);
  const std::uint64_t lo = std::min(a, b);
  const std::uint64_t hi = std::max(a, b);
  // Ends in reverse order are swapped and cut to the length: 9000 to 4000 in a length of 6000
  // becomes 4000 to 6000. A loop of 50 ms or less is dropped, which includes every loop in an
  // empty document.
  if (hi - lo <= 50) return std::nullopt;
  return LoopRegion{lo, hi, region->enabled};
}

// Silences the recorded drums so the synth can take their part. With an "other" stem the synth
// blends with it; without one the synth plays solo. Stems with different ids keep their settings,
// and nothing changes unless there is both a score and a drums stem.
void apply_practice_mix(std::vector<tolvane_engine::StemTrack>& stems, ProjectState& project) {
  if (!project.score || !has_track(stems, "drums")) return;
  for (auto& track : stems) {
    if (track.id == "drums") {
      track.muted = true;
      track.solo = false;
    } else if (track.id == "other") {
      track.muted = false;
      track.solo = false;
    }
  }
  project.practice.synth_muted = false;
  if (has_track(stems, "other")) {
    project.practice.synth_solo = false;
    project.practice.audition_mode = tolvane_engine::AuditionMode::Blend;
  } else {
    project.practice.synth_solo = true;
    project.practice.audition_mode = tolvane_engine::AuditionMode::Synth;
  }
}

std::string time_signature_digits(std::string_view digits) {
  std::string out;
  for (char c : digits) {
    if (c < '0' || c > '9') continue;
    // U+E080 + d in UTF-8.
    out += static_cast<char>(0xEE);
    out += static_cast<char>(0x82);
    // Each digit becomes three bytes, so '4' ends in 0x84. Other characters are dropped.
    out += static_cast<char>(0x80 + (c - '0'));
  }
  return out;
}

}  // namespace tolvane_app_core
