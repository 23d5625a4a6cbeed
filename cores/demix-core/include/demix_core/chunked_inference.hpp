#pragma once
// Window-by-window inference with a weighted overlap-add of the selected model rows.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base_core/expected.hpp"
#include "demix_core/demix_error.hpp"
#include "demix_core/separation_session.hpp"
#include "demix_core/separation_types.hpp"
#include "pcm_core/audio_buffer.hpp"

namespace demix_core {

struct TargetRow {
  std::string name;
  std::uint64_t row = 0;
};

struct OverlapAccumulator {
  std::vector<std::vector<float>> stems;  // per target row: interleaved L/R per source frame
  std::vector<float> weight_sum;          // per source frame
  std::vector<float> window;
};

// All ones; for W >= 8 the first and last W/4 values ramp linearly from 0 to 1.
std::vector<float> chunk_window(std::uint64_t window_length);
// Zeroed accumulators for `rows` target rows over `frames` frames.
base_core::expected<OverlapAccumulator, DemixError> chunk_weights(std::size_t rows, std::uint64_t frames,
                                                                  std::uint64_t window_length);
// Left and right samples of source frames first_frame.. into the buffers; zeros past the end.
base_core::expected<void, DemixError> fill_chunk_input(std::span<float> left, std::span<float> right,
                                                       const pcm_core::AudioBuffer& source, std::uint64_t first_frame,
                                                       const SeparationOptions& options);

// A [1, S, 2, T] float tensor as the model produced it.
struct OutputTensorView {
  std::span<const float> data;
  std::vector<std::int64_t> shape;
  float at(std::uint64_t row, std::uint64_t channel, std::uint64_t t) const {
    const auto T = static_cast<std::uint64_t>(shape[3]);
    return data[(row * 2 + channel) * T + t];
  }
};
// Rank 4 with 1 and 2 in the first and third places.
base_core::expected<void, DemixError> check_output_shape(const std::vector<std::int64_t>& shape);
// Adds `valid` frames of every target row, weighted, from first_frame on.
base_core::expected<void, DemixError> overlap_add_chunk(OverlapAccumulator& acc, const OutputTensorView& output,
                                                        std::span<const TargetRow> targets, std::uint64_t first_frame,
                                                        std::uint64_t valid, const SeparationOptions& options);
// Runs the session on [1, 2, W] planar chunk data and overlap-adds its output.
base_core::expected<void, DemixError> run_chunk(const SeparationSession& session, std::span<float> chunk_data,
                                                std::uint64_t window_length, const SeparationOptions& options,
                                                std::uint64_t valid, OverlapAccumulator& acc,
                                                std::span<const TargetRow> targets, std::uint64_t first_frame);
// Divides every accumulated frame by max(weight sum, 1e-8); returns the stem buffers in row order.
base_core::expected<std::vector<std::vector<float>>, DemixError> normalize_accumulated_stems(
    OverlapAccumulator acc, const SeparationOptions& options);

}  // namespace demix_core
