/*
 * Declares the route that classic_backend_separate takes for the packaged four-stem model, which
 * yields all stems from one prepared model.
 */
#pragma once
#include "base_core/expected.hpp"
#include "demix_core/demix_error.hpp"
#include "demix_core/separation_types.hpp"

namespace demix_core {

base_core::expected<SeparationOutput, DemixError> separate_four_stem(const SeparationRequest& request,
                                                                    const pcm_core::AudioBuffer& input,
                                                                    const SeparationOptions& options);

}  // namespace demix_core
