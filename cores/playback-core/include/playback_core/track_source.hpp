#pragma once
// Shared, read-only track audio: several tracks, caches and outputs hold one buffer, which is
// freed with the last reference.
#include <memory>
#include <optional>
#include <string>

#include "pcm_core/audio_buffer.hpp"

namespace playback_core {

class TrackSource {
public:
  virtual ~TrackSource() = default;
  // Never changes after creation; safe to read from any thread.
  virtual const pcm_core::AudioBuffer& buffer() const noexcept = 0;
};

// Moves the buffer into a new shared source.
std::shared_ptr<const TrackSource> share_track_source(pcm_core::AudioBuffer buffer);
// Reads a buffer that is already shared in place: no copy.
std::shared_ptr<const TrackSource> share_track_source(std::shared_ptr<const pcm_core::AudioBuffer> buffer);

// One track handed to a playback output, in mixing order; the label is not used by the mix.
struct PlaybackTrackInput {
  std::optional<std::string> label;
  std::shared_ptr<const TrackSource> source;
};

}  // namespace playback_core
