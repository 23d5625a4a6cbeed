#pragma once
// The four-stem separation of a whole stereo signal, window by window through the engine.
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "base_core/cancel_token.hpp"
#include "base_core/expected.hpp"
#include "sunder_core/engine.hpp"

namespace sunder_core {

using SegmentRunner = std::function<base_core::expected<SourceArray, SunderError>(std::span<const float> left,
                                                                                  std::span<const float> right)>;

struct SegmentFailure {
  bool cancelled = false;
  SunderError error;  // when not cancelled
};

struct SegmentJob {
  std::span<const float> interleaved;  // stereo frames, left then right
  std::size_t window = kSegmentLength;
  std::size_t hop = kSegmentLength;    // 0 counts as 1
  std::size_t outputs = 4;             // stems kept (at least one)
  const base_core::CancelToken* cancel = nullptr;
  std::function<void(std::size_t window, std::size_t windows)> progress;  // after each window
};

// Runs every window and joins the results: a plain copy of the first hop frames when windows
// do not overlap, else an overlap-add whose weights ramp over a window's first and last quarter.
// Returns one interleaved stereo signal of the input's length per output.
base_core::expected<std::vector<std::vector<float>>, SegmentFailure> separate_segments(const SegmentJob& job,
                                                                                      const SegmentRunner& run);

}  // namespace sunder_core
