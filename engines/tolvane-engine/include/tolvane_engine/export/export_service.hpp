#pragma once
// Score exports: the score is normalized, the extension forced, and the bytes published in one
// atomic step, so a failed export never leaves a half-written file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base_core/expected.hpp"
#include "score_core/drum_score.hpp"
#include "tolvane_engine/project/forced_extension.hpp"

namespace tolvane_engine {

// Writes the PDF drum sheet, spelled on the view's grid (0..5, 3 is sixteenths); returns the path
// written (extension "pdf").
base_core::expected<std::filesystem::path, std::string> export_pdf(const score_core::DrumScore& score,
                                                                   const std::filesystem::path& target,
                                                                   std::uint8_t grid_index = 3);
// Writes the General MIDI drum file; returns the path written (extension "mid").
base_core::expected<std::filesystem::path, std::string> export_midi(const score_core::DrumScore& score,
                                                                    const std::filesystem::path& target);

// Publishes the bytes atomically; "export output must name a file" without a file name.
base_core::expected<void, std::string> write_export_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tolvane_engine
