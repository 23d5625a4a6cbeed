#pragma once
// Which exact ONNX Runtime library file to load, and the one-library-per-process latch (set
// by the first library that loads).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base_core/expected.hpp"
#include "onnx_core/runtime_error.hpp"

namespace onnx_core {

struct OnnxRuntimeLocation {
  std::filesystem::path library_path;  // absolute
  std::string expected_sha256;         // 64 lowercase hex digits
  std::uint64_t expected_size = 0;
  bool operator==(const OnnxRuntimeLocation&) const = default;
};

struct RuntimeSearch {
  std::vector<std::filesystem::path> folders;
  std::optional<std::filesystem::path> explicit_path;

  void set_explicit(std::filesystem::path path) { explicit_path = std::move(path); }
  // Appends unless an equal path is already listed.
  void add_folder(const std::filesystem::path& folder);
};

// The size and digest of the library this build ships with.
std::uint64_t pinned_runtime_size();
const std::string& pinned_runtime_sha256();

// folder/"linux-x64/libonnxruntime.so", folder/"libonnxruntime.so", folder/"libonnxruntime.so.1".
std::vector<std::filesystem::path> platform_library_candidates(const std::filesystem::path& folder);
// The explicit file, or the first existing candidate of the folders.
base_core::expected<std::filesystem::path, ModelRuntimeError> select_onnxruntime_library(const RuntimeSearch& search);
// Makes the path absolute and checks the file against the pinned size and digest.
base_core::expected<OnnxRuntimeLocation, ModelRuntimeError> identify_onnx_runtime(const std::filesystem::path& path);
// Re-measures the file and compares it with the location.
base_core::expected<void, ModelRuntimeError> verify_onnx_runtime(const OnnxRuntimeLocation& location);
// Loads the library (once per process) from the very descriptor whose bytes were checked.
base_core::expected<void, ModelRuntimeError> bind_onnx_runtime(const OnnxRuntimeLocation& location);
// select, identify, bind; returns the selected path as selected.
base_core::expected<std::filesystem::path, ModelRuntimeError> resolve_and_bind_onnx_runtime(const RuntimeSearch& search);

}  // namespace onnx_core
