#pragma once
// Windowed-sinc converter: 256 taps, cutoff 0.95 of the lower Nyquist, a 256x table with linear
// interpolation between its points, Blackman-Harris squared window. The kernel is centred on each
// output instant, so the converter adds no delay; input before the first frame counts as silence.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base_core/expected.hpp"

namespace resample_core::detail {

inline constexpr std::size_t kSincTaps = 256;
inline constexpr std::size_t kOversampling = 256;
inline constexpr double kCutoff = 0.95;
inline constexpr double kMaxRelativeRatio = 2.0;

// The table: kOversampling + 1 rows of kSincTaps; row p holds the kernel for a fractional
// position of p / kOversampling, tap n weighting input frame floor(t) - 127 + n.
struct SincTable {
  std::vector<float> rows;
  double cutoff = 0.0;
  const float* row(std::size_t p) const { return rows.data() + p * kSincTaps; }
};
SincTable make_sinc_table(double cutoff);

class SincResampler {
 public:
  // Fails with a display text for rates or chunk sizes the converter cannot take.
  static base_core::expected<SincResampler, std::string> create(std::uint32_t input_rate, std::uint32_t output_rate,
                                                                std::size_t chunk_frames, std::size_t channels);

  double ratio() const { return ratio_; }
  std::size_t chunk_frames() const { return chunk_; }
  // Largest output of one call, trunc(chunk x ratio x 2 + 10), and the output of a full call.
  std::size_t output_frames_max() const;
  std::size_t output_frames_next() const;

  // Takes one full chunk per channel; writes the output frames the input now fully covers,
  // at most output_frames_max(), into `out` (one array per channel) and returns how many.
  base_core::expected<std::size_t, std::string> process_into(std::span<const float* const> in,
                                                             std::span<float* const> out);
  // The same writing frame i of channel c at out[c][i * out_stride], at most out_capacity frames.
  base_core::expected<std::size_t, std::string> process_into(std::span<const float* const> in,
                                                             std::span<float* const> out, std::size_t out_stride,
                                                             std::size_t out_capacity);

  // For a chunk written in place: zeroed room for one chunk of channel c, valid until processing.
  base_core::expected<void, std::string> open_chunk();
  float* chunk_input(std::size_t channel);
  // Processes the chunk opened last, writing as process_into does.
  base_core::expected<std::size_t, std::string> process_open_chunk(std::span<float* const> out,
                                                                   std::size_t out_stride, std::size_t out_capacity);

 private:
  SincResampler() = default;
  void compute_kernel(std::uint64_t phase_numerator, float* kernel) const;

  std::uint64_t in_rate_ = 0;   // per period: output frame j sits at input time j * in_rate_ / out_rate_
  std::uint64_t out_rate_ = 0;  // (both reduced by their greatest common divisor)
  double ratio_ = 1.0;
  std::size_t chunk_ = 0;
  std::size_t channels_ = 0;
  std::shared_ptr<const SincTable> table_;
  std::vector<float> phase_kernels_;  // one kernel per output phase when the period is short
  std::vector<std::vector<float>> history_;  // per channel: input from frame history_start_ on
  std::int64_t history_start_ = 0;
  std::int64_t received_ = 0;      // input frames taken so far
  std::uint64_t next_output_ = 0;  // index of the next output frame
};

}  // namespace resample_core::detail
