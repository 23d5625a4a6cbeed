/*
 * Turns one frame of samples into magnitudes: it subtracts the mean, applies the window, pads with
 * zeros to kFftSize and runs an in-place radix-2 FFT. The caller's re and im are scratch space
 * whose old contents do not matter.
 */
#include <cmath>
#include <utility>

#include "onset_core/spectrum.hpp"

namespace onset_core {

void compute_drum_spectrum(const SpectrumTables& tables, std::span<const float, kFrameSize> frame,
                           std::span<float, kFftSize> re, std::span<float, kFftSize> im,
                           std::span<float, kBinCount> magnitudes) {
  float sum = 0.0f;
  for (float x : frame) sum += x;
  const float mean = sum * 0x1p-10f;
  for (std::size_t j = 0; j < kFrameSize; ++j) {
    re[j] = (frame[j] - mean) * tables.hann[j];
    im[j] = 0.0f;
  }
  for (std::size_t j = kFrameSize; j < kFftSize; ++j) {
    re[j] = 0.0f;
    im[j] = 0.0f;
  }
  for (std::size_t j = 0; j < kFftSize; ++j) {
    const std::size_t r = tables.bit_reversal[j];
    // Bit reversal is its own inverse, so each pair comes up twice; swapping only when j < r stops
    // the second visit from undoing the first.
    if (j < r) {
      std::swap(re[j], re[r]);
      std::swap(im[j], im[r]);
    }
  }
  for (std::size_t d = 2; d <= kFftSize; d <<= 1) {
    const std::size_t half = d / 2;
    const std::size_t stride = kFftSize / d;
    for (std::size_t block = 0; block < kFftSize; block += d) {
      for (std::size_t k = 0; k < half; ++k) {
        const float c = tables.cos[k * stride];
        const float s = tables.sin[k * stride];
        const std::size_t up = block + k;
        const std::size_t low = up + half;
        // Multiplies the lower element by cos - i sin, the forward transform's factor. Both parts
        // are needed before re[low] and im[low] are overwritten.
        const float t_re = c * re[low] + s * im[low];
        const float t_im = c * im[low] - s * re[low];
        re[low] = re[up] - t_re;
        im[low] = im[up] - t_im;
        re[up] += t_re;
        im[up] += t_im;
      }
    }
  }
  for (std::size_t k = 0; k < kBinCount; ++k) {
    magnitudes[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]) / 512.0f;
  }
}

}  // namespace onset_core
