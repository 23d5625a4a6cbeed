#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "onset_core/drum_hits.hpp"

namespace onset_core {

std::pair<float, bool> score_onset_intervals(std::span<const score_core::DrumScoreEvent> events) {
  using score_core::DrumKitPiece;
  std::vector<double> times;
  for (const auto& e : events) {
    if (e.piece == DrumKitPiece::Kick || e.piece == DrumKitPiece::Snare) times.push_back(static_cast<double>(e.timestamp_ms));
  }
  if (times.size() < 4) {
    times.clear();
    for (const auto& e : events) times.push_back(static_cast<double>(e.timestamp_ms));
  }
  std::sort(times.begin(), times.end());
  std::vector<double> kept;
  for (double t : times) {
    if (kept.empty() || std::fabs(t - kept.back()) > 30.0) kept.push_back(t);
  }
  if (kept.size() < 4) return {120.0f, false};

  double best_total = 0.0;
  float best_bpm = 120.0f;
  for (int i = 130; i <= 370; ++i) {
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
    if (total > best_total) {
      best_total = total;
      best_bpm = static_cast<float>(bpm);
    }
  }
  return {best_bpm, best_total >= 2.2};
}

}  // namespace onset_core
