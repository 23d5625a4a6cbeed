#pragma once
// An output layer for tests: devices with any name, configurations, ranges and formats, with
// refusals, delays and device loss injected at will. A stream is either pumped (the test calls
// its data callback with a buffer of its own) or paced (a thread calls it once per period).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "audio_out_core/output_layer.hpp"

namespace audio_out_core {

struct FakeDeviceSpec {
  std::optional<std::string> name = "fake";  // absent: the name cannot be read
  // Absent: the default configuration cannot be read.
  std::optional<StreamConfiguration> default_config = StreamConfiguration{2, 48000, BufferSizeRange{16, 8192}, SampleFormat::F32};
  // Absent: listing the supported configurations fails.
  std::optional<std::vector<SupportedConfigRange>> supported = std::vector<SupportedConfigRange>{};
  std::chrono::milliseconds build_delay{0};  // spent inside build_output_stream
  bool refuse_fixed_buffer = false;
  bool refuse_default_buffer = false;
  std::optional<std::string> play_error;
  std::uint32_t default_buffer_frames = 1024;  // the period when no fixed buffer is asked for
  bool paced = false;
};

// The test's side of one built stream.
class FakeStream {
public:
  FakeStream(StreamRequest request, SampleFormat format, std::uint32_t period_frames, bool paced,
             std::unique_ptr<DataCallback> data, std::unique_ptr<ErrorCallback> error);
  ~FakeStream();

  const StreamRequest& request() const { return request_; }
  SampleFormat format() const { return format_; }
  std::uint32_t period_frames() const { return period_frames_; }
  bool playing() const { return playing_.load(); }
  bool dropped() const { return dropped_.load(); }
  std::uint64_t callbacks() const { return callbacks_.load(); }

  // Runs the data callback once on the calling thread; false (and no call) unless the stream
  // plays and is neither dropped nor lost. Takes no lock and allocates nothing.
  bool pump(const OutputBuffer& buffer, const OutputTiming& timing = {}) noexcept;
  template <class T>
  bool pump(std::span<T> samples, const OutputTiming& timing = {}) noexcept {
    return pump(OutputBuffer{FormatOf<T>::value, samples.data(), samples.size()}, timing);
  }
  // Reports the device gone; once this returns no data callback runs again.
  void lose_device();
  // Reports a recoverable backend error.
  void report_backend_error();
  // Waits until at least `count` callbacks ran or `timeout` passed.
  bool wait_for_callbacks(std::uint64_t count, std::chrono::milliseconds timeout) const;

  // The layer's side.
  LayerResult<void> play(const std::optional<std::string>& refusal);
  void drop();

private:
  void pace();
  void wait_idle() const;

  StreamRequest request_;
  SampleFormat format_;
  std::uint32_t period_frames_;
  bool paced_;
  std::unique_ptr<DataCallback> data_;
  std::unique_ptr<ErrorCallback> error_;
  std::atomic<bool> playing_{false};
  std::atomic<bool> dropped_{false};
  std::atomic<bool> lost_{false};
  std::atomic<int> in_flight_{0};
  std::atomic<std::uint64_t> callbacks_{0};
  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  std::thread pacer_;
};

class FakeHost final : public OutputHost {
public:
  explicit FakeHost(std::vector<FakeDeviceSpec> devices, std::optional<std::size_t> default_device = 0);

  std::shared_ptr<OutputDevice> default_output_device() override;
  LayerResult<std::vector<std::shared_ptr<OutputDevice>>> output_devices() override;

  // Listing the devices fails with this text when set.
  void fail_listing(std::string text);
  // Streams built so far, oldest first (refused builds are not streams).
  std::vector<std::shared_ptr<FakeStream>> streams() const;
  std::shared_ptr<FakeStream> last_stream() const;
  std::uint64_t supported_config_reads() const;

  struct Registry;

private:
  std::shared_ptr<Registry> registry_;
  std::vector<std::shared_ptr<OutputDevice>> devices_;
  std::optional<std::size_t> default_device_;
};

}  // namespace audio_out_core
