/*
 * Starts an output worker whose renderer comes from playback_output_startup, and translates device
 * errors into playback errors for the caller.
 */
#include "tolvane_engine/playback/playback_output.hpp"

namespace tolvane_engine {

playback_core::AudioOutputError to_audio_output_error(const audio_out_core::OutputDeviceError& error) {
  using Kind = audio_out_core::OutputDeviceError::Kind;
  using playback_core::AudioOutputError;
  switch (error.kind) {
    case Kind::Device: return AudioOutputError::with_text(AudioOutputError::Kind::DeviceError, error.text);
    case Kind::StartTimedOut: return AudioOutputError::start_timed_out(error.milliseconds);
    // Stream errors share the return after the switch, which keeps the device's text.
    case Kind::Stream: break;
  }
  return AudioOutputError::with_text(AudioOutputError::Kind::StreamError, error.text);
}

base_core::expected<audio_out_core::OutputWorker, audio_out_core::OutputDeviceError> spawn_playback_output_worker(
    audio_out_core::OutputRequest request, PlaybackStartupRequest startup, std::chrono::milliseconds budget) {
  // Shared ownership lets the factory be copied while all copies work on one request. It also
  // gives playback_output_startup the non-const request it moves tracks from, which a plain
  // captured value would not.
  auto owned = std::make_shared<PlaybackStartupRequest>(std::move(startup));
  return audio_out_core::spawn_output_worker(
      std::move(request),
      [owned](const audio_out_core::StreamReady& stream) -> std::unique_ptr<audio_out_core::OutputRenderer> {
        return playback_output_startup(*owned, stream);
      },
      budget);
}

}  // namespace tolvane_engine
