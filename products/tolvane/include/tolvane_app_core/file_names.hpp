#pragma once
// File names the commands offer and the extensions they make sure of.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane_app_core {

// The title as a file name with `extension` ("tolv", "pdf", "mid"): spaces, "/", "\" and
// control characters as "_", a leading "." or "-" as "_", "Untitled_Groove" when nothing is
// left, at most 200 bytes before the extension, cut between characters.
std::string default_file_name(std::string_view title, std::string_view extension);
// The path with ".<extension>" appended unless its extension already equals it (ASCII case
// ignored).
std::filesystem::path with_filter_extension(const std::filesystem::path& path, std::string_view extension);
// The lower-cased (ASCII) extension without the dot; empty when missing or not UTF-8.
std::string lower_extension(const std::filesystem::path& path);
// The file name as the window shows it, stray bytes replaced by U+FFFD; none without a name.
std::optional<std::string> shown_file_name(const std::filesystem::path& path);
bool is_valid_utf8(std::string_view text);

}  // namespace tolvane_app_core
