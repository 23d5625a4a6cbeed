#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "onset_core/drum_hits.hpp"
#include "onset_core/tempo_range.hpp"
#include "percussion/cancel_poll.hpp"

namespace onset_core {

namespace {

using score_core::DrumKitPiece;

// Every interval that fits a beat also fits half of it, so the interval score alone favours the
// faster metrical level (a 70 BPM ballad reads 140). The accented snares settle it: a backbeat
// falls every two beats, a half-time snare every four. Candidates whose beat makes the gaps between
// accented snares two beats long are weighted up most, four beats less.
constexpr float kAccentedSnareShare = 0.75f;  // of the 90th-percentile snare velocity; ghosts stay out
constexpr std::size_t kMinSnareGaps = 3;
constexpr double kSnareGapTolerance = 0.08;  // relative to the gap
constexpr double kTwoBeatSnareWeight = 2.0;
constexpr double kFourBeatSnareWeight = 0.75;
// A straight groove's kicks and snares are a quarter to a third of its hits or more, a jazz ride
// groove's a sixth.
constexpr double kSparseBody = 0.2;

std::vector<double> accented_snare_gaps(std::span<const score_core::DrumScoreEvent> events) {
  std::vector<std::uint8_t> velocities;
  for (const auto& e : events) {
    if (e.piece == DrumKitPiece::Snare) velocities.push_back(e.velocity);
  }
  if (velocities.empty()) return {};
  const std::size_t top = std::min(velocities.size() - 1, 9 * velocities.size() / 10);
  std::nth_element(velocities.begin(), velocities.begin() + static_cast<std::ptrdiff_t>(top), velocities.end());
  const float accent = kAccentedSnareShare * static_cast<float>(velocities[top]);
  std::vector<double> times;
  for (const auto& e : events) {
    if (e.piece == DrumKitPiece::Snare && static_cast<float>(e.velocity) >= accent) {
      times.push_back(static_cast<double>(e.timestamp_ms));
    }
  }
  std::sort(times.begin(), times.end());
  std::vector<double> gaps;
  for (std::size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
  if (gaps.size() < kMinSnareGaps) gaps.clear();
  return gaps;
}

double share_of_gaps(const std::vector<double>& gaps, double beats) {
  if (gaps.empty()) return 0.0;
  std::size_t fit = 0;
  for (double g : gaps) fit += std::fabs(g - beats) < kSnareGapTolerance * beats;
  return static_cast<double>(fit) / static_cast<double>(gaps.size());
}

}  // namespace

IntervalTempo score_hit_intervals(std::span<const score_core::DrumScoreEvent> events,
                                  const base_core::CancelToken* cancel) {
  std::vector<double> times;
  for (const auto& e : events) {
    // Ghost strokes fill the gaps between beats: they would make every half beat an interval.
    if (e.piece == DrumKitPiece::Kick ||
        (e.piece == DrumKitPiece::Snare && e.articulation != score_core::DrumArticulation::Ghost)) {
      times.push_back(static_cast<double>(e.timestamp_ms));
    }
  }
  // Kicks and snares too sparse to show the beat (a jazz ride groove's few kicks and comping
  // snares: 12 strokes beside 61 cymbal strokes read 71.5 BPM for 190) leave it to every stroke.
  if (times.size() < 4 || static_cast<double>(times.size()) < kSparseBody * static_cast<double>(events.size())) {
    times.clear();
    for (const auto& e : events) times.push_back(static_cast<double>(e.timestamp_ms));
  }
  std::sort(times.begin(), times.end());
  std::vector<double> kept;
  for (double t : times) {
    if (kept.empty() || std::fabs(t - kept.back()) > 30.0) kept.push_back(t);
  }
  if (kept.size() < 4) return {};
  const std::vector<double> snare_gaps = accented_snare_gaps(events);

  IntervalTempo best;
  double best_weighted = 0.0;
  double best_total = 0.0;
  // Half-BPM steps over the analysis's tempo range.
  const int slowest = static_cast<int>(std::lround(2.0f * kTempoRange.min_bpm));
  const int fastest = static_cast<int>(std::lround(2.0f * kTempoRange.max_bpm));
  for (int i = slowest; i <= fastest; ++i) {
    if (is_cancelled(cancel)) break;
    const double bpm = i * 0.5;
    const double beat = 60000.0 / bpm;
    double score = 0.0;
    for (std::size_t j = 0; j < kept.size(); ++j) {
      for (std::size_t k = j + 1; k <= std::min(j + 4, kept.size() - 1); ++k) {
        const double diff = kept[k] - kept[j];
        if (diff < 160.0 || diff > 2600.0) continue;
        const double ratio = diff / beat;
        const double e = std::round(ratio);
        if (e < 1.0 || e > 4.0) continue;
        const double dev = std::fabs(ratio - e);
        if (dev >= 0.08) continue;
        const double weight = e <= 2.0 ? 1.0 : 0.55;
        score += std::exp(dev * dev / -0.0012) * weight;
      }
    }
    const double preference = (bpm - 115.0) / 45.0;
    const double total = (std::exp(-preference * preference) * 0.08 + 1.0) * score;
    const double two_beats = share_of_gaps(snare_gaps, 2.0 * beat);
    const double four_beats = share_of_gaps(snare_gaps, 4.0 * beat);
    const double weighted = total * (1.0 + kTwoBeatSnareWeight * two_beats + kFourBeatSnareWeight * four_beats);
    if (weighted > best_weighted) {
      best_weighted = weighted;
      best_total = total;
      best.bpm = static_cast<float>(bpm);
      best.snare_backbeat = two_beats + four_beats > 0.0;
    }
  }
  // Trust rests on how well the intervals fit, not on the snares' weighting.
  best.confident = best_total >= 2.2;
  return best;
}

namespace {

// Where in a beat a hit may fall: straight sixteenths and eighth-note triplets.
constexpr double kBeatFractions[] = {0.0, 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75, 1.0};
// A hit further than this from every such place (in beats) is left out of the fit.
constexpr double kFitTolerance = 0.08;
// The fit only fine-tunes the tempo: it may move it this far (relative) and no further.
constexpr double kMaxRefinement = 0.03;
// The fitted beat must put this share of the hits on their places.
constexpr double kMinFitShare = 0.8;

double nearest_fraction(double beats) {
  const double whole = std::floor(beats);
  const double part = beats - whole;
  double best = 0.0;
  for (double f : kBeatFractions) {
    if (std::fabs(part - f) < std::fabs(part - best)) best = f;
  }
  return whole + best;
}

}  // namespace

float refine_tempo(std::span<const score_core::DrumScoreEvent> events, float bpm) {
  if (!(bpm > 0.0f) || !std::isfinite(bpm)) return bpm;
  std::vector<double> times;
  times.reserve(events.size());
  for (const auto& e : events) times.push_back(static_cast<double>(e.timestamp_ms));
  std::sort(times.begin(), times.end());
  std::vector<double> kept;
  for (double t : times) {
    if (kept.empty() || t - kept.back() > 30.0) kept.push_back(t);
  }
  if (kept.size() < 8) return bpm;
  // The line t = origin + position x beat through the hits: each hit takes the place in the beat
  // the current line puts it nearest to, and the line is fitted again as the hits come in, so the
  // positions stay right far from the start even when the first guess is a little off.
  const double guess = 60000.0 / static_cast<double>(bpm);
  double beat = guess;
  const double origin0 = kept.front();
  double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
  double origin = origin0;
  for (int pass = 0; pass < 2; ++pass) {
    n = sx = sy = sxx = sxy = 0.0;
    for (double t : kept) {
      const double beats = (t - origin) / beat;
      const double place = nearest_fraction(beats);
      if (std::fabs(beats - place) > kFitTolerance) continue;
      n += 1.0;
      sx += place;
      sy += t;
      sxx += place * place;
      sxy += place * t;
      const double spread = n * sxx - sx * sx;
      if (n >= 8.0 && spread > 0.0 && place >= 4.0) {
        const double slope = (n * sxy - sx * sy) / spread;
        if (std::fabs(slope / guess - 1.0) <= kMaxRefinement) {
          beat = slope;
          origin = (sy - slope * sx) / n;
        }
      }
    }
  }
  const double spread = n * sxx - sx * sx;
  if (n < 8.0 || !(spread > 0.0)) return bpm;
  const double slope = (n * sxy - sx * sy) / spread;
  if (!(slope > 0.0) || std::fabs(slope / guess - 1.0) > kMaxRefinement) return bpm;
  // A guess too far off puts hits on wrong places and the line through them fits few: then the
  // guess stands.
  const double line_origin = (sy - slope * sx) / n;
  std::size_t fitting = 0;
  for (double t : kept) {
    const double beats = (t - line_origin) / slope;
    fitting += std::fabs(beats - nearest_fraction(beats)) <= kFitTolerance;
  }
  if (static_cast<double>(fitting) < kMinFitShare * static_cast<double>(kept.size())) return bpm;
  return static_cast<float>(60000.0 / slope);
}

std::pair<float, bool> score_onset_intervals(std::span<const score_core::DrumScoreEvent> events) {
  const IntervalTempo t = score_hit_intervals(events);
  return {t.bpm, t.confident};
}

}  // namespace onset_core
