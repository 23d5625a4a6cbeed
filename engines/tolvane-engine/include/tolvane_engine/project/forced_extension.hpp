#pragma once
// The one rule for every save and export that forces its file's extension: a forced name that
// points at an existing file the user never chose (notes.txt becoming notes.pdf) is refused
// rather than replaced.
#include <filesystem>
#include <string>
#include <string_view>

#include "base_core/expected.hpp"

namespace tolvane_engine {

// The path with that extension; an extension equal to it ignoring ASCII case is kept.
std::filesystem::path with_forced_extension(const std::filesystem::path& path, std::string_view extension);
// with_forced_extension, refused when it names another existing entry than `chosen`:
// "{action} stopped: {name} already exists and was not the file chosen; choose that file to replace it.",
// when the name is too long for the file system, or with the system's text when it cannot be looked up.
base_core::expected<std::filesystem::path, std::string> forced_extension_target(const std::filesystem::path& chosen,
                                                                                std::string_view extension,
                                                                                std::string_view action);
// The last component when it names an entry (not empty, "." or ".."), else empty.
std::string_view path_file_name(const std::filesystem::path& path);

}  // namespace tolvane_engine
