#pragma once
// Drum hit detection that a cancelled job leaves within a few frames.
#include <string>

#include "base_core/cancel_token.hpp"
#include "base_core/expected.hpp"
#include "onset_core/drum_hits.hpp"
#include "pcm_core/audio_buffer.hpp"

namespace tolvane_engine::worker_detail {

// The same hits, tempo and length as onset_core::detect_drum_hits; "operation cancelled" when stopped.
base_core::expected<onset_core::DrumHitAnalysis, std::string> detect_drum_hits_cancellable(
    const pcm_core::AudioBuffer& audio, const onset_core::DrumHitOptions& options, const base_core::CancelToken& cancel);

}  // namespace tolvane_engine::worker_detail
