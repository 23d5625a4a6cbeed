#pragma once
// PNG files of RGBA pixels (screenshots of the window, the window icon).
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base_core/expected.hpp"

namespace wenlo_kit {

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // top row first
};

// Writes 8-bit RGBA; the error is the reason in words.
base_core::expected<void, std::string> write_png(const std::filesystem::path& path, const PngImage& image);
base_core::expected<PngImage, std::string> read_png(const std::filesystem::path& path);
// An image carried in memory (the window icon).
base_core::expected<PngImage, std::string> decode_png(std::span<const std::uint8_t> bytes);

}  // namespace wenlo_kit
