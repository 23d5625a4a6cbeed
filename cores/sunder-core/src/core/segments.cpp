/*
 * Separates a recording of arbitrary length by feeding windows of it to a runner and joining the
 * results. Overlapping windows are blended with ramped weights and divided by the weight sum;
 * otherwise they are laid end to end. Cancellation and runner errors both end the job without
 * partial output.
 */
#include "sunder_core/segments.hpp"

#include <algorithm>

namespace sunder_core {
namespace {

using base_core::unexpected;

// Frames handled between two looks at the cancel flag within a copying or mixing loop.
constexpr std::size_t kPollFrames = 16384;

bool cancelled(const SegmentJob& job) { return job.cancel != nullptr && job.cancel->is_cancelled(); }

// Linear ramps over the first and last quarter; never 0, so every covered frame keeps a weight.
float overlap_weight(std::size_t j, std::size_t length) {
  // At least 1, so lengths below 4 do not divide by zero. Length 8 gives a quarter of 2 and
  // weights 0.5, 1, 1, 1, 1, 1, 1, 0.5.
  const std::size_t quarter = std::max<std::size_t>(1, length / 4);
  const float rise = static_cast<float>(j + 1) / static_cast<float>(quarter);
  const float fall = static_cast<float>(length - j) / static_cast<float>(quarter);
  return std::min({1.0f, rise, fall});
}

}  // namespace

base_core::expected<std::vector<std::vector<float>>, SegmentFailure> separate_segments(const SegmentJob& job,
                                                                                      const SegmentRunner& run) {
  const std::size_t frames = job.interleaved.size() / 2;
  const std::size_t hop = job.hop == 0 ? 1 : job.hop;
  // Rounded up to match the loop below: 10 frames with hop 4 start windows at 0, 4 and 8, so 3.
  const std::size_t windows = std::max<std::size_t>(1, (frames + hop - 1) / hop);
  const std::size_t output_count = std::max<std::size_t>(1, job.outputs);
  const bool overlapping = hop < job.window;
  std::vector<std::vector<float>> outputs(output_count, std::vector<float>(2 * frames, 0.0f));
  std::vector<float> weight_sum(overlapping ? frames : 0, 0.0f);
  std::vector<float> left(job.window), right(job.window);
  const SegmentFailure stop{true, {}};

  std::size_t k = 0;
  for (std::size_t offset = 0; offset < frames; offset += hop) {
    if (cancelled(job)) return unexpected(stop);
    for (std::size_t i = 0; i < job.window; ++i) {
      if (i % kPollFrames == 0 && cancelled(job)) return unexpected(stop);
      const std::size_t at = offset + i;
      // Past the end of the recording the window is filled with silence, since its size stays
      // fixed.
      left[i] = at < frames ? job.interleaved[2 * at] : 0.0f;
      right[i] = at < frames ? job.interleaved[2 * at + 1] : 0.0f;
    }
    auto result = run(left, right);
    if (!result) return unexpected(SegmentFailure{false, std::move(result).error()});
    if (cancelled(job)) return unexpected(stop);
    const std::size_t sources = result->sources;
    // Taken from what the runner returned, which may differ from the window it was given.
    const std::size_t length = sources == 0 ? 0 : result->values.size() / (2 * sources);
    // Surplus sources are dropped, and outputs without a source stay silent.
    const std::size_t kept = std::min(output_count, sources);
    // Without overlap, at most one hop is kept, so no frame is written twice.
    const std::size_t count = std::min({frames - offset, length, overlapping ? length : hop});
    for (std::size_t j = 0; j < count; ++j) {
      if (j % kPollFrames == 0 && cancelled(job)) return unexpected(stop);
      const float w = overlapping ? overlap_weight(j, length) : 1.0f;
      for (std::size_t s = 0; s < kept; ++s) {
        const float* source = result->values.data() + s * 2 * length;
        outputs[s][2 * (offset + j)] += w * source[j];
        outputs[s][2 * (offset + j) + 1] += w * source[length + j];
      }
      if (overlapping) weight_sum[offset + j] += w;
    }
    ++k;
    if (job.progress) job.progress(std::min(k, windows), windows);
  }
  if (overlapping) {
    for (std::size_t f = 0; f < frames; ++f) {
      // A frame that no result reached has no weight and stays zero.
      if (weight_sum[f] <= 0.0f) continue;
      for (auto& output : outputs) {
        output[2 * f] /= weight_sum[f];
        output[2 * f + 1] /= weight_sum[f];
      }
    }
  }
  return outputs;
}

}  // namespace sunder_core
