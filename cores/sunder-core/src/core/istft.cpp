/*
 * Turns spectra back into stereo signals by windowed overlap-add, undoing the centre padding of
 * the forward transform. Each source's block of four planes goes through an inverse FFT per frame,
 * and the frames are then summed and divided by the summed squared window. Sources, blocks of
 * frames and ranges of output samples all run in parallel, each task writing only its own part of
 * the result.
 */
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>

#include "fft_buffer.hpp"
#include "sunder_core/dsp.hpp"

namespace sunder_core {
namespace {

// Windowed, 1/n-scaled time signal of every frame of one plane pair, frame-major.
std::vector<float> synthesize_frames(const FftSetup& setup, const float* re, const float* im, std::size_t bins,
                                     std::size_t frames) {
  const std::size_t n = setup.n;
  const std::size_t half_size = n / 2 + 1;
  // Bins past the Nyquist bin have no place in a real signal's half spectrum.
  const std::size_t used_bins = std::min(bins, half_size);
  std::vector<float> out(frames * n);
  // FFTW's transforms are unnormalised: forward then inverse multiplies a signal by n.
  const float scale = 1.0f / static_cast<float>(n);
  // Blocks of frames gather their bins as runs of adjacent floats from the frame-fastest planes.
  constexpr std::size_t kBlock = 16;
  // Each spectrum starts on a 64-byte boundary: FFTW's new-array calls need the planner's alignment.
  const std::size_t stride = (n / 2 + 1 + 7) / 8 * 8;
  // Rounded up, so the last block may be short: 40 frames make blocks of 16, 16 and 8.
  const std::size_t blocks = (frames + kBlock - 1) / kBlock;
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, blocks), [&](const tbb::blocked_range<std::size_t>& range) {
    // Scratch belongs to the task, so threads can share the plan without sharing buffers.
    FftBuffer<fftwf_complex> half(stride * kBlock);
    FftBuffer<float> real(n);
    for (std::size_t block = range.begin(); block != range.end(); ++block) {
      const std::size_t f0 = block * kBlock;
      const std::size_t count = std::min(kBlock, frames - f0);
      for (std::size_t b = 0; b < half_size; ++b) {
        for (std::size_t k = 0; k < count; ++k) {
          // Missing bins become zero. With n = 8 the forward transform keeps 4 bins while FFTW
          // expects 5, so the Nyquist bin is filled in here.
          half.get()[k * stride + b][0] = b < used_bins ? re[b * frames + f0 + k] : 0.0f;
          half.get()[k * stride + b][1] = b < used_bins ? im[b * frames + f0 + k] : 0.0f;
        }
      }
      for (std::size_t k = 0; k < count; ++k) {
        fftwf_complex* spectrum = half.get() + k * stride;
        // A real signal has no imaginary part at DC or, for even n, at Nyquist, but a model's
        // output may hold one there.
        spectrum[0][1] = 0.0f;
        if (n % 2 == 0) spectrum[n / 2][1] = 0.0f;
        // This transform may overwrite its input, so a spectrum cannot be reused after it; the
        // next block gathers its own.
        fftwf_execute_dft_c2r(setup.inverse, spectrum, real.get());
        float* dst = out.data() + (f0 + k) * n;
        for (std::size_t i = 0; i < n; ++i) dst[i] = real.get()[i] * setup.window[i] * scale;
      }
    }
  });
  return out;
}

}  // namespace

StereoSignal istft_source(std::span<const float> planes, std::size_t bins, std::size_t frames, std::size_t n,
                          std::size_t hop, std::size_t length) {
  StereoSignal result;
  // Positions below count in the padded signal, where output sample t sits at t + n / 2.
  const std::size_t start = n / 2;
  const std::size_t padded = length + 2 * start;
  const std::size_t end = std::min(padded, length + start);
  // Unusable sizes or too few values give silence of the requested length instead of an error.
  if (n == 0 || hop == 0 || frames == 0 || start >= end || planes.size() < 4 * bins * frames) {
    result.left.assign(length, 0.0f);
    result.right.assign(length, 0.0f);
    return result;
  }
  const auto setup = fft_setup_for(n);
  const std::size_t plane = bins * frames;
  const std::vector<float> left_frames =
      synthesize_frames(*setup, planes.data(), planes.data() + plane, bins, frames);
  const std::vector<float> right_frames =
      synthesize_frames(*setup, planes.data() + 2 * plane, planes.data() + 3 * plane, bins, frames);

  result.left.assign(end - start, 0.0f);
  result.right.assign(end - start, 0.0f);
  // Each output sample sums its frames in ascending order, so blocks can run in parallel
  // and still give the sequential overlap-add's exact values.
  tbb::parallel_for(tbb::blocked_range<std::size_t>(start, end, 4096), [&](const tbb::blocked_range<std::size_t>& range) {
    const std::size_t lo = range.begin();
    const std::size_t hi = range.end();
    // A frame f covers f * hop up to f * hop + n. With n = 8, hop = 2 and a range of 20 to 24,
    // this gives frames 6 to 11. Frame 6 ends at 20 and adds nothing, because its inner loop is
    // empty.
    const std::size_t first_frame = lo >= n ? (lo - n) / hop : 0;
    const std::size_t last_frame = std::min(frames - 1, (hi - 1) / hop);
    std::vector<float> acc_l(hi - lo, 0.0f), acc_r(hi - lo, 0.0f), wsum(hi - lo, 0.0f);
    for (std::size_t f = first_frame; f <= last_frame; ++f) {
      const std::size_t frame_start = f * hop;
      const std::size_t from = std::max(lo, frame_start);
      const std::size_t to = std::min(hi, frame_start + n);
      for (std::size_t o = from; o < to; ++o) {
        const std::size_t i = o - frame_start;
        const float w = setup->window[i];
        acc_l[o - lo] += left_frames[f * n + i];
        acc_r[o - lo] += right_frames[f * n + i];
        // The window was applied once before the forward transform and once after the inverse,
        // hence its square.
        wsum[o - lo] += w * w;
      }
    }
    for (std::size_t o = lo; o < hi; ++o) {
      float l = acc_l[o - lo], r = acc_r[o - lo];
      // Where the windows sum to almost nothing, dividing would blow up rounding noise, so the sum
      // is left as it is.
      if (wsum[o - lo] > 1e-10f) {
        l /= wsum[o - lo];
        r /= wsum[o - lo];
      }
      result.left[o - start] = l;
      result.right[o - start] = r;
    }
  });
  return result;
}

std::vector<std::span<const float>> split_source_spectra(std::span<const float> values, std::size_t sources,
                                                         std::size_t bins, std::size_t frames) {
  const std::size_t block = 4 * bins * frames;
  std::vector<std::span<const float>> blocks;
  // A source whose block is incomplete is left out, so fewer spans than `sources` may come back.
  // With 2 bins and 3 frames a block is 24 values, and 40 values yield one span.
  for (std::size_t s = 0; s < sources && (s + 1) * block <= values.size(); ++s)
    blocks.push_back(values.subspan(s * block, block));
  return blocks;
}

std::vector<StereoSignal> istft_sources(std::span<const float> values, std::size_t sources, std::size_t bins,
                                        std::size_t frames, std::size_t n, std::size_t hop, std::size_t length) {
  const auto blocks = split_source_spectra(values, sources, bins, frames);
  std::vector<StereoSignal> results(blocks.size());
  tbb::parallel_for(std::size_t{0}, blocks.size(), [&](std::size_t s) {
    results[s] = istft_source(blocks[s], bins, frames, n, hop, length);
  });
  return results;
}

}  // namespace sunder_core
