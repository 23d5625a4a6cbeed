/*
 * Hands the command line to the display script as one shell-quoted argument, so its spaces and
 * quotes reach the script unchanged.
 */
#include "wenlo_kit_testing/xvfb.hpp"

namespace wenlo_kit_testing {

tolvane_testing::CommandResult xvfb_run(const std::string& command_line) {
  const auto script = tolvane_testing::source_dir() / "kits/wenlo-kit/testing/scripts/private_display.sh";
  return tolvane_testing::run("bash " + tolvane_testing::shell_quote(script.string()) + " " +
                              tolvane_testing::shell_quote(command_line));
}

}  // namespace wenlo_kit_testing
