/*
 * Checks the command line that the file dialogs hand to zenity and how they read its output and
 * exit code, then the parsing of typed tempo text. A script placed first on PATH logs its
 * arguments and prints a canned answer, so a test calls the dialog code and then reads the log
 * back. PATH belongs to the whole process: a fake changes it when built and restores it when
 * destroyed, so fakes may nest or follow each other but must not overlap in any other order.
 */
#include "tolvane_app_shell/native_dialogs.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tolvane_app_shell/tempo_text.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace {

using tolvane_app_core::FileDialogKind;
using tolvane_app_core::file_dialog_request;
using tolvane_app_shell::NativeFileDialogs;

// A line counts only once its newline is seen: "a\n\nb\n" gives "a", "" and "b", while text after
// the last newline is dropped. An argument with a newline inside would come back as two.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      out.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  return out;
}

// A zenity stand-in first on PATH: logs one argument per line, prints the answer, exits with
// the code asked for.
struct FakeZenity {
  tolvane_testing::TempDir dir;
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  explicit FakeZenity(const std::string& answer, int code = 0) {
    std::ofstream script(dir / "zenity");
    // The quoted "$@" keeps an argument with spaces whole and leaves out the program name. The log
    // is appended to, so two dialogs under one fake add up. The log path and the answer stand
    // between single quotes and so must not contain one.
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << (dir / "argv.log").string() << "'; done\n"
           << "printf '%s\\n' '" << answer << "'\nexit " << code << "\n";
    // Closed before it is run, because Linux refuses to execute a file that is still open for
    // writing.
    script.close();
    std::filesystem::permissions(dir / "zenity", std::filesystem::perms::owner_all);
    setenv("PATH", (dir.path().string() + ":" + old_path).c_str(), 1);
  }
  ~FakeZenity() { setenv("PATH", old_path.c_str(), 1); }
  std::vector<std::string> argv() const { return lines_of(tolvane_testing::read_file(dir / "argv.log")); }
};

TEST(FileDialogs, ZenityArgumentsForEachDialog) {
  struct Case {
    FileDialogKind kind;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {FileDialogKind::OpenProject,
       {"zenity", "--file-selection", "--title=Open Tolvane Project", "--file-filter=Tolvane Project | *.tolv *.TOLV *.json *.JSON"}},
      {FileDialogKind::ImportMidi,
       {"zenity", "--file-selection", "--title=Import Drum MIDI", "--file-filter=MIDI | *.mid *.MID *.midi *.MIDI"}},
      {FileDialogKind::ExportMidi,
       {"zenity", "--file-selection", "--title=Export General MIDI Drums", "--file-filter=MIDI File | *.mid *.MID", "--save",
        "--confirm-overwrite", "--filename=Groove.mid"}},
  };
  for (const auto& c : cases) {
    auto request = file_dialog_request(c.kind);
    if (request.save) request.initial_name = "Groove.mid";
    EXPECT_EQ(tolvane_app_shell::zenity_file_args(request), c.args);
  }
  auto audio = file_dialog_request(FileDialogKind::OpenAudio);
  const auto args = tolvane_app_shell::zenity_file_args(audio);
  // Index 3 is the filter, after the program, the mode and the title.
  EXPECT_NE(args[3].find("*.aiff *.AIFF"), std::string::npos);
  // The space after the pattern keeps "*.aiff" from counting as "*.aif".
  EXPECT_EQ(args[3].find("*.aif "), std::string::npos);
}

TEST(FileDialogs, NamesAreArgumentsAndNeverShellText) {
  FakeZenity zenity("/tmp/out.tolv");
  NativeFileDialogs dialogs(nullptr);
  auto request = file_dialog_request(FileDialogKind::SaveProject);
  // If a shell read this name, the $(touch ...) part would create x in the temporary directory,
  // which the last check looks for.
  const std::string name = "It's \"my\" $(touch " + (zenity.dir / "x").string() + ") `id`.tolv";
  request.initial_name = name;
  // The script prints a newline after the path; the returned path must not carry it.
  EXPECT_EQ(dialogs.choose_file(request), std::filesystem::path("/tmp/out.tolv"));
  const auto argv = zenity.argv();
  ASSERT_FALSE(argv.empty());
  EXPECT_EQ(argv.back(), "--filename=" + name);
  EXPECT_FALSE(std::filesystem::exists(zenity.dir / "x"));
}

TEST(FileDialogs, CancelMissingProgramAndReplaceQuestion) {
  std::vector<std::string> errors;
  NativeFileDialogs dialogs([&](std::string e) { errors.push_back(std::move(e)); });
  {
    FakeZenity cancel("", 1);
    EXPECT_EQ(dialogs.choose_file(file_dialog_request(FileDialogKind::OpenAudio)), std::nullopt);
    EXPECT_TRUE(errors.empty());
  }
  {
    FakeZenity yes("", 0);
    EXPECT_TRUE(dialogs.confirm_replace("/tmp/a <b>&.pdf"));
    const auto argv = yes.argv();
    // The log has no program name, so the first option is at 0 here but at 1 in the lists from
    // zenity_file_args.
    EXPECT_EQ(argv[0], "--question");
    EXPECT_EQ(argv.back(), "--text=A file named \"a <b>&.pdf\" already exists. Replace it?");
  }
  {
    FakeZenity no("", 1);
    EXPECT_FALSE(dialogs.confirm_replace("/tmp/a.pdf"));
  }
  const std::string old = std::getenv("PATH");
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  const std::string old_bus = bus ? bus : "";
  setenv("PATH", "/nonexistent", 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);  // and no desktop portal
  EXPECT_EQ(dialogs.choose_file(file_dialog_request(FileDialogKind::OpenAudio)), std::nullopt);
  setenv("PATH", old.c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", old_bus.c_str(), 1);
  // One error in all: the cancel and both replace answers above added none to the shared list.
  EXPECT_EQ(errors, std::vector<std::string>{"File dialogs need zenity or a desktop file chooser."});
}

TEST(TempoText, ParsesNumbersAndRefusesTheRest) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // Spaces are dropped, a comma works as the decimal point and U+2212 as a minus. That literal is
  // split because "40" would otherwise be read as more hex digits of \x92. 1e999 is refused
  // because it overflows a double.
  const Case cases[] = {
      {"1 2 0", 120.0}, {"119,5", 119.5}, {"\xE2\x88\x92" "40", -40.0}, {"+96", 96.0}, {"1.2e2", 120.0},
      {"", std::nullopt}, {"12a", std::nullopt}, {"inf", std::nullopt}, {"Infinity", std::nullopt},
      {"nan", std::nullopt}, {"-inf", std::nullopt}, {"1e999", std::nullopt}, {"++1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(tolvane_app_shell::parse_tempo_text(c.text), c.value) << c.text;
}

}  // namespace
