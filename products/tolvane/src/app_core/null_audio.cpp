/*
 * Each transport call answers with a position whose flag is false, so nothing ever starts. A play
 * request leaves an error behind, which the next take_status hands out once and clears.
 */
#include <algorithm>

#include "tolvane_app_core/ports/audio_port.hpp"

namespace tolvane_app_core {

PlaybackStatus NullAudio::take_status() {
  PlaybackStatus status;
  status.error = std::exchange(pending_error_, std::nullopt);
  return status;
}

std::vector<float> NullAudio::stem_levels(const tolvane_engine::ProjectState& project) {
  return std::vector<float>(project.mixer.stems.size(), 0.0f);
}

TransportPosition NullAudio::play(const tolvane_engine::ProjectState& project, const SharedAudio&,
                                  const std::vector<tolvane_engine::StemTrack>&, std::uint64_t) {
  // An earlier error stays the one shown.
  if (!pending_error_) pending_error_ = kAudioNotInitialized;
  return TransportPosition{project.playback_position_ms, false};
}

TransportPosition NullAudio::pause(const tolvane_engine::ProjectState& project) {
  return TransportPosition{project.playback_position_ms, false};
}

TransportPosition NullAudio::seek(std::uint64_t position_ms, std::uint64_t length_ms) {
  // A target past the end lands on the end: seeking to 9000 in a length of 6000 returns 6000.
  return TransportPosition{std::min(position_ms, length_ms), false};
}

}  // namespace tolvane_app_core
