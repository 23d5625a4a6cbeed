#pragma once
// The audio output layer: hosts list output devices, devices describe their configurations and
// build streams, a stream calls its data callback on a thread of its own with an interleaved
// buffer of its sample format and reports stream errors to its error callback. Dropping a
// stream stops its callbacks and releases them on the dropping thread. Backends: ALSA
// (alsa_host.hpp) and a fake for tests (fake_host.hpp).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio_out_core/sample_format.hpp"
#include "base_core/expected.hpp"

namespace audio_out_core {

using Instant = std::chrono::steady_clock::time_point;

// A failure of the layer, with its own text.
struct LayerError {
  std::string text;
};

template <class T>
using LayerResult = base_core::expected<T, LayerError>;

struct BufferSizeRange {
  std::uint32_t min_frames = 0;
  std::uint32_t max_frames = 0;
};

// One stream configuration a device offers.
struct StreamConfiguration {
  std::uint16_t channels = 2;
  std::uint32_t sample_rate = 48000;
  std::optional<BufferSizeRange> buffer_range;  // absent: not reported
  SampleFormat format = SampleFormat::F32;
};

// A supported configuration with a range of rates.
struct SupportedConfigRange {
  std::uint16_t channels = 2;
  std::uint32_t min_rate = 0;
  std::uint32_t max_rate = 0;
  std::optional<BufferSizeRange> buffer_range;
  SampleFormat format = SampleFormat::F32;

  bool contains(std::uint32_t rate) const { return min_rate <= rate && rate <= max_rate; }
  StreamConfiguration at_rate(std::uint32_t rate) const { return {channels, rate, buffer_range, format}; }
};

struct StreamRequest {
  std::uint16_t channels = 2;
  std::uint32_t sample_rate = 48000;
  std::optional<std::uint32_t> fixed_frames;  // absent: the device's default buffer
};

// The buffer of one data callback: samples of the stream's format, frames x channels of them.
struct OutputBuffer {
  SampleFormat format = SampleFormat::F32;
  void* data = nullptr;
  std::size_t samples = 0;

  template <class T>
  std::span<T> as() const {
    return {static_cast<T*>(data), samples};
  }
};

// When the callback ran and when its first frame will be heard, on the layer's clock.
struct OutputTiming {
  Instant callback{};
  std::optional<Instant> playback;  // absent: unknown
};

class DataCallback {
public:
  virtual ~DataCallback() = default;
  // Fills the whole buffer. Runs on the stream's thread: never allocates, frees, locks or blocks.
  virtual void on_data(const OutputBuffer& buffer, const OutputTiming& timing) noexcept = 0;
};

enum class StreamErrorKind : std::uint8_t { DeviceNotAvailable, Backend };

class ErrorCallback {
public:
  virtual ~ErrorCallback() = default;
  // A stream error; after DeviceNotAvailable the data callback is not called again.
  virtual void on_error(StreamErrorKind kind, std::string_view text) noexcept = 0;
};

class OutputStream {
public:
  virtual ~OutputStream() = default;  // stops the callbacks and releases them
  virtual LayerResult<void> play() = 0;
};

class OutputDevice {
public:
  virtual ~OutputDevice() = default;
  virtual LayerResult<std::string> name() const = 0;
  virtual LayerResult<StreamConfiguration> default_output_config() = 0;
  virtual LayerResult<std::vector<SupportedConfigRange>> supported_output_configs() = 0;
  // A built stream, not yet playing.
  virtual LayerResult<std::unique_ptr<OutputStream>> build_output_stream(const StreamRequest& request,
                                                                          SampleFormat format,
                                                                          std::unique_ptr<DataCallback> data,
                                                                          std::unique_ptr<ErrorCallback> error) = 0;
};

class OutputHost {
public:
  virtual ~OutputHost() = default;
  // Null when the system has no default output device.
  virtual std::shared_ptr<OutputDevice> default_output_device() = 0;
  virtual LayerResult<std::vector<std::shared_ptr<OutputDevice>>> output_devices() = 0;
};

// The host every output opens through: ALSA unless a test or tool installed another.
std::shared_ptr<OutputHost> default_output_host();
// Replaces it for outputs opened from now on; null restores ALSA with its defaults.
void set_default_output_host(std::shared_ptr<OutputHost> host);

}  // namespace audio_out_core
