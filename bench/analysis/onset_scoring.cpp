/*
 * Scores detected onsets against true ones by listing every pair within the window and accepting
 * pairs from the smallest distance up, and separately thins out time lists. Both scoring inputs
 * must already be ascending.
 */
#include "onset_scoring.hpp"

#include <algorithm>
#include <cmath>

OnsetScore score_onsets(const std::vector<double>& truth, const std::vector<double>& detected, double window) {
  OnsetScore s;
  s.true_count = static_cast<int>(truth.size());
  s.detected_count = static_cast<int>(detected.size());
  // Candidate pairs by distance, taken greedily: close to the optimal matching for sparse onsets.
  struct Pair {
    double distance;
    std::size_t t, d;
  };
  std::vector<Pair> pairs;
  std::size_t start = 0;
  for (std::size_t t = 0; t < truth.size(); ++t) {
    while (start < detected.size() && detected[start] < truth[t] - window) ++start;
    // A detection can pair with several truths: with a window of 50, one at 120 joins truths at
    // 100 and 140. So the scan restarts at `start`, which can only move forward because truths
    // ascend.
    for (std::size_t d = start; d < detected.size() && detected[d] <= truth[t] + window; ++d) {
      pairs.push_back({std::fabs(detected[d] - truth[t]), t, d});
    }
  }
  std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.distance < b.distance; });
  std::vector<bool> t_used(truth.size()), d_used(detected.size());
  for (const Pair& p : pairs) {
    if (t_used[p.t] || d_used[p.d]) continue;
    t_used[p.t] = d_used[p.d] = true;
    ++s.matched;
    s.abs_error_sum_ms += p.distance;
  }
  return s;
}

std::vector<double> unique_times(std::vector<double> times, double within) {
  std::sort(times.begin(), times.end());
  std::vector<double> out;
  for (double t : times) {
    // The gap is measured from the last kept time, not the last seen one: with `within` 10, times
    // 0, 6, 12 give 0 and 12.
    if (out.empty() || t - out.back() >= within) out.push_back(t);
  }
  return out;
}
