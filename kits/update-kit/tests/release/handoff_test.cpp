/*
 * Checks that an installer is started only once the process that handed it off has exited, and
 * only if the file still matches its recorded hash. StandInParent runs the helper as a separate
 * process, kept alive by an open pipe, and Subreaper lets the test collect the shell that the
 * helper leaves behind. A test waits for "armed", acts while the parent lives, calls end() and
 * then wait_for_orphan(), and looks for the marker the fake installer writes. end() has to come
 * first, because wait_for_orphan() takes whichever child ends next, the helper included. The last
 * test calls launch_installer directly and expects a refusal.
 */
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include "base_core/sha256.hpp"
#include "tolvane_testing/fixtures.hpp"
#include "update_kit_release/handoff.hpp"
#include "update_kit_testing/test_product.hpp"

namespace update_kit_release {
namespace {

namespace fs = std::filesystem;
using tolvane_testing::read_file;
using tolvane_testing::shell_quote;
using tolvane_testing::write_file;
using Clock = std::chrono::steady_clock;

// Makes this process the reaper of orphaned descendants, so the hand-off shell, orphaned when
// its stand-in parent exits, can be waited for here.
class Subreaper {
public:
  Subreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~Subreaper() {
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    // Collects children that have already ended. WNOHANG makes waitpid return 0 for those still
    // running, so the destructor can't hang.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }
  // The exit code of the next descendant to end, or -1 when none ends in time.
  int wait_for_orphan(std::chrono::seconds limit) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
      int status = 0;
      // A result of 0 (still running) or -1 (no child yet) means try again, since the shell
      // becomes a child here only when its parent exits. Death by a signal gives 128, which can't
      // be confused with the 0 and 1 the tests expect.
      if (::waitpid(-1, &status, WNOHANG) > 0) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
};

// A stand-in application: hands the installer off and lives until end() closes its input.
class StandInParent {
public:
  StandInParent(const fs::path& cwd, const fs::path& installer, const std::string& sha, std::uint64_t size)
      : out_(cwd / "parent.out") {
    // The cd makes a stray "touch pwned" land in the folder the tests inspect. The exec replaces
    // popen's shell with the helper, so pclose waits for the helper itself.
    const std::string command = "cd " + shell_quote(cwd.string()) + " && exec " +
                                shell_quote(UPDATE_KIT_RELEASE_HELPER) + " hand-off " +
                                shell_quote(installer.string()) + " " + sha + " " + std::to_string(size) + " >" +
                                shell_quote(out_.string());
    // Mode "w" makes this pipe the helper's standard input.
    pipe_ = ::popen(command.c_str(), "w");
  }
  ~StandInParent() { end(); }
  // What the helper printed once it returned from the hand-off.
  std::string said() const {
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < until) {
      const std::string text = fs::exists(out_) ? read_file(out_) : "";
      // The closing newline shows that the line is complete; without it the text may be half
      // written.
      if (text.ends_with("\n")) return text.substr(0, text.size() - 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "(nothing)";
  }
  // pclose closes the pipe and then waits for the helper, so the parent is gone when this returns.
  // The null pointer makes a second call, such as the destructor's, do nothing.
  void end() {
    if (pipe_ != nullptr) ::pclose(pipe_);
    pipe_ = nullptr;
  }

private:
  fs::path out_;
  FILE* pipe_ = nullptr;
};

// The NUL-separated entries of a /proc file (cmdline, environ); none when it cannot be read.
std::vector<std::string> proc_entries(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> entries;
  for (std::size_t start = 0; start < text.size();) {
    // The min covers a last entry without a NUL: for "a\0b" the second find gives npos, which
    // becomes 3, and "b" is taken.
    const std::size_t end = std::min(text.find('\0', start), text.size());
    entries.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

// The arguments of the process whose environment holds entry, waiting for it to appear.
std::optional<std::vector<std::string>> argv_of_process_with(const std::string& entry) {
  const auto until = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < until) {
    std::error_code ec;
    for (const auto& process : fs::directory_iterator("/proc", ec)) {
      // A process that has ended or may not be read gives no entries and is passed over.
      const auto environment = proc_entries(process.path() / "environ");
      if (std::find(environment.begin(), environment.end(), entry) == environment.end()) continue;
      // Between fork and exec the child still shows the parent's arguments.
      auto argv = proc_entries(process.path() / "cmdline");
      if (!argv.empty() && argv[0] == "/bin/sh") return argv;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

class Handoff : public ::testing::Test {
protected:
  // A fake installer under a folder whose name a shell would misread, that records the path it
  // was started by.
  void SetUp() override {
    fs::create_directories(folder);
    write_file(installer, "#!/bin/sh\nprintf '%s' \"$0\" > " + shell_quote(marker.string()) + "\n");
    fs::permissions(installer, fs::perms::owner_all);
    // Taken from the file as written, so the hand-off starts from a record that matches.
    sha = base_core::sha256_hex(read_file(installer));
    size = fs::file_size(installer);
  }

  // Declared first because the paths below are built from it. The reaper comes last and so is
  // destroyed before the folder is removed.
  tolvane_testing::TempDir dir;
  // A quoting mistake would run one of the touch commands, and the file it creates gives the
  // mistake away.
  fs::path folder = dir / "it's a \"dir\" $(touch pwned) `touch pwned2`";
  fs::path installer = folder / "tolvane 0.1.13 $(touch pwned).AppImage";
  fs::path marker = dir / "marker";
  std::string sha;
  std::uint64_t size = 0;
  Subreaper reaper;
};

TEST_F(Handoff, StartsTheInstallerOnlyAfterTheParentExits) {
  StandInParent parent(dir.path(), installer, sha, size);
  ASSERT_EQ(parent.said(), "armed");
  // Gives an installer started too early time to leave its marker.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(marker)) << "the installer ran while its parent was still running";
  parent.end();
  EXPECT_EQ(reaper.wait_for_orphan(std::chrono::seconds(60)), 0);
  ASSERT_TRUE(fs::exists(marker));
  EXPECT_EQ(read_file(marker), installer.string()) << "the path arrives whole";
  EXPECT_FALSE(fs::exists(dir / "pwned"));
  EXPECT_FALSE(fs::exists(dir / "pwned2"));
  EXPECT_FALSE(fs::exists(folder / "pwned"));
}

TEST_F(Handoff, WaitsUnderTheProductsHandOffName) {
  StandInParent parent(dir.path(), installer, sha, size);
  ASSERT_EQ(parent.said(), "armed");
  // Looked up before end(), because the shell doesn't outlast the hand-off.
  const auto argv = argv_of_process_with("OSTREL_UPDATE_INSTALLER=" + fs::absolute(installer).string());
  parent.end();
  EXPECT_EQ(reaper.wait_for_orphan(std::chrono::seconds(60)), 0);
  ASSERT_TRUE(argv) << "no waiting shell was found";
  ASSERT_EQ(argv->size(), 4u);
  EXPECT_EQ(argv->back(), testing::test_product().handoff_name);
}

TEST_F(Handoff, NeverStartsAFileChangedAfterTheHandOff) {
  StandInParent parent(dir.path(), installer, sha, size);
  ASSERT_EQ(parent.said(), "armed");
  std::string changed = read_file(installer);
  // Replaces the final newline with a space, so the size stays the same and only the hash can
  // reveal the change. This happens after "armed", so the waiting shell has to verify the file
  // again.
  changed.back() = ' ';
  write_file(installer, changed);
  parent.end();
  EXPECT_EQ(reaper.wait_for_orphan(std::chrono::seconds(60)), 1);
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(Handoff, RefusesAFileThatNoLongerVerifies) {
  struct Case {
    std::string label;
    std::function<void()> damage;
  };
  // The first case changes both size and hash. In the last one the content is right, and the link
  // alone is the reason to refuse.
  const Case cases[] = {
      {"changed", [&] { write_file(installer, read_file(installer) + "#"); }},
      {"missing", [&] { fs::remove(installer); }},
      {"a link to the right file", [&] {
         fs::rename(installer, dir / "real");
         fs::create_symlink(dir / "real", installer);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Writes the installer afresh and takes its hash and size again, since the case before removed
    // the folder.
    SetUp();
    c.damage();
    Download record;
    record.sha256 = sha;
    record.size = size;
    const auto launched = launch_installer(testing::test_product(), installer, record);
    ASSERT_FALSE(launched);
    EXPECT_EQ(launched.error().to_string(), "The saved installer failed verification.");
    fs::remove_all(folder);
    // remove_all deletes the link but not its target, which lies outside the folder. When there is
    // no such file, remove just returns false.
    fs::remove(dir / "real");
  }
  EXPECT_EQ(reaper.wait_for_orphan(std::chrono::seconds(1)), -1) << "nothing was started";
}

}  // namespace
}  // namespace update_kit_release
