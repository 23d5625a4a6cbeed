#include <algorithm>
#include <cmath>
#include <vector>

#include "onset_core/drum_hits.hpp"

namespace onset_core {

namespace {

using score_core::DrumKitPiece;

// A kick or snare pattern "repeats" after a lag when this share of its hits finds a hit of the
// same piece that many beats later (within an eighth of a beat, for played timing).
constexpr double kRepeatShare = 0.8;
constexpr double kPooledRepeatShare = 0.75;
constexpr double kLagTolerance = 0.12;  // beats
// Below this share a lag plainly does not repeat the pattern.
constexpr double kNoRepeatShare = 0.6;
constexpr std::size_t kMinPatternHits = 8;
// Hits on the beat's thirds rather than its quarters make a compound (triplet) feel.
constexpr std::size_t kMinTriplets = 4;
// A six-beat pattern is a bar counted in eighths only from about this tempo on: below it the
// quarter would fall under the slowest tempo read (55).
constexpr float kMinEighthLevelBpm = 110.0f;

// Kick and snare times in beats from the first kick (or snare): the pattern's own phase, wherever
// the take starts.
struct Pattern {
  std::vector<double> kicks;
  std::vector<double> snares;
};

// How a lag repeats the pattern: the share of the kicks, and of the kicks and snares together,
// that find a hit of their piece that many beats later. Only hits early enough to have a successor
// in the take count; a piece with too few of them has no share.
struct Repeat {
  double kick = -1.0;    // -1: too few kicks
  double pooled = -1.0;  // -1: too few hits
};

Repeat repeat_share(const Pattern& p, double lag) {
  constexpr std::size_t kMinTested = 3;
  Repeat out;
  std::size_t pooled_tested = 0;
  std::size_t pooled_found = 0;
  for (const auto* hits : {&p.kicks, &p.snares}) {
    if (hits->empty()) continue;
    const double last = hits->back();
    std::size_t tested = 0;
    std::size_t found = 0;
    for (double t : *hits) {
      if (t + lag > last + kLagTolerance) break;
      ++tested;
      const auto it = std::lower_bound(hits->begin(), hits->end(), t + lag - kLagTolerance);
      found += it != hits->end() && *it <= t + lag + kLagTolerance;
    }
    if (hits == &p.kicks && tested >= kMinTested) out.kick = static_cast<double>(found) / static_cast<double>(tested);
    pooled_tested += tested;
    pooled_found += found;
  }
  if (pooled_tested >= kMinTested) out.pooled = static_cast<double>(pooled_found) / static_cast<double>(pooled_tested);
  return out;
}

// The kicks anchor the bar: they must repeat, and the snares with them, allowing for a snare
// heard as another piece now and then.
bool repeats(const Pattern& p, double lag) {
  const Repeat r = repeat_share(p, lag);
  const bool kicks = r.kick < 0.0 || r.kick >= kRepeatShare;
  return kicks && r.pooled >= kPooledRepeatShare;
}

bool plainly_not(const Pattern& p, double lag) {
  const Repeat r = repeat_share(p, lag);
  return (r.kick >= 0.0 && r.kick < kNoRepeatShare) || (r.pooled >= 0.0 && r.pooled < kNoRepeatShare);
}

// The shortest lag of 2, 3, 4 or 6 beats after which the pattern repeats; 0 when none does.
int pattern_period(const Pattern& p) {
  for (int lag : {2, 3, 4, 6}) {
    if (repeats(p, lag)) return lag;
  }
  return 0;
}

// Off-beat onsets nearer a third of the beat than any quarter of it outnumber those nearer a
// quarter: played timing moves single hits across, not the majority.
bool triplet_feel(std::span<const score_core::DrumScoreEvent> events, double beat_ms, double origin_ms) {
  constexpr double kPlaces[] = {0.0, 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75, 1.0};
  std::size_t thirds = 0;
  std::size_t quarters = 0;
  double last = -1e9;
  for (const auto& e : events) {
    const double t = static_cast<double>(e.timestamp_ms);
    if (t - last <= 30.0) continue;  // one onset of a chord
    last = t;
    const double beats = (t - origin_ms) / beat_ms;
    const double phase = beats - std::floor(beats);
    double nearest = 0.0;
    for (double f : kPlaces) {
      if (std::fabs(phase - f) < std::fabs(phase - nearest)) nearest = f;
    }
    if (nearest == 1.0 / 3.0 || nearest == 2.0 / 3.0) ++thirds;
    else if (nearest != 0.0 && nearest != 1.0) ++quarters;
  }
  return thirds >= kMinTriplets && 2 * thirds > 3 * quarters;
}

// Whether the thirds of the beat are a swing: the last third of a beat played and the middle one
// left out, as swung eighths are (a shuffle, a jazz ride). Eighths of a six-eight sound on all
// three.
bool swung(std::span<const score_core::DrumScoreEvent> events, double beat_ms, double origin_ms) {
  std::size_t middle = 0;
  std::size_t last = 0;
  double stroke = -1e9;
  for (const auto& e : events) {
    const double t = static_cast<double>(e.timestamp_ms);
    if (t - stroke <= 30.0) continue;
    stroke = t;
    const double beats = (t - origin_ms) / beat_ms;
    const double phase = beats - std::floor(beats);
    middle += std::fabs(phase - 1.0 / 3.0) < 1.0 / 12.0;
    last += std::fabs(phase - 2.0 / 3.0) < 1.0 / 12.0;
  }
  return last >= kMinTriplets && last >= 3 * middle;
}

// With the pattern coming round every six beats, whether its hits fall on the bar's halves
// (beats 0 and 3: two groups of three, a slow six-eight counted in eighths) rather than on its
// thirds (0, 2 and 4: a waltz counted in eighths).
bool on_halves_of_six(const Pattern& p) {
  std::size_t on = 0;
  std::size_t all = 0;
  for (const auto* hits : {&p.kicks, &p.snares}) {
    for (double t : *hits) {
      const double place = std::fmod(std::fmax(t, 0.0), 6.0);
      ++all;
      on += std::fabs(place) <= kLagTolerance || std::fabs(place - 3.0) <= kLagTolerance ||
            std::fabs(place - 6.0) <= kLagTolerance;
    }
  }
  return all > 0 && static_cast<double>(on) >= kRepeatShare * static_cast<double>(all);
}

// Whether the hits step in quarter-note triplets: nearly all gaps between onsets two thirds of a
// beat (a shuffle's alternate with thirds).
// A steady figure is hardly ever that; it is a beat read a level too slow (a slow six-eight's
// eighths heard as triplets of a beat and a half).
bool steps_in_two_thirds(std::span<const score_core::DrumScoreEvent> events, double beat_ms) {
  std::vector<double> gaps;
  double last = -1.0;
  for (const auto& e : events) {
    const double t = static_cast<double>(e.timestamp_ms);
    if (last >= 0.0 && t - last <= 30.0) continue;
    if (last >= 0.0) gaps.push_back((t - last) / beat_ms);
    last = t;
  }
  if (gaps.size() < kMinPatternHits) return false;
  const auto two_thirds = std::count_if(gaps.begin(), gaps.end(), [](double g) { return std::fabs(g - 2.0 / 3.0) <= 0.06; });
  return static_cast<double>(two_thirds) >= 0.7 * static_cast<double>(gaps.size());
}

}  // namespace

InferredMeter infer_meter(std::span<const score_core::DrumScoreEvent> events, float bpm) {
  InferredMeter out{4, 4, bpm};
  if (!(bpm > 0.0f) || !std::isfinite(bpm)) return out;
  if (steps_in_two_thirds(events, 60000.0 / static_cast<double>(bpm))) {
    bpm *= 1.5f;
    out.bpm = bpm;
  }
  const double beat_ms = 60000.0 / static_cast<double>(bpm);
  const auto is_body = [](const score_core::DrumScoreEvent& e) {
    return e.piece == DrumKitPiece::Kick ||
           (e.piece == DrumKitPiece::Snare && e.articulation != score_core::DrumArticulation::Ghost);
  };
  const auto first_kick = std::find_if(events.begin(), events.end(), [](const auto& e) { return e.piece == DrumKitPiece::Kick; });
  const auto first_body = first_kick != events.end() ? first_kick : std::find_if(events.begin(), events.end(), is_body);
  if (first_body == events.end()) return out;
  const double origin_ms = static_cast<double>(first_body->timestamp_ms);
  Pattern p;
  for (const auto& e : events) {
    if (!is_body(e)) continue;
    const double beats = (static_cast<double>(e.timestamp_ms) - origin_ms) / beat_ms;
    (e.piece == DrumKitPiece::Kick ? p.kicks : p.snares).push_back(beats);
  }
  if (p.kicks.size() + p.snares.size() < kMinPatternHits) return out;
  std::sort(p.kicks.begin(), p.kicks.end());
  std::sort(p.snares.begin(), p.snares.end());
  const int period = pattern_period(p);
  const bool triplets = triplet_feel(events, beat_ms, origin_ms);
  const bool duple_fails = plainly_not(p, 2) && plainly_not(p, 4);
  if (period == 3 && duple_fails && !triplets) {
    out = {3, 4, bpm};  // a waltz: the pattern comes round every three beats
  } else if (period == 6 && duple_fails && !triplets && bpm >= kMinEighthLevelBpm) {
    // Counted in eighths: a waltz or a slow six-eight, whose quarter is every other such beat.
    out = on_halves_of_six(p) ? InferredMeter{6, 8, bpm / 2.0f} : InferredMeter{3, 4, bpm / 2.0f};
  } else if (period == 2 && triplets && !swung(events, beat_ms, origin_ms)) {
    // Two beats of three eighths make a bar: 6/8, whose tempo counts quarters (two eighths). A
    // shuffle repeats every two beats too, but swings: it stays in four.
    out = {6, 8, bpm * 1.5f};
  }
  return out;
}

}  // namespace onset_core
