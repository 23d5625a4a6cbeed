// Runs on the device callback thread: moves only, no allocation or free.
#include <utility>

#include "audio_out_core/callback_state.hpp"

namespace audio_out_core {

std::optional<CallbackState> HandOffSlot::take() noexcept {
  std::uint8_t expected = 0;
  if (!taken_.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) return std::nullopt;
  std::optional<CallbackState> state = std::move(state_);
  state_.reset();
  return state;
}

}  // namespace audio_out_core
