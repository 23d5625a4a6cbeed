#include "four_stem_path.hpp"

namespace demix_core {

// The four-stem model runs in the separation package, which is not connected to this backend
// yet; until it is, the selector reports that plainly.
base_core::expected<SeparationOutput, DemixError> separate_four_stem(const SeparationRequest&,
                                                                    const pcm_core::AudioBuffer&,
                                                                    const SeparationOptions& options) {
  if (options.is_cancelled()) return base_core::unexpected(DemixError::cancelled());
  return base_core::unexpected(DemixError::with_text(DemixError::Kind::BackendUnavailable,
                                                     "the four-stem separation package is not connected"));
}

}  // namespace demix_core
