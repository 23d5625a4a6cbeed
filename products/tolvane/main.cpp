#include <iostream>
#include <string>
#include <vector>

#include "tolvane_app/command_line.hpp"
#include "tolvane_app_shell/shell_window.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return tolvane_app::run_command_line(args, std::cout, std::cerr, [](std::optional<std::filesystem::path> file) {
    return tolvane_app_shell::run_gui(tolvane_app_shell::window_icon(), std::move(file));
  });
}
