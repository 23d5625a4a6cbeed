/*
 * Turns two channels into a short-time Fourier transform, with frames spread over TBB tasks. Each
 * frame is windowed, transformed and written to four consecutive planes: left real, left
 * imaginary, right real, right imaginary. A plane is stored bin by bin, so a task writes only the
 * columns of its own frames and needs no lock.
 */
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
  // Frame f is centred on sample f * hop: 10 samples with hop 4 give 3 frames, and empty input
  // still gives one.
  spec.frames = length / hop + 1;
  const std::size_t bins = spec.bins;
  const std::size_t frames = spec.frames;
  spec.planes.assign(4 * bins * frames, 0.0f);
  if (bins == 0) return spec;
  const auto setup = fft_setup_for(n);
  const std::size_t pad = n / 2;
  float* planes = spec.planes.data();

  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, frames, 8), [&](const tbb::blocked_range<std::size_t>& range) {
    // Each task needs its own buffers, as the shared plan is executed on them concurrently.
    FftBuffer<float> real(n);
    FftBuffer<fftwf_complex> half(n / 2 + 1);
    const std::span<const float> channels[2] = {left, right};
    for (std::size_t f = range.begin(); f != range.end(); ++f) {
      for (std::size_t c = 0; c < 2; ++c) {
        // Reads the zero-padded signal in place: sample f*hop + i of the padded copy.
        const std::size_t first = f * hop;
        for (std::size_t i = 0; i < n; ++i) {
          const std::size_t at = first + i;
          // The at >= pad test must come first, since the unsigned subtraction would wrap. With n
          // = 8, frame 0 reads zeros for i below 4, then sample 0.
          const float sample = at >= pad && at - pad < length ? channels[c][at - pad] : 0.0f;
          real.get()[i] = sample * setup->window[i];
        }
        fftwf_execute_dft_r2c(setup->forward, real.get(), half.get());
        float* re = planes + (2 * c) * bins * frames;
        float* im = planes + (2 * c + 1) * bins * frames;
        // The transform yields n / 2 + 1 bins; the last one is dropped.
        for (std::size_t b = 0; b < bins; ++b) {
          re[b * frames + f] = half.get()[b][0];
          im[b * frames + f] = half.get()[b][1];
        }
      }
    }
  });
  return spec;
}

}  // namespace sunder_core
