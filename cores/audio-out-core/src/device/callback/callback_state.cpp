/*
 * Builds the state the device callback renders from, with both scratch buffers allocated up front
 * at one chunk each, because fill_device_buffer must not allocate.
 */
#include "audio_out_core/callback_state.hpp"

#include <algorithm>

namespace audio_out_core {

CallbackState make_callback_state(std::unique_ptr<OutputRenderer> renderer, std::uint32_t frames,
                                  std::uint16_t channels, std::optional<PendingPromotion> promotion) {
  CallbackState state;
  state.renderer = std::move(renderer);
  state.left.assign(frames, 0.0f);
  state.right.assign(frames, 0.0f);
  // At least 1, as frames are found by dividing by it.
  state.channels = std::max<std::uint64_t>(channels, 1);
  state.chunk_frames = frames;
  state.promotion = promotion;
  return state;
}

}  // namespace audio_out_core
