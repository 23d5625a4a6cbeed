#pragma once
// Runs a command line on a private X server (xvfb-run), for tests that open a real window.
#include <string>

#include "tolvane_testing/fixtures.hpp"

namespace wenlo_kit_testing {

// Parallel tests may race for a display number: a server that failed to start is tried again.
tolvane_testing::CommandResult xvfb_run(const std::string& command_line);

}  // namespace wenlo_kit_testing
