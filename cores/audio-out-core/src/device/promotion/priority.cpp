#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>

#include "audio_out_core/promotion.hpp"

namespace audio_out_core {
namespace {

// Low enough to stay below the system's own audio and interrupt threads.
constexpr int kLowRealtimePriority = 5;

std::atomic<PromotionHook> installed_hook{&promote_with_sched_fifo};
thread_local bool thread_promoted = false;

}  // namespace

void set_promotion_hook(PromotionHook hook) noexcept {
  installed_hook.store(hook != nullptr ? hook : &promote_with_sched_fifo, std::memory_order_release);
}

bool promote_with_sched_fifo(std::uint32_t, std::uint32_t) {
  const int lowest = sched_get_priority_min(SCHED_FIFO);
  int ceiling = sched_get_priority_max(SCHED_FIFO);
  rlimit limit{};
  if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    ceiling = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, static_cast<rlim_t>(ceiling)));
  }
  // A limit of 0 still gets the lowest priority asked for: a privileged process may have it.
  sched_param param{};
  param.sched_priority = std::max(lowest, std::min(kLowRealtimePriority, ceiling));
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

void promote_callback_thread(std::uint32_t frames, std::uint32_t sample_rate) noexcept {
  if (thread_promoted) return;
  const PromotionHook hook = installed_hook.load(std::memory_order_acquire);
  thread_promoted = hook(frames, std::max<std::uint32_t>(sample_rate, 8000));
}

}  // namespace audio_out_core
