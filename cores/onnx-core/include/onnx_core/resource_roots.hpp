#pragma once
// Where the separation model and the ONNX Runtime library are looked for.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base_core/expected.hpp"
#include "onnx_core/runtime_location.hpp"

namespace onnx_core {

// A set, non-empty environment variable as a path; an empty value names no folder.
std::optional<std::filesystem::path> env_path(const char* name);

// Ordered resource roots (TOLVANE_RESOURCES, beside the executable, XDG and install folders,
// the development checkout); consecutive duplicates dropped.
std::vector<std::filesystem::path> resolve_resource_roots();
// TOLVANE_HTDEMUCS_ORT_MODEL_PATH, or the first htdemucs_ft_drums.onnx under the roots.
base_core::expected<std::filesystem::path, std::string> resolve_htdemucs_model();
// Where the model file goes in the user's own data folder (one of the places searched), for
// telling a user where to put it; none without a home folder.
std::optional<std::filesystem::path> user_model_path();
// Searches near the model (when one is named) and under the roots; identifies (does not load)
// the library found.
base_core::expected<OnnxRuntimeLocation, std::string> resolve_onnxruntime(const std::filesystem::path& model_path);

}  // namespace onnx_core
