#pragma once
// Building a device stream whose data callback takes its state from a hand-off slot and fills
// the buffers of the stream's sample format.
#include <cstdint>
#include <memory>

#include "audio_out_core/callback_state.hpp"
#include "audio_out_core/output_device_error.hpp"
#include "audio_out_core/output_layer.hpp"
#include "audio_out_core/stream_status.hpp"

namespace audio_out_core {

// The data callback of one format: silence until it has taken the slot's state, then the fill.
std::unique_ptr<DataCallback> make_output_data_callback(SampleFormat format, std::shared_ptr<HandOffSlot> slot,
                                                        std::uint32_t sample_rate);
// Notes stream errors in the shared record.
std::unique_ptr<ErrorCallback> make_stream_error_recorder(std::shared_ptr<StreamStatus> status);

// A built, not yet playing stream; the layer's refusal as a Stream error with its text.
base_core::expected<std::unique_ptr<OutputStream>, OutputDeviceError> open_output_stream(
    OutputDevice& device, const StreamRequest& request, SampleFormat format, std::shared_ptr<HandOffSlot> slot,
    std::shared_ptr<StreamStatus> status);

}  // namespace audio_out_core
