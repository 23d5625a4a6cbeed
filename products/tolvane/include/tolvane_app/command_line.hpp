#pragma once
// The program's command-line face.
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base_core/expected.hpp"

namespace tolvane_app {

// Starts the window with the FILE to open and returns when it has closed; the error is the
// reason it could not start.
using GuiStarter = std::function<base_core::expected<void, std::string>(std::optional<std::filesystem::path> file)>;

// The FILE the first argument names: none when it begins with "-" or is not an existing file
// (links followed; a directory is not a file).
std::optional<std::filesystem::path> file_argument(const std::vector<std::string>& args);

// Answers the command line (arguments after the program name) and returns the exit code; every
// other form starts the GUI.
int run_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const GuiStarter& start_gui);

}  // namespace tolvane_app
