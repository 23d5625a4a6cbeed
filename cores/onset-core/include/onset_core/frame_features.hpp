#pragma once
// The 30-value feature record of one analysis frame and the frame loop state that fills it.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base_core/cancel_token.hpp"
#include "onset_core/spectrum.hpp"

namespace onset_core {

// Field positions; the order is fixed because pickers and the classifier address fields by range.
namespace field {
inline constexpr std::size_t E0 = 0, E1 = 1, E2 = 2, E3 = 3, E4 = 4, E5 = 5, E6 = 6;
inline constexpr std::size_t R2 = 7, R4 = 8, R5 = 9, R6 = 10;
inline constexpr std::size_t dE0 = 11, dE1 = 12, dE2 = 13, dE4 = 14, dE5 = 15, dE6 = 16;
inline constexpr std::size_t dR2 = 17, dR4 = 18, dR5 = 19, dR6 = 20;
inline constexpr std::size_t low_flux = 21, mid_flux = 22, high_flux = 23;
inline constexpr std::size_t rms = 24, centroid_hz = 25, snap_flatness = 26, air_flatness = 27;
inline constexpr std::size_t low_peak_hz = 28, low_peakiness = 29;
inline constexpr std::size_t count = 30;
}  // namespace field

struct FrameFeatures {
  std::array<float, field::count> v{};
  float operator[](std::size_t i) const { return v[i]; }
  float& operator[](std::size_t i) { return v[i]; }
};

// Computes records frame after frame, carrying the previous frame's spectrum and band values.
class FrameFeatureExtractor {
public:
  explicit FrameFeatureExtractor(std::uint32_t sample_rate);
  ~FrameFeatureExtractor();
  FrameFeatureExtractor(const FrameFeatureExtractor&) = delete;
  FrameFeatureExtractor& operator=(const FrameFeatureExtractor&) = delete;

  // The record of the next frame (1024 samples) in stream order.
  FrameFeatures next(std::span<const float, kFrameSize> frame);
  // The magnitudes of the frame last given to next().
  Magnitudes magnitudes() const;

private:
  struct State;
  std::unique_ptr<State> state_;
};

// One record per hop of 256 samples over a mono signal; empty below one frame. With a token,
// polled every 256 frames (about 1.5 s of audio), cancellation gives nothing.
std::optional<std::vector<FrameFeatures>> compute_frame_records(std::span<const float> mono, std::uint32_t sample_rate,
                                                                const base_core::CancelToken* cancel = nullptr);

}  // namespace onset_core
