#pragma once
// Proves a model file is the expected one and hands back the very bytes that were checked.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base_core/expected.hpp"
#include "demix_core/demix_error.hpp"
#include "demix_core/separation_types.hpp"

namespace demix_core {

// Reads the model (or its ".opak" sibling) once, checks its SHA-256 against `expected_sha256`
// (for a packed file: the decoded model's digest) and returns the ONNX bytes. Files verified
// before are recognised by path, device, inode, size and both file times.
base_core::expected<std::vector<std::uint8_t>, DemixError> verify_model_file(const std::filesystem::path& path,
                                                                             const std::string& expected_sha256,
                                                                             const SeparationOptions& options);

// Lowercase hexadecimal of the bytes, appended to `out`.
void hex_lower(const std::uint8_t* bytes, std::size_t count, std::string& out);

}  // namespace demix_core
