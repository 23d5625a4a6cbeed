/*
 * Tests atomic file replacement in real folders: the content, the mode and the names left behind
 * after a success, a failed write, an abandoned file and a missing folder. The tests of whole
 * writes run with the unnamed option both on and off, as the outcome must be the same. Leftovers
 * are found by listing the folder, so it must hold nothing but what the test put there.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base_core/atomic_file.hpp"
#include "base_core/temp_name.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace {

using base_core::AtomicWriteError;
using base_core::TempFileOptions;
using base_core::TempNaming;

// With this naming a temporary is the prefix, six ASCII letters or digits, and the suffix; the
// table below refuses five, seven, and a six with a dash in it.
constexpr TempNaming kNaming{".t-", ".tmp"};

// Directory iteration has no set order, so the names are sorted to let whole lists be compared.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t mode_of(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  // Keeps the permission, set-id and sticky bits and drops the file type.
  return st.st_mode & 07777;
}

TEST(TempName, RecognisesOnlyItsOwnForm) {
  struct Case {
    std::string name;
    bool ours;
  };
  const Case cases[] = {
      {base_core::temp_name(kNaming), true}, {".t-aZ09xy.tmp", true},  {".t-aZ09x.tmp", false},
      {".t-aZ09xyz.tmp", false},             {".t-aZ0-xy.tmp", false}, {".u-aZ09xy.tmp", false},
      {".t-aZ09xy.tmq", false},              {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(base_core::is_temp_name(c.name, kNaming), c.ours) << c.name;
  EXPECT_NE(base_core::random_name_part(), base_core::random_name_part());
}

// A write cut short by the file-size limit must leave the old file as it was and no temporary
// beside it, whether or not the temporary had a name.
TEST(WriteFileAtomically, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  for (const bool unnamed : {true, false}) {
    tolvane_testing::TempDir dir;
    const auto target = dir / "doc.json";
    tolvane_testing::write_file(target, "old content");
    // The limit and the ignored signal hold for a whole process, so the write runs in a child and
    // later tests are not affected.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
      // child.
      rlimit limit{};
      ::getrlimit(RLIMIT_FSIZE, &limit);
      // 4096 bytes is well under the 65536 to be written, so the write fails partway. Only the
      // soft limit is lowered.
      limit.rlim_cur = 4096;
      ::setrlimit(RLIMIT_FSIZE, &limit);
      // The exit code carries the result to the parent: 0 for success, otherwise 1 plus the step,
      // so that a step with the value 0 is not taken for success. _exit keeps the child from
      // running the parent's exit handlers or flushing its buffers.
      const auto written =
          base_core::write_file_atomically(target, std::string(1 << 16, 'x'), {kNaming, std::nullopt, unnamed});
      ::_exit(written ? 0 : 1 + static_cast<int>(written.error().step));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1 + static_cast<int>(AtomicWriteError::Step::Write)) << unnamed;
    EXPECT_EQ(tolvane_testing::read_file(target), "old content") << unnamed;
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"doc.json"}) << unnamed;
  }
}

TEST(WriteFileAtomically, PublishedModeIsTheFixedOneOrTheReplacedFilesOrTheUmasks) {
  // The umask can be read only by setting it, so it is put back at once.
  const mode_t umask_now = ::umask(022);
  ::umask(umask_now);
  struct Case {
    std::optional<mode_t> existing;  // none: no file to replace
    std::optional<mode_t> fixed;
    mode_t expected;
  };
  // A fixed mode wins over the replaced file's, and that wins over the umask: 0644 on disk with
  // 0600 fixed gives 0600. With neither, a umask of 022 gives 0644.
  const Case cases[] = {
      {0640, std::nullopt, 0640},
      {0755, std::nullopt, 0755},
      {std::nullopt, std::nullopt, static_cast<mode_t>(0666 & ~umask_now)},
      {0644, 0600, 0600},
      {std::nullopt, 0700, 0700},
  };
  for (const Case& c : cases) {
    for (const bool unnamed : {true, false}) {
      tolvane_testing::TempDir dir;
      const auto target = dir / "out";
      if (c.existing) {
        tolvane_testing::write_file(target, "before");
        // chmod sets the exact mode, which the umask could have narrowed when the file was
        // created.
        ASSERT_EQ(::chmod(target.c_str(), *c.existing), 0);
      }
      const auto written = base_core::write_file_atomically(target, "after", {kNaming, c.fixed, unnamed});
      ASSERT_TRUE(written) << written.error().os_error;
      EXPECT_EQ(tolvane_testing::read_file(target), "after");
      EXPECT_EQ(mode_of(target), c.expected) << std::oct << c.expected << " unnamed " << unnamed;
      EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out"});
    }
  }
}

// What a killed writer leaves is a name the next run recognises; an abandoned file is removed.
TEST(AtomicFile, NamedTemporaryHasOurFormAndIsRemovedWhenAbandoned) {
  tolvane_testing::TempDir dir;
  {
    // The last option asks for a named temporary, since an unnamed one would not show in the
    // folder listing. The block ends without publishing the file.
    auto file = base_core::AtomicFile::create(dir.path(), {kNaming, 0600, false});
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write_all("partial"));
    ASSERT_EQ(names_in(dir.path()).size(), 1u);
    EXPECT_TRUE(base_core::is_temp_name(names_in(dir.path())[0], kNaming)) << names_in(dir.path())[0];
    EXPECT_EQ(file->path().filename(), names_in(dir.path())[0]);
  }
  EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST(AtomicFile, RefusesAMissingFolderWithItsErrno) {
  tolvane_testing::TempDir dir;
  for (const bool unnamed : {true, false}) {
    const auto written = base_core::write_file_atomically(dir / "missing" / "out", "x", {kNaming, std::nullopt, unnamed});
    ASSERT_FALSE(written);
    // The error must name the step that failed: with no folder, no temporary can be created and
    // writing is not reached.
    EXPECT_EQ(written.error().step, AtomicWriteError::Step::Create);
    EXPECT_EQ(written.error().os_error, ENOENT);
  }
}

}  // namespace
