#include <algorithm>
#include <cmath>
#include <vector>

#include "onset_core/drum_hits.hpp"

namespace onset_core {

namespace {

using score_core::DrumKitPiece;

// A kick or snare pattern "repeats" after a lag when this share of its hits finds a hit of the
// same piece that many beats later (within a tenth of a beat, for played timing).
constexpr double kRepeatShare = 0.8;
constexpr double kLagTolerance = 0.12;  // beats
// Below this share a lag plainly does not repeat the pattern.
constexpr double kNoRepeatShare = 0.6;
constexpr std::size_t kMinPatternHits = 8;
// Hits on the beat's thirds rather than its quarters make a compound (triplet) feel.
constexpr double kPhaseTolerance = 0.07;  // beats
constexpr std::size_t kMinTriplets = 4;

struct Pattern {
  std::vector<double> kicks;   // in beats
  std::vector<double> snares;
};

// The least share, over the kick and the snare, of a piece's hits that recur `lag` beats later;
// only hits early enough to have a successor in the take count, and a piece with too few of them
// has no say. 0 when neither piece has.
double repeat_share(const Pattern& p, double lag) {
  constexpr std::size_t kMinTested = 3;
  double least = 2.0;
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
    if (tested >= kMinTested) least = std::min(least, static_cast<double>(found) / static_cast<double>(tested));
  }
  return least > 1.0 ? 0.0 : least;
}

// The shortest lag of 2, 3, 4 or 6 beats after which the pattern repeats; 0 when none does.
int pattern_period(const Pattern& p) {
  for (int lag : {2, 3, 4, 6}) {
    if (repeat_share(p, lag) >= kRepeatShare) return lag;
  }
  return 0;
}

bool triplet_feel(std::span<const score_core::DrumScoreEvent> events, double beat_ms) {
  std::size_t thirds = 0;
  std::size_t quarters = 0;
  double last = -1e9;
  for (const auto& e : events) {
    const double t = static_cast<double>(e.timestamp_ms);
    if (t - last <= 30.0) continue;  // one onset of a chord
    last = t;
    const double beats = t / beat_ms;
    const double phase = beats - std::floor(beats);
    const auto near = [&](double f) { return std::fabs(phase - f) <= kPhaseTolerance; };
    thirds += near(1.0 / 3.0) || near(2.0 / 3.0);
    quarters += near(0.25) || near(0.5) || near(0.75);
  }
  return thirds >= kMinTriplets && thirds > 2 * quarters;
}

}  // namespace

InferredMeter infer_meter(std::span<const score_core::DrumScoreEvent> events, float bpm) {
  InferredMeter out{4, 4, bpm};
  if (!(bpm > 0.0f) || !std::isfinite(bpm)) return out;
  const double beat_ms = 60000.0 / static_cast<double>(bpm);
  Pattern p;
  for (const auto& e : events) {
    const double beats = static_cast<double>(e.timestamp_ms) / beat_ms;
    if (e.piece == DrumKitPiece::Kick) p.kicks.push_back(beats);
    if (e.piece == DrumKitPiece::Snare && e.articulation != score_core::DrumArticulation::Ghost) p.snares.push_back(beats);
  }
  if (p.kicks.size() + p.snares.size() < kMinPatternHits) return out;
  std::sort(p.kicks.begin(), p.kicks.end());
  std::sort(p.snares.begin(), p.snares.end());
  const int period = pattern_period(p);
  const bool triplets = triplet_feel(events, beat_ms);
  const bool duple_fails = repeat_share(p, 2) < kNoRepeatShare && repeat_share(p, 4) < kNoRepeatShare;
  if (period == 3 && duple_fails && !triplets) {
    out = {3, 4, bpm};  // a waltz: the pattern comes round every three beats
  } else if (period == 6 && duple_fails && !triplets && bpm >= 120.0f) {
    out = {3, 4, bpm / 2.0f};  // the same at twice the speed: its beat is every other hit-level beat
  } else if (period == 2 && triplets) {
    // Two beats of three eighths make a bar: 6/8, whose tempo counts quarters (two eighths).
    out = {6, 8, bpm * 1.5f};
  }
  return out;
}

}  // namespace onset_core
