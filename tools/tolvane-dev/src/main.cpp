/*
 * Runs the command whose name equals the first argument and returns its result as the exit status,
 * or 2 when no command is given or known.
 */
#include <algorithm>
#include <iostream>

#include "command.hpp"

namespace tolvane_dev {
std::vector<Command>& commands() {
  // Created on the first call, so the list can be filled even before main starts.
  static std::vector<Command> all;
  return all;
}
}  // namespace tolvane_dev

int main(int argc, char** argv) {
  auto& all = tolvane_dev::commands();
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  if (argc < 2 || std::string_view(argv[1]) == "--help") {
    std::cerr << "usage: tolvane-dev COMMAND [ARGS]\ncommands:\n";
    for (const auto& c : all) std::cerr << "  " << c.usage << "\n";
    return argc < 2 ? 2 : 0;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  for (const auto& c : all) {
    if (c.name == argv[1]) return c.run(args);
  }
  std::cerr << "tolvane-dev: unknown command " << argv[1] << "\n";
  return 2;
}
