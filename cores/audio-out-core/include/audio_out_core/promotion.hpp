#pragma once
// Real-time scheduling of device callback threads: asked for once per stream on its first
// fill and granted at most once per thread. The request goes through a replaceable hook; the
// default asks for SCHED_FIFO at a low priority within RLIMIT_RTPRIO. Refusals are ignored.
#include <cstdint>

namespace audio_out_core {

// True when the calling thread was promoted.
using PromotionHook = bool (*)(std::uint32_t frames, std::uint32_t sample_rate);

// Installs a hook (null restores the default); tests install one that only counts.
void set_promotion_hook(PromotionHook hook) noexcept;
bool promote_with_sched_fifo(std::uint32_t frames, std::uint32_t sample_rate);

// Promotes the calling thread once, with the rate raised to at least 8000; a thread already
// promoted returns at once, a refusal leaves it free to try again.
void promote_callback_thread(std::uint32_t frames, std::uint32_t sample_rate) noexcept;
// Always succeeds; a failed promotion is dropped.
inline bool request_promotion(std::uint32_t frames, std::uint32_t sample_rate) noexcept {
  promote_callback_thread(frames, sample_rate);
  return true;
}

}  // namespace audio_out_core
