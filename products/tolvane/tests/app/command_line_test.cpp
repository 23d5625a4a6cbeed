/*
 * Runs the built tolvane program with different arguments and checks its exit code and the exact
 * text on stdout and stderr. Command strings are put together from the quoted program path and
 * plain argument text, then handed to the shared run helper. The one exception calls file_argument
 * directly, so it needs neither a process nor a window system. Tests that need files make their
 * own temporary folder.
 */
#include "tolvane_testing/fixtures.hpp"

#include <gtest/gtest.h>

namespace {

using tolvane_testing::run;
using tolvane_testing::shell_quote;

// Quoted so that a build path with spaces stays one word. Callers append a space and their
// arguments after it.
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
  for (const char* args : {"--acceptance-smoke", "--acceptance-smoke --output-dir",
                           "--acceptance-smoke --out x", "--acceptance-smoke --output-dir a b"}) {
    // The arguments go in unquoted so that they split into words: the last case passes a and b as
    // two values where one folder is expected.
    auto r = run(tolvane() + " " + args);
    EXPECT_EQ(r.exit_code, 2) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_EQ(r.err, "Usage: tolvane --acceptance-smoke --output-dir <existing-directory>\n") << args;
  }
}

}  // namespace

namespace {

TEST(CommandLine, AcceptanceSmokeWritesItsFilesAndPrintsTheReport) {
  tolvane_testing::TempDir dir;
  auto r = run(tolvane() + " --acceptance-smoke --output-dir " + shell_quote(dir.path().string()));
  // Stops here on failure, since the checks below read files that only a successful run writes.
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, tolvane_testing::read_file(dir / "report.json") + "\n");
  EXPECT_NE(r.out.find("\"schema\": \"tolvane.acceptance-smoke.v1\""), std::string::npos);
  // rfind with position 0 can match only at index 0, so this is a prefix test that does not search
  // the rest of the file.
  EXPECT_EQ(tolvane_testing::read_file(dir / "groove.pdf").rfind("%PDF-1.5", 0), 0u);
  // Reads the MIDI file back with an independent parser. The set collapses repeated channels, so
  // [9] means that every note sits on zero-based channel 9, the General MIDI drum channel.
  auto mido = tolvane_testing::run_python(
      "import sys, mido\n"
      "m = mido.MidiFile(sys.argv[1])\n"
      "chans = {msg.channel for t in m.tracks for msg in t if msg.type == 'note_on'}\n"
      "print(m.type, m.ticks_per_beat, sorted(chans))\n",
      {(dir / "groove.mid").string()});
  EXPECT_EQ(mido.out, "1 480 [9]\n") << mido.err;
}

TEST(CommandLine, AcceptanceSmokeIntoAMissingFolderFails) {
  tolvane_testing::TempDir dir;
  // The folder is named but never created. A well-formed command that fails at its work exits 1,
  // while a malformed one exits 2.
  auto r = run(tolvane() + " --acceptance-smoke --output-dir " + shell_quote((dir / "missing").string()));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("Tolvane acceptance smoke failed: ", 0), 0u) << r.err;
}

}  // namespace

#include "tolvane_app/command_line.hpp"

namespace {

TEST(CommandLine, FileRuleTakesOnlyAnExistingFileAsFirstArgument) {
  tolvane_testing::TempDir dir;
  const auto file = dir / "take.wav";
  tolvane_testing::write_file(file, "x");
  std::filesystem::create_symlink(file, dir / "link.wav");
  struct Case {
    std::vector<std::string> args;
    bool is_file;
  };
  const Case cases[] = {
      {{file.string()}, true},
      {{(dir / "link.wav").string()}, true},
      {{file.string(), "--version"}, true},  // later arguments are never looked at
      {{dir.path().string()}, false},
      {{(dir / "missing.wav").string()}, false},
      {{"--version", file.string()}, false},
      {{"-x"}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    // The last row has no arguments, so args[0] may only be read for the message after the empty
    // check.
    EXPECT_EQ(tolvane_app::file_argument(c.args).has_value(), c.is_file) << (c.args.empty() ? "" : c.args[0]);
  }
}

TEST(CommandLine, WithoutAWindowSystemTheGuiReportsWhy) {
  for (const char* args : {"", "--version x", "--help x", "-V"}) {
    // env -u removes both variables for the child process only. A version or help flag followed by
    // another word is not that command any more, so it reaches the GUI start and fails there with
    // exit code 1.
    auto r = run("env -u DISPLAY -u WAYLAND_DISPLAY " + tolvane() + " " + args);
    EXPECT_EQ(r.exit_code, 1) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_EQ(r.err.rfind("Tolvane could not start: ", 0), 0u) << r.err;
  }
}

}  // namespace
