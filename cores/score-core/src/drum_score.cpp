/*
 * Keeps a drum score in order and converts between milliseconds, beats and bars. Tempo and meter
 * give beat_ms, then measure_ms, on which the bar functions build, counting from bar_one_ms.
 * normalize() puts the fields within limits and sorts the hits; has_pickup, and so measure_count
 * and first_bar, rely on that order. quantized() works on a copy and normalizes it before
 * returning.
 */
#include "score_core/drum_score.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base_core/numeric.hpp"

namespace score_core {
namespace {

using base_core::clamp_propagating_nan;

// The tempo the arithmetic runs at; a NaN tempo stays NaN, as the stored value would.
double arithmetic_tempo(float tempo_bpm) {
  return static_cast<double>(clamp_propagating_nan(tempo_bpm, kMinTempoBpm, kMaxTempoBpm));
}

// Piece and id break ties, so hits at the same millisecond have a repeatable order: a kick (0)
// comes before a snare (1).
bool sorts_before(const DrumScoreEvent& a, const DrumScoreEvent& b) {
  if (a.timestamp_ms != b.timestamp_ms) return a.timestamp_ms < b.timestamp_ms;
  if (a.piece != b.piece) return a.piece < b.piece;
  return a.id < b.id;  // std::string compares bytes as unsigned char
}

}  // namespace

bool TimeSignature::is_valid() const {
  // A power of two has one bit set, so clearing the lowest leaves zero: 8 & 7 is 0, but 12 & 11 is
  // 8. Zero would pass that test and is excluded separately.
  return numerator >= 1 && denominator != 0 && (denominator & (denominator - 1)) == 0;
}

base_core::expected<TimeSignature, ScoreError> TimeSignature::validate(std::uint8_t numerator,
                                                                       std::uint8_t denominator) {
  TimeSignature signature{numerator, denominator};
  if (!signature.is_valid()) {
    return base_core::unexpected(ScoreError{ScoreError::Kind::InvalidTimeSignature, numerator, denominator});
  }
  return signature;
}

double TimeSignature::quarter_beats_per_measure(std::uint8_t numerator, std::uint8_t denominator) {
  // 6/8 gives 6 × 4 ÷ 8 = 3 quarter beats.
  return static_cast<double>(numerator) * 4.0 / static_cast<double>(denominator);
}

DrumScoreEvent DrumScoreEvent::create(std::string id, std::uint64_t timestamp_ms, std::uint64_t duration_ms,
                                      DrumKitPiece piece, DrumArticulation articulation, std::uint8_t velocity,
                                      float confidence, DrumEventSource source) {
  DrumScoreEvent event{std::move(id), timestamp_ms, duration_ms, piece, articulation, velocity, confidence, source};
  event.apply_limits();
  return event;
}

void DrumScoreEvent::apply_limits() {
  duration_ms = std::clamp<std::uint64_t>(duration_ms, 1, 10000);
  velocity = std::clamp<std::uint8_t>(velocity, 1, 127);
  // std::clamp would let NaN through, hence the finite test first; infinity becomes 0 as well, not
  // 1.
  confidence = std::isfinite(confidence) ? std::clamp(confidence, 0.0f, 1.0f) : 0.0f;
}

std::uint64_t DrumScoreEvent::end_ms() const { return base_core::saturating_add(timestamp_ms, duration_ms); }

DrumScore DrumScore::default_score() { return DrumScore{}; }

DrumScore DrumScore::new_empty(std::string title, float tempo_bpm, std::uint64_t bars) {
  DrumScore score;
  score.title = std::move(title);
  score.tempo_bpm = clamp_propagating_nan(tempo_bpm, 40.0f, 260.0f);
  // A bar is four quarter beats here, matching the default 4/4: 8 bars at 120 BPM last 16000 ms.
  const double length = static_cast<double>(std::max<std::uint64_t>(bars, 1)) * 4.0 * 60000.0 /
                        static_cast<double>(score.tempo_bpm);
  score.duration_ms = base_core::round_saturating<std::uint64_t>(length);
  return score;
}

void DrumScore::normalize() {
  // Tempo and meter are settled first because measure_ms() below uses both.
  tempo_bpm = std::isfinite(tempo_bpm) ? std::clamp(tempo_bpm, kMinTempoBpm, kMaxTempoBpm) : 120.0f;
  if (!time_signature.is_valid()) time_signature = TimeSignature{};
  for (auto& event : events) event.apply_limits();
  // Most edits keep the order, and the sort's temporary buffer is a fresh allocation of the
  // whole event list.
  if (!std::is_sorted(events.begin(), events.end(), sorts_before))
    std::stable_sort(events.begin(), events.end(), sorts_before);
  // Needs the limited durations from above. The duration only grows, so silence after the last hit
  // is kept.
  if (!events.empty()) duration_ms = max_note_end(events, duration_ms);
  // At most one pickup bar: a bar 1 guessed (or set) a bar or more after the first hit moves back.
  if (!events.empty() && bar_one_ms > events.front().timestamp_ms) {
    const double bar = base_core::max_ignoring_nan(measure_ms(), 1.0);
    const double early = static_cast<double>(bar_one_ms - events.front().timestamp_ms);
    // With 2000 ms bars, bar 1 at 5000 and a first hit at 500, early is 4500, or 2.25 bars. Two
    // whole bars come off, so bar 1 moves to 1000 and a 500 ms pickup remains.
    const double whole_bars = std::floor(early / bar);
    if (whole_bars >= 1.0) {
      const double moved = static_cast<double>(bar_one_ms) - whole_bars * bar;
      bar_one_ms = base_core::round_saturating<std::uint64_t>(std::fmax(moved, 0.0));
    }
  }
}

double DrumScore::beat_ms() const { return 60000.0 / arithmetic_tempo(tempo_bpm); }

double DrumScore::measure_ms() const {
  return TimeSignature::quarter_beats_per_measure(time_signature.numerator, time_signature.denominator) * beat_ms();
}

std::uint64_t DrumScore::measure_count(double lead_ms) const {
  // Raising the duration past bar 1 before subtracting keeps the unsigned difference from wrapping
  // when the score ends earlier.
  const double after_bar_one = static_cast<double>(std::max<std::uint64_t>(duration_ms, base_core::saturating_add<std::uint64_t>(bar_one_ms, 1)) - bar_one_ms);
  const double count = std::ceil(after_bar_one / base_core::max_ignoring_nan(measure_ms(), 1.0));
  const auto bars = std::max<std::uint64_t>(base_core::saturating_cast<std::uint64_t>(count), 1);
  return has_pickup(lead_ms) ? base_core::saturating_add<std::uint64_t>(bars, 1) : bars;
}

double DrumScore::bar_start_ms(std::int64_t bar) const {
  return static_cast<double>(bar_one_ms) + static_cast<double>(bar - 1) * base_core::max_ignoring_nan(measure_ms(), 1.0);
}

std::int64_t DrumScore::bar_at(double time_ms, double lead_ms) const {
  const double bar = base_core::max_ignoring_nan(measure_ms(), 1.0);
  // The lead shifts the time forward; a negative one counts as 0. With 2000 ms bars from 0, a hit
  // at 1999 with a lead of 2 is in bar 2, without it in bar 1.
  const double from_bar_one = (time_ms + std::fmax(lead_ms, 0.0) - static_cast<double>(bar_one_ms)) / bar;
  // Written as a negation so that NaN also returns 0.
  if (!(from_bar_one >= 0.0)) return 0;
  return base_core::saturating_cast<std::int64_t>(std::floor(from_bar_one)) + 1;
}

bool DrumScore::has_pickup(double lead_ms) const {
  // The status line asks every frame: the earliest hit decides, and it is first once normalized.
  if (events.empty()) return false;
  // Uses the same shift as bar_at, so both agree on which hits precede bar 1; a hit exactly on it
  // is no pickup.
  return static_cast<double>(events.front().timestamp_ms) + std::fmax(lead_ms, 0.0) < static_cast<double>(bar_one_ms);
}

std::int64_t DrumScore::first_bar(double lead_ms) const { return has_pickup(lead_ms) ? 0 : 1; }

base_core::expected<DrumScore, ScoreError> DrumScore::quantized(std::uint8_t subdivisions, float strength) const {
  if (subdivisions < 1 || subdivisions > 16) {
    return base_core::unexpected(ScoreError{ScoreError::Kind::QuantizationSubdivisions});
  }
  // A strength that is not finite means a full snap.
  const double s = std::isfinite(strength) ? std::clamp(static_cast<double>(strength), 0.0, 1.0) : 1.0;
  // A tempo that is not finite would make every grid point NaN and pile all hits onto 0 ms;
  // the grid uses the 120 BPM that normalizing the result gives the score anyway.
  const double tempo = std::isfinite(tempo_bpm) ? arithmetic_tempo(tempo_bpm) : 120.0;
  // Grid step in ms: 120 BPM with 4 subdivisions gives 125.
  const double g = 60000.0 / tempo / static_cast<double>(subdivisions);
  const double origin = static_cast<double>(bar_one_ms);

  DrumScore copy = *this;
  for (auto& event : copy.events) {
    const double t = static_cast<double>(event.timestamp_ms);
    // Moves the hit by the share s of its distance to the nearest grid point. With origin 0, step
    // 125 and strength 0.5, a hit at 140 aims for 125 and lands on 132.5, rounded to 133.
    const double new_t = std::round((std::round((t - origin) / g) * g + origin - t) * s + t);
    // The grid also runs backwards from bar 1, so an early hit can aim below 0: with origin 100
    // and step 125, a hit at 0 aims for -25 and stays at 0.
    event.timestamp_ms = base_core::saturating_cast<std::uint64_t>(std::max(new_t, 0.0));
    const double d = static_cast<double>(event.duration_ms);
    // The target length is at least one step, so a short hit is not pulled towards zero.
    const double new_d = std::round((std::max(std::round(d / g), 1.0) * g - d) * s + d);
    event.duration_ms = std::max<std::uint64_t>(base_core::saturating_cast<std::uint64_t>(new_d), 1);
  }
  // Snapping can change the order of hits and lengthen them past the limit, so order, limits and
  // total duration are restored here.
  copy.normalize();
  return copy;
}

std::uint64_t max_note_end(std::span<const DrumScoreEvent> events, std::uint64_t start) {
  std::uint64_t end = start;
  for (const auto& event : events) end = std::max(end, event.end_ms());
  return end;
}

}  // namespace score_core
