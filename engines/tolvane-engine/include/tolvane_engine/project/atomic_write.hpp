#pragma once
// Publishing a finished file in one step: written to a ".tolvane-project-XXXXXX.tmp" sibling,
// flushed, renamed over the target, folder flushed. On failure the target is untouched and
// the temporary file is gone.
#include <filesystem>
#include <string>
#include <string_view>

#include "base_core/expected.hpp"
#include "tolvane_engine/project/project_error.hpp"

namespace tolvane_engine {

// `display_name` names the file in "cannot publish {}: {}".
base_core::expected<void, ProjectError> write_file_atomically(const std::filesystem::path& target,
                                                              const std::string& display_name,
                                                              std::string_view bytes);

}  // namespace tolvane_engine
