#pragma once
// One named audio track of the document: a separated stem, a restored stem, the full mix.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base_core/numeric.hpp"
#include "pcm_core/audio_buffer.hpp"

namespace tolvane_engine {

// Decoded audio is held once and shared by whoever needs it (the source, its track, a job, the
// audio thread): a song of an hour is more than a gigabyte of samples.
using SharedAudio = std::shared_ptr<const pcm_core::AudioBuffer>;

inline SharedAudio share_audio(pcm_core::AudioBuffer audio) {
  return std::make_shared<const pcm_core::AudioBuffer>(std::move(audio));
}

struct StemTrack {
  SharedAudio audio;  // never null
  std::string id;
  std::string kind;
  std::string label;
  std::optional<float> confidence;  // 0..1, loudness relative to the loudest stem of its run
  std::uint64_t duration_ms = 0;    // truncated
  float volume = 1.0f;
  bool muted = false;
  bool solo = false;

  // Shares the audio; duration from its frame count, mixer defaults (1.0, unmuted, no solo).
  static StemTrack create(std::string id, std::string kind, std::string label, SharedAudio audio,
                          std::optional<float> confidence) {
    StemTrack track;
    if (!audio) audio = share_audio({});
    if (audio->sample_rate != 0) {
      const double seconds =
          static_cast<double>(audio->frame_count()) / static_cast<double>(audio->sample_rate);
      track.duration_ms = base_core::saturating_cast<std::uint64_t>(seconds * 1000.0);
    }
    track.audio = std::move(audio);
    track.id = std::move(id);
    track.kind = std::move(kind);
    track.label = std::move(label);
    track.confidence = confidence;
    return track;
  }
  // Takes the audio over.
  static StemTrack create(std::string id, std::string kind, std::string label, pcm_core::AudioBuffer audio,
                          std::optional<float> confidence) {
    return create(std::move(id), std::move(kind), std::move(label), share_audio(std::move(audio)), confidence);
  }
};

}  // namespace tolvane_engine
