/*
 * Picks a library file and ties it to the size and digest fixed at build time.
 * resolve_and_bind_onnx_runtime runs the whole chain: select a path, identify it, which hashes the
 * file, and bind it, which hashes it again before loading. A failing step ends the chain with its
 * own error. Selection looks only at whether a regular file exists, not at its content.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "file_identity.hpp"
#include "onnx_core/runtime_location.hpp"

namespace onnx_core {
namespace {

bool is_file(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::uint64_t pinned_runtime_size() { return TOLVANE_ORT_LIBRARY_SIZE; }

const std::string& pinned_runtime_sha256() {
  static const std::string digest = TOLVANE_ORT_LIBRARY_SHA256;
  return digest;
}

void RuntimeSearch::add_folder(const std::filesystem::path& folder) {
  if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
}

std::vector<std::filesystem::path> platform_library_candidates(const std::filesystem::path& folder) {
  // The order is the preference: the platform subfolder beats a library lying directly in the
  // folder.
  return {folder / "linux-x64/libonnxruntime.so", folder / "libonnxruntime.so", folder / "libonnxruntime.so.1"};
}

base_core::expected<std::filesystem::path, ModelRuntimeError> select_onnxruntime_library(const RuntimeSearch& search) {
  // An explicit path rules out the folders entirely, so a wrong one is reported and not hidden by
  // a search result.
  if (search.explicit_path) {
    if (is_file(*search.explicit_path)) return *search.explicit_path;
    return base_core::unexpected(ModelRuntimeError::unavailable("explicit ONNX Runtime library is not a file: " +
                                                                search.explicit_path->string()));
  }
  std::string searched;
  // Folder order outranks candidate order: the last candidate of the first folder wins over the
  // first candidate of the second.
  for (const auto& folder : search.folders) {
    for (const auto& candidate : platform_library_candidates(folder)) {
      if (is_file(candidate)) return candidate;
      if (!searched.empty()) searched += ", ";
      searched += candidate.string();
    }
  }
  if (searched.empty()) searched = "no supported platform candidates";
  return base_core::unexpected(
      ModelRuntimeError::unavailable("ONNX Runtime binary was not found. Searched: " + searched));
}

base_core::expected<OnnxRuntimeLocation, ModelRuntimeError> identify_onnx_runtime(const std::filesystem::path& path) {
  std::error_code ec;
  // The location keeps an absolute path, so a later change of working directory cannot redirect
  // the bind.
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) {
    return base_core::unexpected(ModelRuntimeError::unavailable(
        "exact ONNX Runtime library " + path.string() + " cannot be resolved: " + ec.message()));
  }
  // Opening a folder read-only would succeed, so this check gives that case a plain message before
  // any hashing.
  if (!is_file(absolute)) {
    return base_core::unexpected(
        ModelRuntimeError::unavailable("exact ONNX Runtime library is not a file: " + absolute.string()));
  }
  // The expectation is the library we ship, never what the found file says about itself.
  OnnxRuntimeLocation location{absolute, pinned_runtime_sha256(), pinned_runtime_size()};
  TRY_VOID(verify_onnx_runtime(location));
  return location;
}

base_core::expected<std::filesystem::path, ModelRuntimeError> resolve_and_bind_onnx_runtime(const RuntimeSearch& search) {
  auto selected = TRY(select_onnxruntime_library(search));
  auto location = TRY(identify_onnx_runtime(selected));
  TRY_VOID(bind_onnx_runtime(location));
  return selected;
}

}  // namespace onnx_core
