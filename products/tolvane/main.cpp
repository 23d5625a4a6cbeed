#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "tolvane_app/command_line.hpp"
#include "tolvane_app_shell/shell_window.hpp"
#include "tolvane_engine/worker/background_worker.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const int code = tolvane_app::run_command_line(args, std::cout, std::cerr, [](std::optional<std::filesystem::path> file) {
    return tolvane_app_shell::run_gui(tolvane_app_shell::window_icon(), std::move(file));
  });
  // A job that outlasted the worker's grace still runs: the process ends without running static
  // destructors under it.
  if (tolvane_engine::worker_threads_left_running() > 0) {
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(code);
  }
  return code;
}
