#pragma once
// The SHA-256 digests of the specialist model files this build accepts.
#include <string>

#include "demix_core/separation_types.hpp"

namespace demix_core {

// The build's digest for DrumsSpecialist or BassSpecialist (lowercase, 64 digits).
std::string pinned_model_digest(SeparationModel model);
// Test and developer-tool seam: accept the model file with this digest instead, process-wide.
void set_pinned_model_digest_for_testing(SeparationModel model, std::string sha256);

}  // namespace demix_core
