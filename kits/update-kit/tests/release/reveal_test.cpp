/*
 * Runs reveal_installer against shell scripts that take the place of the desktop programs and
 * write down their arguments. The file manager is asked first through gdbus; if that fails,
 * xdg-open gets the folder and runs on a thread of its own. The tests read the recorded arguments,
 * the error texts and the list of this process's threads. The scripts must be in place before the
 * call, because the fixture reduces PATH to their directory.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tolvane_testing/fixtures.hpp"
#include "update_kit_release/reveal.hpp"

namespace update_kit_release {
namespace {

namespace fs = std::filesystem;
using tolvane_testing::read_file;
using tolvane_testing::shell_quote;
using tolvane_testing::write_file;
using Clock = std::chrono::steady_clock;

// The names of this process's threads.
std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
    // A thread may end between the listing and the read; it is then simply not there.
    std::ifstream in(task.path() / "comm");
    std::string name;
    try {
      if (!std::getline(in, name)) continue;
    } catch (const std::ios_base::failure&) {
      continue;
    }
    names.push_back(name);
  }
  return names;
}

bool has_opener_thread() {
  const auto names = thread_names();
  // Linux keeps at most 15 characters of a thread name, and this text is exactly that long. A
  // longer name would appear here cut off.
  return std::find(names.begin(), names.end(), "desktop-path-op") != names.end();
}

// Stand-ins for gdbus and xdg-open on PATH that write their arguments, one a line.
class Reveal : public ::testing::Test {
protected:
  void SetUp() override {
    // PATH is replaced as a whole and not extended, so the machine's own gdbus and xdg-open can't
    // be found by name. The old value is kept for TearDown.
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    fs::create_directories(bin);
    fs::create_directories(folder);
    write_file(installer, "installer");
    ::setenv("PATH", bin.c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", old_path_.c_str(), 1); }
  // The script records its arguments before it runs the extra text, so a test can read them while
  // the script is still busy. Each run overwrites the record of the one before.
  void fake(const std::string& name, int exit_code, const std::string& then = "") const {
    write_file(bin / name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " +
                               shell_quote((dir / (name + ".args")).string()) + "\n" + then + "exit " +
                               std::to_string(exit_code) + "\n");
    // Without the execute permission the script couldn't be started.
    fs::permissions(bin / name, fs::perms::owner_all);
  }
  std::string args_of(const std::string& name) const {
    const fs::path file = dir / (name + ".args");
    // Tells a program that was never started from one started without arguments, whose record
    // would be an empty file.
    return fs::exists(file) ? read_file(file) : "(not run)";
  }

  // Has to stay above the paths below, which are built from it in the order of declaration.
  tolvane_testing::TempDir dir;
  fs::path bin = dir / "bin";
  // Holds characters that mean something to a shell, to a quoted argument or in a URI, so a
  // missing escape changes what the scripts record.
  fs::path folder = dir / "it's a \"dir\" $(touch pwned) 100%";
  fs::path installer = folder / "tolvane 0.1.13.AppImage";
  std::string old_path_;
};

TEST_F(Reveal, AsksTheFileManagerToShowTheFile) {
  fake("gdbus", 0);
  fake("xdg-open", 0);
  ASSERT_TRUE(reveal_installer(installer));
  // The single quote becomes %27 and the percent sign %25, while the slashes stay. No quote is
  // left inside that could end the quoted list item expected below.
  const std::string uri = "file://" + dir.path().string() +
                          "/it%27s%20a%20%22dir%22%20%24%28touch%20pwned%29%20100%25/tolvane%200.1.13.AppImage";
  EXPECT_EQ(args_of("gdbus"),
            "call\n--session\n--timeout\n5\n--dest\norg.freedesktop.FileManager1\n--object-path\n"
            "/org/freedesktop/FileManager1\n--method\norg.freedesktop.FileManager1.ShowItems\n['" +
                uri + "']\n''\n");
  EXPECT_EQ(args_of("xdg-open"), "(not run)");
  EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST_F(Reveal, OpensTheFolderWhenTheFileManagerCannotShowIt) {
  fake("gdbus", 1);
  // The opener thread lives as long as xdg-open does.
  fake("xdg-open", 0, "while [ ! -e " + shell_quote((dir / "release").string()) + " ]; do /bin/sleep 0.05; done\n");
  ASSERT_TRUE(reveal_installer(installer));
  // The reveal returns once xdg-open has started, not once it has done anything.
  const auto until = Clock::now() + std::chrono::seconds(30);
  // The record can exist before its text is written, so the wait is for the line end and not just
  // for the file.
  while (!args_of("xdg-open").ends_with("\n") && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(args_of("xdg-open"), folder.string() + "\n");
  EXPECT_TRUE(has_opener_thread());
  // Lets the waiting script finish, and its thread should go with it.
  write_file(dir / "release", "");
  while (has_opener_thread() && Clock::now() < until + std::chrono::seconds(30))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(has_opener_thread()) << "the opener thread ends with its program";
}

TEST_F(Reveal, NamesWhatWentWrong) {
  const fs::path missing = dir / "gone.AppImage";
  struct Case {
    fs::path path;
    std::string error;
  };
  // The last case sets up no scripts. The PATH directory is empty, so no program can be started
  // and the system's text for a missing file is reported.
  const Case cases[] = {
      {missing, "desktop delivery path does not exist: " + missing.string()},
      {folder, "desktop delivery path is not a file: " + folder.string()},
      {installer,
       "could not reveal desktop delivery " + installer.string() + ": No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    const auto revealed = reveal_installer(c.path);
    ASSERT_FALSE(revealed) << c.path;
    EXPECT_EQ(revealed.error().to_string(), c.error);
  }
}

TEST_F(Reveal, MakesARelativePathAbsolute) {
  fake("gdbus", 0);
  const fs::path old = fs::current_path();
  fs::current_path(folder);
  const auto revealed = reveal_installer("tolvane 0.1.13.AppImage");
  // Restored before the assertion, which would otherwise leave the test early with the working
  // directory still changed.
  fs::current_path(old);
  ASSERT_TRUE(revealed);
  EXPECT_NE(args_of("gdbus").find("['file://" + dir.path().string() + "/"), std::string::npos) << args_of("gdbus");
  EXPECT_EQ(simplify_verbatim_path("/a/b"), fs::path("/a/b"));
}

}  // namespace
}  // namespace update_kit_release
