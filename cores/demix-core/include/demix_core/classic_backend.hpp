#pragma once
// The entry every drum-stem separation passes through.
#include "base_core/expected.hpp"
#include "demix_core/demix_error.hpp"
#include "demix_core/separation_types.hpp"

namespace demix_core {

inline constexpr std::uint64_t kHtdemucsWindow = 343980;
inline constexpr std::uint64_t kHtdemucsHop = 257985;

// Checks the input (stereo 44100 Hz, FourStem mode) and runs the selected model.
base_core::expected<SeparationOutput, DemixError> classic_backend_separate(const SeparationRequest& request,
                                                                          const pcm_core::AudioBuffer& input,
                                                                          const SeparationOptions& options);

}  // namespace demix_core
