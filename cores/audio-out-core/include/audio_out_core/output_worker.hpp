#pragma once
// An output's worker thread ("audio-core-out"): it chooses the device and configuration, has
// the renderer built, opens the stream (a fixed buffer first, then the device's default),
// starts it, reports back and keeps it alive until stopped. The opening thread waits up to a
// budget of counted time; the renderer's preparation is not counted.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "audio_out_core/callback_state.hpp"
#include "audio_out_core/output_device_error.hpp"
#include "audio_out_core/stream_status.hpp"
#include "base_core/expected.hpp"

namespace audio_out_core {

inline constexpr std::chrono::milliseconds kStartupBudget{5000};
inline constexpr const char* kWorkerThreadName = "audio-core-out";  // pthread names hold 15 characters

struct OutputRequest {
  std::optional<std::string> device_name;  // absent: the default output device
  std::optional<std::uint32_t> sample_rate;  // a rate to look for; absent: the device's own
  std::uint32_t buffer_frames = 512;          // 0 means 512
  bool realtime_priority = true;              // promote the callback thread on its first buffer
};

// The running stream, as reported by its worker.
struct StreamReady {
  std::string device_name;
  std::uint32_t sample_rate = 0;
  std::uint32_t buffer_frames = 0;  // the fixed size chosen, even when the device's default was used
  std::uint16_t channels = 1;       // at least 1
};

// Builds the renderer on the worker thread for the stream about to open.
using RendererStartup = std::function<std::unique_ptr<OutputRenderer>(const StreamReady& stream)>;

namespace detail {
class StopSignal;
}

class OutputWorker {
public:
  OutputWorker(OutputWorker&& other) noexcept;
  OutputWorker& operator=(OutputWorker&& other) noexcept;
  ~OutputWorker();  // stops and joins

  const StreamReady& ready() const { return ready_; }
  // What the stream's error callback recorded: StreamStatus::kNoError, kDeviceLost or kOtherError.
  std::uint32_t stream_error_kind() const noexcept { return status_ ? status_->error_kind() : StreamStatus::kNoError; }
  bool device_lost() const noexcept { return stream_error_kind() == StreamStatus::kDeviceLost; }
  // Sends the stop signal and joins the thread, which drops the stream: no callback runs after
  // this returns. Later calls do nothing.
  void stop();

private:
  friend base_core::expected<OutputWorker, OutputDeviceError> spawn_output_worker(OutputRequest, RendererStartup,
                                                                                  std::chrono::milliseconds);
  OutputWorker(std::shared_ptr<detail::StopSignal> stop, StreamReady ready, std::shared_ptr<StreamStatus> status,
               std::thread thread);

  std::shared_ptr<detail::StopSignal> stop_;
  StreamReady ready_;
  std::shared_ptr<StreamStatus> status_;
  std::thread thread_;
};

// Blocks until the stream plays, the start failed (the worker is joined), the worker ended
// without a word (joined; "output worker exited before the stream became ready") or `budget`
// of counted time passed (StartTimedOut; the worker ends by itself once its device call returns,
// owning everything it uses, and is joined at a later start or at exit).
base_core::expected<OutputWorker, OutputDeviceError> spawn_output_worker(OutputRequest request, RendererStartup startup,
                                                                         std::chrono::milliseconds budget = kStartupBudget);

}  // namespace audio_out_core
