#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>


#include "fft_buffer.hpp"
#include "sunder_core/dsp.hpp"

namespace sunder_core {

Spectrogram stft_stereo(std::span<const float> left, std::span<const float> right, std::size_t n, std::size_t hop) {
  Spectrogram spec;
  spec.bins = n / 2;
  const std::size_t length = std::min(left.size(), right.size());
  if (n == 0 || hop == 0) return spec;
  spec.frames = length / hop + 1;
  const std::size_t bins = spec.bins;
  const std::size_t frames = spec.frames;
  spec.planes.assign(4 * bins * frames, 0.0f);
  if (bins == 0) return spec;
  const auto setup = fft_setup_for(n);
  const std::size_t pad = n / 2;
  float* planes = spec.planes.data();

  // Frames go in blocks so that each block's spectra reach the frame-fastest planes as runs of
  // adjacent floats instead of one scattered write per bin.
  constexpr std::size_t kBlock = 16;
  // Each spectrum starts on a 64-byte boundary: FFTW's new-array calls need the planner's alignment.
  const std::size_t stride = (n / 2 + 1 + 7) / 8 * 8;
  const std::size_t blocks = (frames + kBlock - 1) / kBlock;
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, blocks), [&](const tbb::blocked_range<std::size_t>& range) {
    FftBuffer<float> real(n);
    FftBuffer<fftwf_complex> half(stride * kBlock);
    const std::span<const float> channels[2] = {left, right};
    for (std::size_t block = range.begin(); block != range.end(); ++block) {
      const std::size_t f0 = block * kBlock;
      const std::size_t count = std::min(kBlock, frames - f0);
      for (std::size_t c = 0; c < 2; ++c) {
        for (std::size_t k = 0; k < count; ++k) {
          // Sample f*hop + i of the zero-padded signal, read in place.
          const std::size_t first = (f0 + k) * hop;
          float* dst = real.get();
          if (first >= pad && first - pad + n <= length) {
            const float* src = channels[c].data() + (first - pad);
            for (std::size_t i = 0; i < n; ++i) dst[i] = src[i] * setup->window[i];
          } else {
            for (std::size_t i = 0; i < n; ++i) {
              const std::size_t at = first + i;
              const float sample = at >= pad && at - pad < length ? channels[c][at - pad] : 0.0f;
              dst[i] = sample * setup->window[i];
            }
          }
          fftwf_execute_dft_r2c(setup->forward, real.get(), half.get() + k * stride);
        }
        float* re = planes + (2 * c) * bins * frames;
        float* im = planes + (2 * c + 1) * bins * frames;
        for (std::size_t b = 0; b < bins; ++b) {
          for (std::size_t k = 0; k < count; ++k) {
            re[b * frames + f0 + k] = half.get()[k * stride + b][0];
            im[b * frames + f0 + k] = half.get()[k * stride + b][1];
          }
        }
      }
    }
  });
  return spec;
}

}  // namespace sunder_core
