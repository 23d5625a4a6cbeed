#include <cmath>

#include "onset_core/drum_hits.hpp"

namespace onset_core {

namespace {

// Places in the beat, each with the division it belongs to.
enum class Division : std::uint8_t { Beat, Straight, Third, Sixth };
struct Place {
  double at;
  Division division;
};
constexpr Place kPlaces[] = {{0.0, Division::Beat},         {1.0 / 6.0, Division::Sixth}, {0.25, Division::Straight},
                             {1.0 / 3.0, Division::Third},  {0.5, Division::Straight},    {2.0 / 3.0, Division::Third},
                             {0.75, Division::Straight},    {5.0 / 6.0, Division::Sixth}, {1.0, Division::Beat}};
// Hits of one stroke (the limbs together) are one onset.
constexpr double kChordMs = 30.0;
// A feel is a habit of the whole take: a few thirds are a fill, not a shuffle.
constexpr std::size_t kMinThirds = 4;

}  // namespace

BeatFeel read_beat_feel(std::span<const score_core::DrumScoreEvent> events, double beat_ms, double bar_one_ms) {
  if (!(beat_ms > 0.0) || !std::isfinite(beat_ms)) return BeatFeel::Straight;
  std::size_t straight = 0;
  std::size_t thirds = 0;
  std::size_t sixths = 0;
  double stroke = -1e300;
  for (const auto& e : events) {
    const double t = static_cast<double>(e.timestamp_ms);
    if (t - stroke <= kChordMs) continue;
    stroke = t;
    const double beats = (t - bar_one_ms) / beat_ms;
    const double within = beats - std::floor(beats);
    const Place* nearest = &kPlaces[0];
    for (const Place& p : kPlaces) {
      if (std::fabs(within - p.at) < std::fabs(within - nearest->at)) nearest = &p;
    }
    straight += nearest->division == Division::Straight;
    thirds += nearest->division == Division::Third;
    sixths += nearest->division == Division::Sixth;
  }
  // Played timing moves single hits across, not the majority: thirds must clearly outnumber
  // the hits between beats on halves and quarters.
  if (thirds < kMinThirds || 2 * thirds <= 3 * straight) return BeatFeel::Straight;
  // Sixths only where they are a figure of their own: a straight sixteenth read early is no sixth.
  return 2 * sixths >= thirds && sixths >= kMinThirds ? BeatFeel::SixteenthTriplet : BeatFeel::Triplet;
}

}  // namespace onset_core
