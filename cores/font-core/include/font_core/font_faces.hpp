#pragma once
// Picking one face out of a font collection by its family name.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace font_core {

// Number of faces: the count of a "ttcf" collection, 1 for a single font, 0 for other data.
std::uint32_t face_count(std::span<const std::uint8_t> font);

// Index of the first face whose family (name 1) or typographic family (name 16) equals
// `family`; nothing when no face has it or the tables are malformed.
std::optional<std::uint32_t> face_index_by_family(std::span<const std::uint8_t> font, std::string_view family);

}  // namespace font_core
