#pragma once
// Small helpers the benchmark programs share.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

namespace bench_common {

// Best wall time of `runs` runs of `work` in seconds; -1 when a run fails.
inline double best_seconds(int runs, const std::function<bool()>& work) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!work()) return -1.0;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

// Runs a shell command line; true when it exits 0.
inline bool shell(const std::string& line) { return std::system(line.c_str()) == 0; }

}  // namespace bench_common
