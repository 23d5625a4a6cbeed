#include <algorithm>
#include <cmath>
#include <vector>

#include "onset_core/drum_hits.hpp"
#include "onset_core/tempo_range.hpp"

namespace onset_core {

namespace {

using score_core::DrumArticulation;
using score_core::DrumKitPiece;

// A triplet feel at T BPM has the same onsets as straight sixteenths at 3T/4 and straight eighths
// at 3T/2, and a straight groove at T has those of a triplet feel at 2T/3: the intervals cannot
// tell these apart. The beat a drummer counts can: on it the strokes fall on nearly every beat,
// the kick, the backbeat and the jazz hat land on beats, the backbeat comes every one, two or
// four beats (three apart is a triplet feel read as eighths), and what lies between divides each
// beat into halves and quarters or into thirds.
constexpr double kRatios[] = {2.0 / 3.0, 3.0 / 4.0, 4.0 / 3.0, 3.0 / 2.0, 2.0};
// Beats outside the analysis's tempo range are not what drummers count; a beat the intervals
// read a little off at either end may still move there.
constexpr double kRangeSlack = 0.05;
constexpr double kSlowest = static_cast<double>(kTempoRange.min_bpm) * (1.0 - kRangeSlack);
constexpr double kFastest = static_cast<double>(kTempoRange.max_bpm) * (1.0 + kRangeSlack);
// Another level must fit clearly better: the intervals' own choice stands otherwise.
constexpr double kMargin = 0.15;
constexpr double kHeldSlack = 0.1;
// How far a stroke may lie from a place and count on it: played and detected timing is off by
// some ms whatever the tempo, and a reach in beats would let a slow beat's places (a twelfth of
// it apart) catch any stroke.
constexpr double kReachMs = 25.0;
constexpr double kMaxReachBeats = 0.08;
constexpr double kChordMs = 30.0;
constexpr double kStraightPlaces[] = {0.0, 0.25, 0.5, 0.75, 1.0};
constexpr double kTripletPlaces[] = {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0};
constexpr double kSixths[] = {1.0 / 6.0, 5.0 / 6.0};
constexpr double kThirds[] = {1.0 / 3.0, 2.0 / 3.0};
constexpr double kQuarters[] = {0.25, 0.75};
// Twice the beat keeps the pulse on beats and most beats held, and its places lie twice as
// close: it fits any take's onsets (a stray one too) as well or better. It is the beat only where
// this one's beats divide badly, into thirds and halves at once or into sixths (a triplet feel
// read at half its tempo), and hardly ever into quarters (straight sixteenths).
constexpr double kBackbeats[] = {1.0, 2.0, 4.0};
constexpr double kBackbeatWeight = 0.5;
// The backbeat speaks only where it is played a while: a few snare strokes (a jazz comp now and
// then) say nothing of the beat.
constexpr std::size_t kMinBackbeatGaps = 6;

struct Stroke {
  double ms;
  double weight;  // as a pulse: kick 1, backbeat snare 2, pedal hat 1; 0 for the rest
};

double distance_to_beat(double beats) { return std::fabs(beats - std::round(beats)); }

template <std::size_t N>
bool on_place(double within, const double (&places)[N], double reach) {
  for (double p : places) {
    if (std::fabs(within - p) <= reach) return true;
  }
  return false;
}

// How a beat of `beat_ms` fits the strokes, at its best phase: the share of beats that hold a
// stroke, of the pulse on beats, of the onsets on places of one division of their beat, and of
// the backbeat's gaps that are one, two or four beats.
struct LevelFit {
  double held = 0.0;
  double on_beats = 0.0;
  double on_places = 0.0;
  double on_quarters = 0.0;      // onsets on a quarter or three quarters of a beat
  double on_thirds_sixths = 0.0;  // on its thirds or sixths
  double backbeat = 0.0;
  std::size_t gaps = 0;  // between backbeat strokes, up to four beats long
  double total(bool with_backbeat) const {
    return 2.0 * held + on_beats + on_places + (with_backbeat ? kBackbeatWeight * backbeat : 0.0);
  }
};

LevelFit level_fit(const std::vector<Stroke>& onsets, const std::vector<Stroke>& body,
                   const std::vector<double>& snares, double beat_ms) {
  const double reach = std::fmin(kReachMs / beat_ms, kMaxReachBeats);
  const double first = onsets.front().ms;
  // The phase that puts the most of the pulse on beats, the rest of the onsets breaking ties.
  double phase = 0.0;
  double best = -1.0;
  for (double p = 0.0; p < beat_ms; p += 1.0) {
    double on = 0.0;
    for (const Stroke& s : body) on += s.weight * (distance_to_beat((s.ms - first - p) / beat_ms) <= reach);
    for (const Stroke& s : onsets) on += 0.25 * (distance_to_beat((s.ms - first - p) / beat_ms) <= reach);
    if (on > best) {
      best = on;
      phase = p;
    }
  }
  const auto beats_of = [&](double ms) { return (ms - first - phase) / beat_ms; };
  // Beats that hold an onset, from the first onset to the last.
  const double span = beats_of(onsets.back().ms);
  std::vector<bool> held(static_cast<std::size_t>(std::max(0.0, std::floor(span))) + 2, false);
  // A beat divides one way: its onsets count on the straight places or on the triplet ones,
  // whichever holds more of them (a triplet and a straight eighth in one beat is a misread).
  std::size_t placed = 0;
  std::size_t quarters = 0;
  std::size_t odd = 0;
  std::size_t straight = 0;
  std::size_t triplet = 0;
  double beat_index = -1e300;
  for (const Stroke& s : onsets) {
    const double b = beats_of(s.ms);
    if (distance_to_beat(b) <= reach && b > -0.5) held[static_cast<std::size_t>(std::lround(std::fmax(b, 0.0)))] = true;
    const double index = std::floor(b + reach);
    if (index != beat_index) {
      placed += std::max(straight, triplet);
      straight = triplet = 0;
      beat_index = index;
    }
    const double within = b - index;
    straight += on_place(within, kStraightPlaces, reach);
    triplet += on_place(within, kTripletPlaces, reach);
    quarters += on_place(within, kQuarters, reach);
    odd += on_place(within, kThirds, reach) || on_place(within, kSixths, reach);
  }
  placed += std::max(straight, triplet);
  const double beats_held = static_cast<double>(std::count(held.begin(), held.end(), true)) /
                            std::fmax(1.0, std::floor(span) + 1.0);
  double pulse = 0.0;
  double pulse_on = 0.0;
  for (const Stroke& s : body) {
    pulse += s.weight;
    pulse_on += s.weight * (distance_to_beat(beats_of(s.ms)) <= reach);
  }
  const double on_beats = pulse > 0.0 ? pulse_on / pulse : 0.5;
  const double on_places = static_cast<double>(placed) / static_cast<double>(onsets.size());
  const double on_quarters = static_cast<double>(quarters) / static_cast<double>(onsets.size());
  const double on_thirds_sixths = static_cast<double>(odd) / static_cast<double>(onsets.size());
  std::size_t gaps = 0;
  std::size_t backbeats = 0;
  for (std::size_t i = 1; i < snares.size(); ++i) {
    const double gap = (snares[i] - snares[i - 1]) / beat_ms;
    if (gap > 4.0 + 2.0 * reach) continue;
    ++gaps;
    backbeats += on_place(gap, kBackbeats, 2.0 * reach);
  }
  const double backbeat = gaps > 0 ? static_cast<double>(backbeats) / static_cast<double>(gaps) : 0.0;
  return {std::fmin(beats_held, 1.0), on_beats, on_places, on_quarters, on_thirds_sixths, backbeat, gaps};
}

}  // namespace

float choose_beat_level(std::span<const score_core::DrumScoreEvent> events, float bpm) {
  if (!(bpm > 0.0f) || !std::isfinite(bpm)) return bpm;
  std::vector<Stroke> onsets;
  std::vector<Stroke> body;
  std::vector<double> times;
  for (const auto& e : events) times.push_back(static_cast<double>(e.timestamp_ms));
  std::sort(times.begin(), times.end());
  for (double t : times) {
    if (onsets.empty() || t - onsets.back().ms > kChordMs) onsets.push_back({t, 1.0});
  }
  for (const auto& e : events) {
    const double t = static_cast<double>(e.timestamp_ms);
    if (e.piece == DrumKitPiece::Kick) body.push_back({t, 1.0});
    else if (e.piece == DrumKitPiece::Snare && e.articulation != DrumArticulation::Ghost) body.push_back({t, 2.0});
    else if (e.piece == DrumKitPiece::PedalHat) body.push_back({t, 1.0});
  }
  if (onsets.size() < 8) return bpm;
  // The backbeat: the snare strokes that are not soft among the snare's.
  std::vector<double> snares;
  std::uint8_t loudest = 0;
  for (const auto& e : events) {
    if (e.piece == DrumKitPiece::Snare) loudest = std::max(loudest, e.velocity);
  }
  for (const auto& e : events) {
    if (e.piece == DrumKitPiece::Snare && e.articulation != DrumArticulation::Ghost &&
        2 * static_cast<int>(e.velocity) >= static_cast<int>(loudest)) {
      snares.push_back(static_cast<double>(e.timestamp_ms));
    }
  }
  std::sort(snares.begin(), snares.end());
  const double beat_ms = 60000.0 / static_cast<double>(bpm);
  const LevelFit own = level_fit(onsets, body, snares, beat_ms);
  double best = 0.0;
  float chosen = bpm;
  for (double r : kRatios) {
    const double candidate = static_cast<double>(bpm) * r;
    if (candidate < kSlowest || candidate > kFastest) continue;
    const LevelFit fit = level_fit(onsets, body, snares, beat_ms / r);
    const bool backbeat = own.gaps >= kMinBackbeatGaps && fit.gaps >= kMinBackbeatGaps;
    const bool may_double = 2.0 * own.on_quarters < own.on_thirds_sixths && fit.held + kHeldSlack >= own.held;
    const double gain = r != 2.0 ? fit.total(backbeat) - own.total(backbeat)
                        : may_double ? fit.on_places - own.on_places : 0.0;
    if (gain > kMargin && gain > best) {
      best = gain;
      chosen = static_cast<float>(candidate);
    }
  }
  return chosen;
}

}  // namespace onset_core
