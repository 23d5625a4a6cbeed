/*
 * Runs the callbacks of a fake stream, either from its own pacer thread or from whoever calls
 * pump. Callbacks run only between play and drop, and data callbacks also stop once the device is
 * lost. Each call into them is bracketed by in_flight_, which drop waits on before it frees them.
 */
#include <vector>

#include "audio_out_core/fake_host.hpp"

namespace audio_out_core {

FakeStream::FakeStream(StreamRequest request, SampleFormat format, std::uint32_t period_frames, bool paced,
                       std::unique_ptr<DataCallback> data, std::unique_ptr<ErrorCallback> error)
    : request_(request), format_(format), period_frames_(period_frames), paced_(paced), data_(std::move(data)),
      error_(std::move(error)) {}

FakeStream::~FakeStream() { drop(); }

// Seq-cst on both sides: a pump that raised in_flight_ either sees the drop or is waited for.
bool FakeStream::pump(const OutputBuffer& buffer, const OutputTiming& timing) noexcept {
  in_flight_.fetch_add(1);
  const bool runs = playing_.load() && !dropped_.load() && !lost_.load();
  if (runs) {
    data_->on_data(buffer, timing);
    callbacks_.fetch_add(1);
    changed_.notify_all();
  }
  in_flight_.fetch_sub(1);
  return runs;
}

void FakeStream::wait_idle() const {
  while (in_flight_.load() != 0) std::this_thread::yield();
}

// The exchange lets one loss be reported however often this is called. It waits for running pumps,
// so it must not be called from inside a callback, which would wait for itself.
void FakeStream::lose_device() {
  in_flight_.fetch_add(1);
  if (!dropped_.load() && !lost_.exchange(true)) error_->on_error(StreamErrorKind::DeviceNotAvailable, "fake device removed");
  in_flight_.fetch_sub(1);
  wait_idle();
}

void FakeStream::report_backend_error() {
  in_flight_.fetch_add(1);
  if (!dropped_.load()) error_->on_error(StreamErrorKind::Backend, "fake backend hiccup");
  in_flight_.fetch_sub(1);
}

bool FakeStream::wait_for_callbacks(std::uint64_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock guard(lock_);
  return changed_.wait_for(guard, timeout, [&] { return callbacks_.load() >= count; });
}

// A refusal leaves playing_ unset. A repeated play succeeds without starting a second pacer.
LayerResult<void> FakeStream::play(const std::optional<std::string>& refusal) {
  if (refusal) return base_core::unexpected(LayerError{*refusal});
  if (playing_.exchange(true)) return {};
  if (paced_) pacer_ = std::thread([this] { pace(); });
  return {};
}

// Pumps one period at a time: 480 frames at 48000 Hz make 10 ms, with playback reported 20 ms
// ahead.
void FakeStream::pace() {
  const auto period = std::chrono::nanoseconds(std::uint64_t{period_frames_} * 1'000'000'000 /
                                               std::max<std::uint32_t>(request_.sample_rate, 1));
  std::vector<std::byte> bytes(std::uint64_t{period_frames_} * request_.channels * sample_bytes(format_));
  const OutputBuffer buffer{format_, bytes.data(), std::size_t{period_frames_} * request_.channels};
  auto next = std::chrono::steady_clock::now();
  for (;;) {
    {
      std::unique_lock guard(lock_);
      // pump notifies the same condition, so the predicate is needed to end the wait early for a
      // drop alone.
      if (changed_.wait_until(guard, next, [&] { return dropped_.load(); })) return;
    }
    OutputTiming timing;
    timing.callback = std::chrono::steady_clock::now();
    timing.playback = timing.callback + 2 * period;
    pump(buffer, timing);
    // Advanced from the schedule, not from the current time, so delays do not add up; late periods
    // follow at once.
    next += period;
  }
}

// The flag is set under the lock so the pacer cannot miss it just before it sleeps. The join
// happens outside the lock, which the pacer needs to wake up. The callbacks are freed last, once
// no pump can be using them.
void FakeStream::drop() {
  {
    std::lock_guard guard(lock_);
    if (dropped_.exchange(true)) return;
    changed_.notify_all();
  }
  if (pacer_.joinable()) pacer_.join();
  wait_idle();
  data_.reset();
  error_.reset();
}

}  // namespace audio_out_core
