// Runs on the device callback thread, except construction and destruction: no allocation,
// free, lock or wait inside on_data.
#include <cassert>
#include <cstring>

#include "audio_out_core/buffer_fill.hpp"
#include "audio_out_core/output_stream.hpp"

namespace audio_out_core {
namespace {

template <class T>
class OutputDataCallback final : public DataCallback {
public:
  OutputDataCallback(std::shared_ptr<HandOffSlot> slot, std::uint32_t sample_rate)
      : slot_(std::move(slot)), sample_rate_(sample_rate) {}

  void on_data(const OutputBuffer& buffer, const OutputTiming& timing) noexcept override {
    if (buffer.format != FormatOf<T>::value) {
      assert(false && "host supplied incorrect sample type");
      std::memset(buffer.data, 0, buffer.samples * sample_bytes(buffer.format));
      return;
    }
    const std::span<T> samples = buffer.as<T>();
    if (!state_ && slot_) state_ = slot_->take();
    if (!state_) {
      fill_silence(samples);
      return;
    }
    // Carried over to our own clock: the layer's callback instant may lag behind now.
    std::optional<Instant> playback;
    if (timing.playback) playback = std::chrono::steady_clock::now() + (*timing.playback - timing.callback);
    fill_device_buffer(samples, *state_, playback, sample_rate_);
  }

private:
  std::optional<CallbackState> state_;
  std::shared_ptr<HandOffSlot> slot_;
  std::uint32_t sample_rate_;
};

class StreamErrorRecorder final : public ErrorCallback {
public:
  explicit StreamErrorRecorder(std::shared_ptr<StreamStatus> status) : status_(std::move(status)) {}
  // The text is not kept: nothing reads it, and keeping it would allocate on the stream's thread.
  void on_error(StreamErrorKind kind, std::string_view) noexcept override { status_->record(kind); }

private:
  std::shared_ptr<StreamStatus> status_;
};

}  // namespace

std::unique_ptr<DataCallback> make_output_data_callback(SampleFormat format, std::shared_ptr<HandOffSlot> slot,
                                                        std::uint32_t sample_rate) {
  return visit_sample_format(format, [&](auto sample) -> std::unique_ptr<DataCallback> {
    return std::make_unique<OutputDataCallback<decltype(sample)>>(std::move(slot), sample_rate);
  });
}

std::unique_ptr<ErrorCallback> make_stream_error_recorder(std::shared_ptr<StreamStatus> status) {
  return std::make_unique<StreamErrorRecorder>(std::move(status));
}

}  // namespace audio_out_core
