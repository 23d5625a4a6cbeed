#pragma once
// Short-time Fourier transforms of the four-stem engine: stereo analysis into four planes
// (left re, left im, right re, right im; bin-major, frame fastest) and windowed overlap-add synthesis.
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

struct fftwf_plan_s;

namespace sunder_core {

struct FftSetup {
  std::size_t n = 0;
  std::vector<float> window;  // symmetric Hann of n points (1.0 when n is 1)
  fftwf_plan_s* forward = nullptr;  // real to half spectrum, unnormalized
  fftwf_plan_s* inverse = nullptr;  // half spectrum to real, unnormalized
  ~FftSetup();
};

struct Spectrogram {
  std::vector<float> planes;  // 4 x bins x frames
  std::size_t bins = 0;
  std::size_t frames = 0;
};

struct StereoSignal {
  std::vector<float> left;
  std::vector<float> right;
};

// The shared plans and window of one FFT size, built once per process.
std::shared_ptr<const FftSetup> fft_setup_for(std::size_t n);

// Zero-pads both channels by n/2 at each end; bins = n/2, frames = length/hop + 1.
Spectrogram stft_stereo(std::span<const float> left, std::span<const float> right, std::size_t n, std::size_t hop);

// Inverts one source's 4 x bins x frames planes into `length` samples per channel.
StereoSignal istft_source(std::span<const float> planes, std::size_t bins, std::size_t frames, std::size_t n,
                          std::size_t hop, std::size_t length);

// Cuts S consecutive 4 x bins x frames blocks out of values (which must hold them all).
std::vector<std::span<const float>> split_source_spectra(std::span<const float> values, std::size_t sources,
                                                         std::size_t bins, std::size_t frames);

// istft_source of every block, in parallel, in source order.
std::vector<StereoSignal> istft_sources(std::span<const float> values, std::size_t sources, std::size_t bins,
                                        std::size_t frames, std::size_t n, std::size_t hop, std::size_t length);

}  // namespace sunder_core
