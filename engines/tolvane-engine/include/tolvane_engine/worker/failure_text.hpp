#pragma once
// What the window shows when a job on a file fails: one sentence that names the file and says
// what failed.
#include <filesystem>
#include <string>
#include <string_view>

namespace tolvane_engine {

// "Could not {verb} {name}: {reason}", the name lossy where it is not UTF-8, the reason's first
// word in lower case unless it is a name (a second capital), and a full stop at the end.
std::string file_failure_text(std::string_view verb, const std::filesystem::path& path, std::string_view reason);

}  // namespace tolvane_engine
