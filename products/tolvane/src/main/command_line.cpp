/*
 * Handles the command-line modes that need no window and returns the process exit code: 0 for
 * success, 1 for a failed run and 2 for wrong usage.
 */
#include "tolvane_app/command_line.hpp"

#include "base_core/version.hpp"
#include "tolvane_engine/export/acceptance_smoke.hpp"

namespace tolvane_app {

int run_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // The first argument alone claims this mode, so a missing directory gets the usage text and code
  // 2 instead of falling through to the checks below.
  if (!args.empty() && args[0] == "--acceptance-smoke") {
    if (args.size() == 3 && args[1] == "--output-dir") {
      auto report = tolvane_engine::run_acceptance_smoke(args[2]);
      if (!report) {
        err << "Tolvane acceptance smoke failed: " << report.error() << "\n";
        return 1;
      }
      out << *report << "\n";
      return 0;
    }
    err << "Usage: tolvane --acceptance-smoke --output-dir <existing-directory>\n";
    return 2;
  }
  if (args.size() == 1 && args[0] == "--version") {
    out << "tolvane " << base_core::kProductVersion << "\n";
    return 0;
  }
  if (args.size() == 1 && args[0] == "--help") {
    out << "Tolvane\n\nUsage: tolvane [FILE | --acceptance-smoke --output-dir <directory> | --version | --help]\n";
    return 0;
  }
  err << "Tolvane could not start: this build has no window yet\n";
  return 1;
}

}  // namespace tolvane_app
