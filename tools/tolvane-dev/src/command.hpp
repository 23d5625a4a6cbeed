#pragma once
// Subcommand registry of tolvane-dev. A command file registers itself with a static
// `tolvane_dev::Registration`; its function gets the arguments after the subcommand name
// and returns the exit code.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane_dev {

using CommandFn = int (*)(std::span<const std::string> args);

struct Command {
  std::string_view name;
  std::string_view usage;
  CommandFn run;
};

std::vector<Command>& commands();

struct Registration {
  Registration(std::string_view name, std::string_view usage, CommandFn run) {
    commands().push_back(Command{name, usage, run});
  }
};

}  // namespace tolvane_dev
