#pragma once
// The frame spectrogram's 80 triangular bands on a log-frequency axis, laid on the bins of one rate.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace onset_core {

float log_band_centre_hz(std::size_t band);

class LogBands {
public:
  // Filters for a window of `window` samples at `rate`: bins 0 .. window / 2.
  LogBands(std::uint32_t rate, std::size_t window);
  // bands[b] = sum of magnitude[j] * weight(b, j); magnitude holds window / 2 + 1 bins.
  void apply(const float* magnitude, float* bands) const;

private:
  struct Filter {
    std::size_t first_bin = 0;
    std::size_t offset = 0;  // into weights_
    std::size_t count = 0;
  };
  std::vector<Filter> filters_;
  std::vector<float> weights_;
};

}  // namespace onset_core
