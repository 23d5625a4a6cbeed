#include <algorithm>
#include <cmath>
#include <vector>

#include "onset_core/drum_hits.hpp"

namespace onset_core {

namespace {

using score_core::DrumArticulation;
using score_core::DrumKitPiece;

// A triplet feel at T BPM has the same onsets as straight sixteenths at 3T/4 and straight eighths
// at 3T/2, and a straight groove at T has those of a triplet feel at 2T/3: the intervals cannot
// tell these apart. The beat a drummer counts can: on it the strokes fall on nearly every beat,
// the kick, the backbeat and the jazz hat land on beats, and what lies between divides the beat
// into halves, quarters or thirds.
constexpr double kRatios[] = {2.0 / 3.0, 3.0 / 4.0, 4.0 / 3.0, 3.0 / 2.0, 0.5, 2.0};
// Beats slower or faster than these are not what drummers count.
constexpr double kSlowest = 55.0;
constexpr double kFastest = 210.0;
// Another level must fit clearly better: the intervals' own choice stands otherwise.
constexpr double kMargin = 0.15;
constexpr double kHeldSlack = 0.1;
// How far a stroke may lie from a place and count on it: played and detected timing is off by
// some ms whatever the tempo, and a reach in beats would let a slow beat's places (a twelfth of
// it apart) catch any stroke.
constexpr double kReachMs = 25.0;
constexpr double kMaxReachBeats = 0.08;
constexpr double kChordMs = 30.0;
constexpr double kPlaces[] = {0.0, 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75, 1.0};

struct Stroke {
  double ms;
  double weight;  // as a pulse: kick 1, backbeat snare 2, pedal hat 1; 0 for the rest
};

double distance_to_beat(double beats) { return std::fabs(beats - std::round(beats)); }

double distance_to_place(double beats) {
  const double within = beats - std::floor(beats);
  double best = 1.0;
  for (double p : kPlaces) best = std::fmin(best, std::fabs(within - p));
  return best;
}

// How a beat of `beat_ms` fits the strokes, at its best phase: the share of beats that hold a
// stroke, of the pulse on beats, and of the onsets on places of the beat.
struct LevelFit {
  double held = 0.0;
  double on_beats = 0.0;
  double on_places = 0.0;
  double total() const { return 2.0 * held + on_beats + on_places; }
};

LevelFit level_fit(const std::vector<Stroke>& onsets, const std::vector<Stroke>& body, double beat_ms) {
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
  std::size_t placed = 0;
  for (const Stroke& s : onsets) {
    const double b = beats_of(s.ms);
    if (distance_to_beat(b) <= reach && b > -0.5) held[static_cast<std::size_t>(std::lround(std::fmax(b, 0.0)))] = true;
    placed += distance_to_place(b) <= reach;
  }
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
  return {std::fmin(beats_held, 1.0), on_beats, on_places};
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
  const double beat_ms = 60000.0 / static_cast<double>(bpm);
  const LevelFit own = level_fit(onsets, body, beat_ms);
  double best = 0.0;
  float chosen = bpm;
  for (double r : kRatios) {
    const double candidate = static_cast<double>(bpm) * r;
    if (candidate < kSlowest || candidate > kFastest) continue;
    const LevelFit fit = level_fit(onsets, body, beat_ms / r);
    // Twice or half a beat keeps the pulse on beats and most beats held either way: an octave
    // moves only to divide the beat right (a triplet feel read at half its tempo puts its
    // eighths on sixths), never for fuller beats alone.
    const bool octave = r == 0.5 || r == 2.0;
    const double gain = octave ? (fit.held + kHeldSlack >= own.held ? fit.on_places - own.on_places : 0.0)
                               : fit.total() - own.total();
    if (gain > kMargin && gain > best) {
      best = gain;
      chosen = static_cast<float>(candidate);
    }
  }
  return chosen;
}

}  // namespace onset_core
