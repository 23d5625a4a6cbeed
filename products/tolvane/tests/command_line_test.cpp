/*
 * Runs the built program as a separate process and compares its exit code and both output streams
 * exactly. Any change to the version, help or usage text has to be repeated here.
 */
#include "tolvane_testing/fixtures.hpp"

#include <gtest/gtest.h>

namespace {

using tolvane_testing::run;
using tolvane_testing::shell_quote;

// Quoted because the command is put together as one string and the path may contain spaces.
std::string tolvane() { return shell_quote((tolvane_testing::bin_dir() / "tolvane").string()); }

TEST(CommandLine, VersionAndHelpPrintExactBytes) {
  struct Case { const char* args; const char* out; };
  const Case cases[] = {
      {"--version", "tolvane 0.1.12\n"},
      {"--help", "Tolvane\n\nUsage: tolvane [FILE | --acceptance-smoke --output-dir <directory> | --version | --help]\n"},
  };
  for (const auto& c : cases) {
    auto r = run(tolvane() + " " + c.args);
    EXPECT_EQ(r.exit_code, 0) << c.args;
    EXPECT_EQ(r.out, c.out) << c.args;
    EXPECT_EQ(r.err, "") << c.args;
  }
}

TEST(CommandLine, MalformedSmokeCommandsExitTwoWithUsage) {
  // In turn: no flag, no directory after it, a wrong flag, and one argument too many. The usage
  // text must go to the error stream and leave standard output empty.
  for (const char* args : {"--acceptance-smoke", "--acceptance-smoke --output-dir",
                           "--acceptance-smoke --out x", "--acceptance-smoke --output-dir a b"}) {
    auto r = run(tolvane() + " " + args);
    EXPECT_EQ(r.exit_code, 2) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_EQ(r.err, "Usage: tolvane --acceptance-smoke --output-dir <existing-directory>\n") << args;
  }
}

}  // namespace
