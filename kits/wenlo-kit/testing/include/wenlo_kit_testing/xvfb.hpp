#pragma once
// Runs a command line on a private X server, for tests that open a real window.
#include <string>

#include "tolvane_testing/fixtures.hpp"

namespace wenlo_kit_testing {

// The server picks a free display itself, so tests run side by side never meet on one.
tolvane_testing::CommandResult xvfb_run(const std::string& command_line);

}  // namespace wenlo_kit_testing
