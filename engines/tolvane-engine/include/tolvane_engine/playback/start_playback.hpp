#pragma once
// Opening a playback output for a list of tracks, and steering it while it plays. Used from
// one thread (the audio thread); none of the handle's calls block except stop.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio_out_core/output_worker.hpp"
#include "base_core/expected.hpp"
#include "playback_core/audio_output_error.hpp"
#include "playback_core/playback_shared.hpp"
#include "playback_core/track_source.hpp"
#include "playback_core/transport_state.hpp"
#include "sync_core/owned_mailbox.hpp"

namespace tolvane_engine {

struct PlaybackOutputStatus {
  std::uint64_t position = 0;  // published frame
  std::uint32_t sample_rate = 0;
  bool playing = false;  // never while the device is lost
  bool finished = false;
  std::optional<std::string> error;  // "device lost"
};

class PlaybackHandle {
public:
  PlaybackHandle(audio_out_core::OutputWorker worker, sync_core::OwnedMailboxProducer<playback_core::TransportState> transport,
                 std::shared_ptr<playback_core::PlaybackShared> shared,
                 std::shared_ptr<playback_core::PitchShiftControl> pitch);
  PlaybackHandle(PlaybackHandle&&) noexcept = default;
  PlaybackHandle& operator=(PlaybackHandle&&) noexcept = default;
  ~PlaybackHandle() { stop(); }

  // Latest wins.
  void publish_transport(playback_core::TransportState transport);
  // Seeks on the renderer's next chunk; 2^64 - 1 is kept for "no request", so it becomes 2^64 - 2.
  void set_position(std::uint64_t frame) noexcept;
  PlaybackOutputStatus status() const noexcept;
  const audio_out_core::StreamReady& stream() const { return worker_.ready(); }
  // Null once stopped.
  playback_core::PitchShiftControl* pitch() const { return pitch_.get(); }
  const playback_core::PlaybackShared* shared() const { return shared_.get(); }

  // Stops the worker and joins it (the stream is gone when this returns), then lets go of the
  // renderer's cells. The handle does nothing afterwards.
  void stop();

private:
  audio_out_core::OutputWorker worker_;
  std::optional<sync_core::OwnedMailboxProducer<playback_core::TransportState>> transport_;
  std::shared_ptr<playback_core::PlaybackShared> shared_;
  std::shared_ptr<playback_core::PitchShiftControl> pitch_;
};

// Returns once the stream plays. Every failure after the worker started stops and joins it, so
// a failed start leaves no thread behind. `start_frame` is where the player starts; callers
// usually pass 0 and seek with set_position once the stream's rate is known.
base_core::expected<PlaybackHandle, playback_core::AudioOutputError> start_playback(
    audio_out_core::OutputRequest request, std::vector<playback_core::PlaybackTrackInput> tracks,
    playback_core::TransportState transport, std::uint64_t start_frame);

}  // namespace tolvane_engine
