#pragma once
// The built-in "HTDemucs-ORT" manifest and the check of a local four-stem model file against it.
#include <cstdint>
#include <filesystem>
#include <string>

#include "base_core/expected.hpp"
#include "sunder_core/types.hpp"

namespace demix_core {

// The manifest text the program holds, with the pinned digest and size of its one artifact.
std::string htdemucs_ort_manifest_text();

// Accepts a file whose SHA-256 is the built-in artifact's; returns the parsed manifest with the path.
// The error text is "model file does not exist: {}", "model checksum mismatch: {}", the system's
// I/O text or the JSON reader's message.
base_core::expected<sunder_core::PreparedModel, std::string> load_classic_model(const std::filesystem::path& path);

// Test and developer-tool seam: pin this artifact digest and size instead, process-wide.
void set_classic_artifact_for_testing(std::string sha256, std::uint64_t size_bytes);

}  // namespace demix_core
