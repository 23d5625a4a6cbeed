/*
 * Sends voices through a shared channel; each send first empties the returned queue, so the
 * sending side frees those sample buffers.
 */
#include "tolvane_engine/playback/oneshot_renderer.hpp"

namespace tolvane_engine {

VoiceChannel VoiceChannel::create() {
  auto state = std::make_shared<VoiceChannelState>();
  return VoiceChannel{AuditionVoiceSender(state), state};
}

void AuditionVoiceSender::reclaim() {
  std::vector<float> done;
  while (channel_->returned.try_pop(done)) done = {};
}

bool AuditionVoiceSender::send(AuditionVoice voice) {
  reclaim();
  return channel_->voices.try_push(voice);
}

}  // namespace tolvane_engine
