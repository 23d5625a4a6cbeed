#include "wenlo_kit_testing/xvfb.hpp"

namespace wenlo_kit_testing {

tolvane_testing::CommandResult xvfb_run(const std::string& command_line) {
  tolvane_testing::CommandResult result;
  for (int attempt = 0; attempt < 4; ++attempt) {
    result = tolvane_testing::run("xvfb-run -a -s '-screen 0 1920x1080x24 -nolisten tcp' " + command_line);
    const bool server_failed = result.err.find("Xvfb failed to start") != std::string::npos ||
                               result.err.find("Server is already active") != std::string::npos;
    if (!server_failed) break;
  }
  return result;
}

}  // namespace wenlo_kit_testing
