#include <iostream>
#include <string>
#include <vector>

#include "tolvane_app/command_line.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return tolvane_app::run_command_line(args, std::cout, std::cerr);
}
