#pragma once
// The demo project's audio: a drum stem made from the synthesized score, a bass accompaniment,
// and their mix; stereo, interleaved, 44100 Hz, all of one length.
#include <vector>

#include "base_core/expected.hpp"
#include "pcm_core/audio_buffer.hpp"
#include "score_core/drum_score.hpp"
#include "tolvane_engine/domain/stem_track.hpp"
#include "tolvane_engine/synthesis/drum_synthesis.hpp"

namespace tolvane_engine {

struct DemoStems {
  pcm_core::AudioBuffer mix;
  std::vector<StemTrack> stems;  // "drums" (Drums), "other" (Accompaniment)
};

inline constexpr std::uint32_t kDemoSampleRate = 44100;

base_core::expected<DemoStems, TrackAllocationError> build_demo_stems(const score_core::DrumScore& score);

}  // namespace tolvane_engine
