#pragma once
#include <filesystem>

#include "base_core/expected.hpp"
#include "sunder_core/error.hpp"

namespace sunder_core {

// Binds the ONNX Runtime library once per process (searched near the model and the resource
// roots, or named by ORT_DYLIB_PATH); a failure leaves the next call to try again.
base_core::expected<void, SunderError> ensure_runtime(const std::filesystem::path& model);

}  // namespace sunder_core
