/*
 * Maps the arguments to a text reply, the smoke run or the window, and returns the exit code: 0
 * for success, 1 for a failed run or start, 2 for misused smoke arguments. Whatever matches no
 * option falls through to the window.
 */
#include "tolvane_app/command_line.hpp"

#include "base_core/version.hpp"
#include "tolvane_engine/export/acceptance_smoke.hpp"

namespace tolvane_app {

std::optional<std::filesystem::path> file_argument(const std::vector<std::string>& args) {
  // Testing for empty strings first keeps the [0][0] read on a real character.
  if (args.empty() || args[0].empty() || args[0][0] == '-') return std::nullopt;
  std::error_code ec;
  const std::filesystem::path path(args[0]);
  // With an error_code, a failed lookup yields no file instead of throwing.
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status) || std::filesystem::is_directory(status)) return std::nullopt;
  return path;
}

int run_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const GuiStarter& start_gui) {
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
  // "--version x" also lands here: two arguments miss the size test, and the leading '-' gives no
  // file.
  auto ran = start_gui(file_argument(args));
  if (!ran) {
    err << "Tolvane could not start: " << ran.error() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace tolvane_app
