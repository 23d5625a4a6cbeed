// Published files: the mode they get, and the stale temporaries a save clears from its folder.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>

#include "temp_sibling.hpp"
#include "tolvane_engine/project/atomic_write.hpp"
#include "tolvane_engine/project/bundle_open.hpp"
#include "tolvane_engine/project/bundle_save.hpp"
#include "tolvane_testing/child_process.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace tolvane_engine {
namespace {

using tolvane_testing::TempDir;
using tolvane_testing::write_file;

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky. If
// stat fails, the test records it and the zeroed struct yields 0.
unsigned mode_of(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(AtomicWrite, ReplacedFileKeepsItsModeAndANewOneFollowsTheUmask) {
  TempDir dir;
  // The umask belongs to the whole process, so the old one is kept and put back. With 027, a new
  // file's 0666 becomes 0640.
  const mode_t old_mask = ::umask(027);
  write_file(dir / "notes.pdf", "old");
  // 0604 lets others read, a bit the 027 mask would strip. Finding it afterwards proves that the
  // mode came from the replaced file.
  ASSERT_EQ(::chmod((dir / "notes.pdf").c_str(), 0604), 0);
  ASSERT_TRUE(write_file_atomically(dir / "notes.pdf", "notes.pdf", "new"));
  ASSERT_TRUE(write_file_atomically(dir / "fresh.pdf", "fresh.pdf", "new"));
  ::umask(old_mask);
  EXPECT_EQ(mode_of(dir / "notes.pdf"), 0604u);
  EXPECT_EQ(mode_of(dir / "fresh.pdf"), 0640u);
  EXPECT_EQ(tolvane_testing::read_file(dir / "notes.pdf"), "new");
}

TEST(AtomicWrite, ClearsOnlyOurOwnTemporariesOlderThanADay) {
  TempDir dir;
  // Writes the file first and then moves both its access and modification times back by the given
  // seconds, since writing would reset the modification time.
  const auto age = [&](const char* name, std::time_t seconds) {
    write_file(dir / name, "left by a killed save");
    const utimbuf times{std::time(nullptr) - seconds, std::time(nullptr) - seconds};
    ASSERT_EQ(::utime((dir / name).c_str(), &times), 0);
  };
  constexpr std::time_t kTwoDays = 2 * 24 * 3600;
  // Only the first two names qualify. The others each miss one condition: an hour old instead of
  // over a day, eight characters where six are expected, no leading dot, or no UUID in the middle.
  age(".tolvane-project-AbC123.tmp", kTwoDays);
  age(".take.tolv.0c6f3a52-8d1e-4b7a-9f21-5e0a7b3c9d41.drums.wav.tmp", kTwoDays);
  age(".tolvane-project-Fresh1.tmp", 3600);
  age(".tolvane-project-toolong1.tmp", kTwoDays);
  age("tolvane-project-AbC123.tmp", kTwoDays);
  age(".take.tolv.not-a-uuid.drums.wav.tmp", kTwoDays);
  // The clearing is a side effect of this write, in the folder of its target.
  ASSERT_TRUE(write_file_atomically(dir / "out.pdf", "out.pdf", "pdf"));

  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  // Directory iteration has no defined order, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".take.tolv.not-a-uuid.drums.wav.tmp", ".tolvane-project-Fresh1.tmp",
                                             ".tolvane-project-toolong1.tmp", "out.pdf", "tolvane-project-AbC123.tmp"}));
}

// A folder the user may write but not read (0300) takes the rename but cannot be opened to be
// flushed: the file is replaced, so the save or export has succeeded and says so.
TEST(AtomicWrite, AFolderThatCannotBeFlushedStillTakesTheFileAndSaysSo) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // the user the write runs as reaches the folder
  const auto folder = dir / "drop";
  std::filesystem::create_directory(folder);
  write_file(folder / "old.tolv", "the old state");
  write_file(folder / "old.pdf", "the old sheet");
  // The empty name stands for the folder itself, so it changes owner along with both files. Giving
  // files to another user needs root on Linux.
  for (const auto& name : {"", "old.tolv", "old.pdf"})
    ASSERT_EQ(::chown((folder / name).c_str(), 65534, 65534), 0);
  // Set last, after the files are in place: 0300 leaves the owner write and search permission but
  // no read.
  ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);
  struct Case {
    const char* name;
    std::function<std::string()> write;
    const char* file;
  };
  // Each write returns "saved" or its error text, so a failed comparison shows the reason.
  const Case cases[] = {
      {"a project save",
       [&] {
         TolvaneProjectDocument document;
         document.project.session.input_kind = InputKind::Midi;
         document.project.session.score = score_core::DrumScore::default_score();
         auto saved = save_portable_project(folder / "old.tolv", document, PortableAudio{});
         return saved ? std::string("saved") : saved.error().message();
       },
       "old.tolv"},
      {"an export",
       [&] {
         auto written = write_file_atomically(folder / "old.pdf", "old.pdf", "%PDF-1.5 new");
         return written ? std::string("saved") : written.error().message();
       },
       "old.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The write runs in a child process and its returned string comes back as the text.
    EXPECT_EQ(tolvane_testing::run_in_child(c.write, true).text, "saved");
    const std::string now = tolvane_testing::read_file(folder / c.file);
    // Searching backwards from position 0 matches only a prefix, so this fails if the file still
    // begins with its old content, whatever the write reported.
    EXPECT_NE(now.rfind("the old", 0), 0u) << now.substr(0, 40);
  }
  ::chmod(folder.c_str(), 0755);
  // Readable content is not enough for the project: it must also open as one.
  EXPECT_TRUE(open_project_file(folder / "old.tolv"));
}

}  // namespace
}  // namespace tolvane_engine
