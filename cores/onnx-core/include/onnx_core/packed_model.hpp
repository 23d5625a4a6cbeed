#pragma once
// Packed model files: "OPAK", version 1, byte stride, decoded length, SHA-256, zstd payload.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base_core/expected.hpp"

namespace onnx_core {

inline constexpr std::size_t kPackedHeaderBytes = 46;

// The path with ".opak" appended to the whole name.
std::filesystem::path packed_sibling_path(const std::filesystem::path& path);
// The path when it is a regular file, else its packed sibling when that is one.
std::optional<std::filesystem::path> resolve_model_path(const std::filesystem::path& path);
// True when the bytes begin with "OPAK" and version 1.
bool is_packed_model_bytes(std::span<const std::uint8_t> bytes);
// The 64-digit lowercase digest of the decoded model recorded in a packed header.
std::optional<std::string> packed_model_digest(std::span<const std::uint8_t> bytes);
// Decodes and de-shuffles the payload, checking its length and the header's digest; the
// decoder never produces more than the declared length plus one byte.
base_core::expected<std::vector<std::uint8_t>, std::string> unpack_packed_model(std::span<const std::uint8_t> file);

}  // namespace onnx_core
