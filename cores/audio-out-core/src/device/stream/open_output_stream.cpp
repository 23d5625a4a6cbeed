/*
 * Builds a stream whose data callback takes its state from slot and whose error callback records
 * into status. The callback is made for the same format and rate the device is asked for; a
 * refusal becomes a Stream error.
 */
#include "audio_out_core/output_stream.hpp"

namespace audio_out_core {

base_core::expected<std::unique_ptr<OutputStream>, OutputDeviceError> open_output_stream(
    OutputDevice& device, const StreamRequest& request, SampleFormat format, std::shared_ptr<HandOffSlot> slot,
    std::shared_ptr<StreamStatus> status) {
  auto stream = device.build_output_stream(request, format, make_output_data_callback(format, std::move(slot), request.sample_rate),
                                           make_stream_error_recorder(std::move(status)));
  if (!stream) return base_core::unexpected(OutputDeviceError::stream(std::move(stream.error().text)));
  return std::move(*stream);
}

}  // namespace audio_out_core
