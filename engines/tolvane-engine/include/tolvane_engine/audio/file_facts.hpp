#pragma once
// Facts about a source file in the form the project stores them.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace tolvane_engine {

// Milliseconds since 1970-01-01 UTC; none before it; the largest value beyond the range.
std::optional<std::uint64_t> modified_unix_ms(const struct timespec& modified);
// The file name without its last extension; none without a name or when it is not UTF-8.
std::optional<std::string> path_file_stem(const std::filesystem::path& path);
// The path as text, invalid UTF-8 replaced by U+FFFD.
std::string path_to_text_lossy(const std::filesystem::path& path);

}  // namespace tolvane_engine
