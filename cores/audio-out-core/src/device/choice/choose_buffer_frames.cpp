/*
 * Picks a buffer size in frames: 0 means 512, other requests are held to 16..16384, and the
 * device's range has the last word.
 */
#include <algorithm>

#include "audio_out_core/device_choice.hpp"

namespace audio_out_core {

std::uint32_t choose_buffer_frames(std::uint32_t requested, std::optional<BufferSizeRange> range) {
  std::uint32_t frames = requested == 0 ? 512 : std::clamp<std::uint32_t>(requested, 16, 16384);
  if (range) {
    // Swapped bounds are put in order, and a range of 0..0 is ignored.
    const std::uint32_t hi = std::max(range->min_frames, range->max_frames);
    if (hi == 0) return frames;
    const std::uint32_t lo = std::max<std::uint32_t>(std::min(range->min_frames, range->max_frames), 1);
    frames = std::clamp(frames, lo, hi);
  }
  return frames;
}

}  // namespace audio_out_core
