#pragma once
// One-to-one matching of detected onset times against true ones within a window.
#include <vector>

struct OnsetScore {
  int true_count = 0;
  int detected_count = 0;
  int matched = 0;
  double abs_error_sum_ms = 0.0;
  void add(const OnsetScore& o) {
    true_count += o.true_count;
    detected_count += o.detected_count;
    matched += o.matched;
    abs_error_sum_ms += o.abs_error_sum_ms;
  }
  double precision() const { return detected_count ? static_cast<double>(matched) / detected_count : 0.0; }
  double recall() const { return true_count ? static_cast<double>(matched) / true_count : 0.0; }
  double f() const {
    const double p = precision(), r = recall();
    return p + r > 0 ? 2 * p * r / (p + r) : 0.0;
  }
};

// Both lists ascending; each time matches at most once, nearest first.
OnsetScore score_onsets(const std::vector<double>& truth_ms, const std::vector<double>& detected_ms, double window_ms);
// Merges times closer than `within_ms` into one (the first).
std::vector<double> unique_times(std::vector<double> times, double within_ms);
