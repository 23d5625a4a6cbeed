/*
 * Does the worker thread's job: picks device and configuration, has the renderer built, opens and
 * starts the stream, then holds it until told to stop. Each step can end the start with an error,
 * which goes to the waiting thread as a message. Sends block until taken, and a refused send means
 * the waiter has gone, so the start is abandoned. The stream is opened, kept and destroyed on this
 * one thread.
 */
#include <algorithm>

#include "audio_out_core/device_choice.hpp"
#include "audio_out_core/output_stream.hpp"
#include "startup_event.hpp"

namespace audio_out_core::detail {
namespace {

struct StartedOutput {
  std::unique_ptr<OutputStream> stream;
  StreamReady ready;
};

base_core::expected<StartedOutput, OutputDeviceError> start_output_stream(const OutputRequest& request,
                                                                         const RendererStartup& startup,
                                                                         RendezvousSender<OutputStartupEvent>& events,
                                                                         const std::shared_ptr<StreamStatus>& status) {
  // Host and device are held only for the length of the start; the stream goes on without these
  // references.
  std::shared_ptr<OutputHost> host = default_output_host();
  std::shared_ptr<OutputDevice> device = TRY(enumerate_output_devices(*host, request.device_name));
  StreamReady ready;
  if (auto name = device->name()) {
    ready.device_name = std::move(*name);
  } else {
    // An unreadable name does not fail the start: the requested name is reported instead, or
    // "default" if none was given.
    ready.device_name = request.device_name.value_or("default");
  }
  const StreamConfiguration config = TRY(default_output_config(*device, request.sample_rate));
  ready.sample_rate = config.sample_rate;
  ready.buffer_frames = choose_buffer_frames(request.buffer_frames, config.buffer_range);
  // A device reporting zero channels is treated as mono, so a frame holds at least one sample.
  ready.channels = std::max<std::uint16_t>(config.channels, 1);

  // Building the renderer may take long, so it is bracketed by two messages that take it off the
  // waiter's budget. Leaving out the second would leave the rest of the start without a deadline.
  if (!events.send(StartupBegan{})) return base_core::unexpected(OutputDeviceError::stream(kNotAwaited));
  std::unique_ptr<OutputRenderer> renderer = startup(ready);
  if (!events.send(StartupFinished{})) return base_core::unexpected(OutputDeviceError::stream(kNotAwaited));

  std::optional<PendingPromotion> promotion;
  if (request.realtime_priority) promotion = PendingPromotion{ready.buffer_frames, ready.sample_rate};
  // Both open attempts share this slot. The renderer stays in it until a data callback first runs,
  // so a failed first attempt leaves it for the second.
  auto slot = std::make_shared<HandOffSlot>(
      make_callback_state(std::move(renderer), ready.buffer_frames, ready.channels, promotion));

  StreamRequest stream_request{ready.channels, ready.sample_rate, ready.buffer_frames};
  auto stream = open_output_stream(*device, stream_request, config.format, slot, status);
  if (!stream) {
    // Without a fixed size the device picks its own buffer. The callback state keeps its scratch
    // of ready.buffer_frames, and larger device buffers are filled in several chunks.
    stream_request.fixed_frames.reset();
    auto second = open_output_stream(*device, stream_request, config.format, slot, status);
    if (!second) {
      return base_core::unexpected(OutputDeviceError::stream("output stream failed with fixed buffer (" +
                                                             stream.error().to_string() + "); default buffer also failed: " +
                                                             second.error().to_string()));
    }
    stream = std::move(second);
  }
  if (auto played = (*stream)->play(); !played) {
    // The arrow reaches the unique_ptr inside the expected, so this destroys the stream before the
    // error is reported.
    stream->reset();
    return base_core::unexpected(OutputDeviceError::stream("could not start the output stream: " + played.error().text));
  }
  return StartedOutput{std::move(*stream), std::move(ready)};
}

}  // namespace

void run_output_worker(const OutputRequest& request, const RendererStartup& startup,
                       RendezvousSender<OutputStartupEvent>& events, StopSignal& stop,
                       const std::shared_ptr<StreamStatus>& status) {
  auto started = start_output_stream(request, startup, events, status);
  if (!started) {
    // The result is ignored: if nobody waits any more, there is nobody left to tell.
    events.send(std::move(started.error()));
    return;
  }
  // Nobody waits any more: the stream goes at once.
  if (!events.send(started->ready)) return;
  // After the signal, leaving this scope destroys the stream, and so ends playback before the
  // owner's join returns.
  stop.wait();
}

}  // namespace audio_out_core::detail
