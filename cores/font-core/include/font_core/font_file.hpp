#pragma once
// Reading font files safely: regular files only, bounded in size, brotli optional.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace font_core {

// Largest font file read, and largest brotli output decoded.
inline constexpr std::size_t kMaxFontBytes = std::size_t{64} << 20;

// At least 12 bytes starting with a TrueType, CFF ("OTTO"), "true" or collection ("ttcf") tag.
bool is_font_data(std::span<const std::uint8_t> bytes);

// Whole contents of a regular file of at most `limit` bytes; FIFOs, devices and folders are
// refused without blocking on them.
std::optional<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& path,
                                                          std::size_t limit = kMaxFontBytes);

// Brotli-decodes into at most kMaxFontBytes; the result must be font data.
std::optional<std::vector<std::uint8_t>> decode_brotli(std::span<const std::uint8_t> compressed);

// Reads a file, decodes it when its extension is exactly ".br", and keeps it only when it is
// font data.
std::optional<std::vector<std::uint8_t>> load_font_file(const std::filesystem::path& path);

}  // namespace font_core
