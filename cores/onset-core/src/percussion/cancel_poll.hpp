#pragma once
// Cancellation reads for the analysis loops. Every loop over frames or onsets asks, so no step of
// detection outlasts a cancel, whatever the audio holds; a stopped loop gives back what it has, and
// detection turns that into the cancelled error.
#include <cstddef>

#include "base_core/cancel_token.hpp"

namespace onset_core {

// Frames between two reads in loops that do little per frame: an hour of audio has about 620,000.
inline constexpr std::size_t kFramesPerCancelRead = 4096;

inline bool is_cancelled(const base_core::CancelToken* cancel) { return cancel && cancel->is_cancelled(); }

// The token on every `every`-th pass (the first included).
inline bool cancelled_at(const base_core::CancelToken* cancel, std::size_t pass,
                         std::size_t every = kFramesPerCancelRead) {
  return cancel && pass % every == 0 && cancel->is_cancelled();
}

}  // namespace onset_core
