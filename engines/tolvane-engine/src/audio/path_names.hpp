#pragma once
// The last component of a path as the project names files by.
#include <filesystem>
#include <optional>
#include <string>

namespace tolvane_engine::audio_source {

// Trailing separators and "." components are ignored; none for "..", "." or an empty path.
std::optional<std::string> file_name_of(const std::filesystem::path& path);

}  // namespace tolvane_engine::audio_source
