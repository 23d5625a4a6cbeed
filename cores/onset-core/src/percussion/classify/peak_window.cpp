/*
 * Condenses the frames from one before the onset to three after it into a single record, since
 * bands peak at slightly different frames. Levels take their maximum and rises their sum. Needs a
 * non-empty recording and w inside it.
 */
#include <algorithm>
#include <cmath>

#include "onset_core/classify.hpp"

namespace onset_core {

FrameFeatures build_peak_window(Records records, std::size_t w) {
  const std::size_t n = records.size();
  const std::size_t first = w == 0 ? 0 : w - 1;
  const std::size_t last = std::min(w + 3, n - 1);
  FrameFeatures p = records[w];
  // The copy already holds the onset frame's rises; without this reset the loop would count them
  // twice.
  for (std::size_t i = field::dE0; i <= field::dR6; ++i) p[i] = 0.0f;
  float min_air = 1.0f;
  float best_rms = records[w][field::rms];
  const auto low_sum = [](const FrameFeatures& r) { return r[field::E0] + r[field::E1] + r[field::E2]; };
  float best_low = low_sum(records[w]);
  for (std::size_t k = first; k <= last; ++k) {
    const FrameFeatures& r = records[k];
    for (std::size_t i = field::E0; i <= field::R6; ++i) p[i] = std::fmax(p[i], r[i]);
    for (std::size_t i : {field::rms, field::snap_flatness, field::low_peakiness}) p[i] = std::fmax(p[i], r[i]);
    for (std::size_t i = field::dE0; i <= field::dR6; ++i) p[i] += r[i];
    // Zero readings are skipped; if none lies between 0 and 1, the result is 1.
    if (r[field::air_flatness] > 0.0f && r[field::air_flatness] < min_air) min_air = r[field::air_flatness];
    if (r[field::rms] > best_rms) {
      best_rms = r[field::rms];
      // Frequencies are taken whole from the strongest frame, as a maximum would mix frames.
      p[field::centroid_hz] = r[field::centroid_hz];
    }
    if (low_sum(r) > best_low) {
      best_low = low_sum(r);
      p[field::low_peak_hz] = r[field::low_peak_hz];
    }
  }
  p[field::air_flatness] = min_air;
  return p;
}

}  // namespace onset_core
