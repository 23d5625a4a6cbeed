#pragma once
// The program's command-line face.
#include <ostream>
#include <string>
#include <vector>

namespace tolvane_app {

// Answers the command line (arguments after the program name) and returns the exit code.
int run_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tolvane_app
