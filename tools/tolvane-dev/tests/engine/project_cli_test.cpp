// The developer tool end to end, checked by independent tools; and a save killed halfway.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>
#include <vector>

#include "bundle_fixtures.hpp"
#include "tolvane_engine/project/bundle_open.hpp"
#include "tolvane_testing/fixtures.hpp"

// Runs the built tolvane-dev binary as a child process and judges its bundles from outside, with
// unzip, Python's zipfile and sha256sum, as well as in-process through open_project_file. Each
// test works in its own TempDir: it saves a bundle, then damages a copy or repeats the save under
// bad conditions, and compares the output and the files left behind. Commands that are simply
// waited for go through run(). The kill test needs a process id while the save is still running,
// so it uses spawn_save, which hands this environ to the child.
extern char** environ;

namespace tolvane_engine {
namespace {

using tolvane_testing::run;
using tolvane_testing::shell_quote;
using tolvane_testing::TempDir;

std::string tool() { return shell_quote((tolvane_testing::bin_dir() / "tolvane-dev").string()); }

TEST(ProjectCli, SavedDemoPassesIndependentChecksAndOpensToTheSameDocument) {
  TempDir dir;
  testing::make_source_wav(dir / "src.wav");
  const std::string out = shell_quote((dir / "demo.tolv").string());
  const std::time_t before = std::time(nullptr);
  auto saved = run(tool() + " project-save-demo " + out + " --source " + shell_quote((dir / "src.wav").string()));
  const std::time_t after = std::time(nullptr);
  ASSERT_EQ(saved.exit_code, 0) << saved.err;

  auto test = run("unzip -t " + out);
  EXPECT_EQ(test.exit_code, 0) << test.out;
  // calendar.timegm reads the ZIP date fields as UTC, so entries stamped in local time would fail
  // this check wherever the zone is hours away from UTC.
  auto listing = tolvane_testing::run_python(R"(
import sys, zipfile, calendar, time, hashlib, json
z = zipfile.ZipFile(sys.argv[1])
m = json.loads(z.read('manifest.json'))
print(' '.join('%s:%d:%o' % (i.filename, i.compress_type, i.external_attr >> 16) for i in z.infolist()))
# ZIP times have a resolution of two seconds; the save ran between the two given times.
print(all(int(sys.argv[2]) - 2 <= calendar.timegm(i.date_time + (0, 0, -1)) <= int(sys.argv[3]) + 2 for i in z.infolist()))
print(hashlib.sha256(z.read('project.json')).hexdigest() == m['projectSha256'])
)", {(dir / "demo.tolv").string(), std::to_string(before), std::to_string(after)});
  ASSERT_EQ(listing.exit_code, 0) << listing.err;
  // Each item is name:method:mode in archive order. Method 8 is deflate and 0 is stored, so the
  // JSON is compressed and the audio is not. Octal 100600 is a regular file that only its owner
  // may read and write.
  EXPECT_EQ(listing.out,
            "manifest.json:8:100600 project.json:8:100600 assets/source.wav:0:100600 assets/stems/drums.wav:0:100600 "
            "assets/stems/other.wav:0:100600\n"
            "True\nTrue\n");

  // sha256sum of every extracted asset equals its manifest record.
  auto sums = run("cd " + shell_quote(dir.path().string()) + " && mkdir x && cd x && unzip -q ../demo.tolv && " +
                  "sha256sum assets/source.wav assets/stems/drums.wav assets/stems/other.wav");
  ASSERT_EQ(sums.exit_code, 0) << sums.err;
  auto opened = open_project_file(dir / "demo.tolv");
  ASSERT_TRUE(opened) << opened.error().message();
  // sha256sum prints one line per argument, in argument order, with two spaces between hash and
  // path; the expected text is built to that exact form.
  EXPECT_EQ(sums.out, opened->manifest->source->sha256 + "  assets/source.wav\n" +
                          opened->manifest->stems.at("drums").sha256 + "  assets/stems/drums.wav\n" +
                          opened->manifest->stems.at("other").sha256 + "  assets/stems/other.wav\n");

  auto printed = run(tool() + " project-open " + out);
  ASSERT_EQ(printed.exit_code, 0) << printed.err;
  // The folder x was filled by the unzip step above, so this compares the tool's output byte for
  // byte with what an independent extractor found, plus the final newline.
  EXPECT_EQ(printed.out, tolvane_testing::read_file(dir / "x" / "project.json") + "\n");

  struct Case { std::string action; std::string text; };
  const Case cases[] = {
      {"flipped-stem", "Project asset 'assets/stems/drums.wav' failed SHA-256 verification.\n"},
      {"extra-entry", "Project bundle contains unreferenced entries: notes.txt\n"},
      {"deflated-wav", "Project audio asset 'assets/stems/drums.wav' must be stored without ZIP compression.\n"},
  };
  // Each case starts again from the intact demo.tolv, so damage never adds up. Standard output
  // must stay empty: a refused bundle may not print part of its document first.
  for (const auto& c : cases) {
    const auto copy = dir / (c.action + ".tolv");
    ASSERT_EQ(testing::tamper_bundle(dir / "demo.tolv", copy, c.action), "");
    auto r = run(tool() + " project-open " + shell_quote(copy.string()));
    EXPECT_EQ(r.exit_code, 1) << c.action;
    EXPECT_EQ(r.err, c.text) << c.action;
    EXPECT_EQ(r.out, "") << c.action;
  }
}

// The target is given as other.txt, but the save forces the extension to .tolv and would land on a
// file the user never named. The text in that file must survive the refusal unchanged.
TEST(ProjectCli, ASaveWhoseForcedExtensionNamesAnotherFileIsRefused) {
  TempDir dir;
  testing::make_source_wav(dir / "tone.wav");
  tolvane_testing::write_file(dir / "other.tolv", "someone else's project");
  auto r = run(tool() + " project-save-demo " + shell_quote((dir / "other.txt").string()) + " --source " +
               shell_quote((dir / "tone.wav").string()));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "Save stopped: other.tolv already exists and was not the file chosen; choose that file to replace it.\n");
  EXPECT_EQ(tolvane_testing::read_file(dir / "other.tolv"), "someone else's project");
  // Chosen by its own name, the same file is replaced.
  r = run(tool() + " project-save-demo " + shell_quote((dir / "other.tolv").string()) + " --source " +
          shell_quote((dir / "tone.wav").string()));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The previous content was plain text, which is no bundle, so a successful open shows that the
  // file really was replaced.
  EXPECT_TRUE(open_project_file(dir / "other.tolv"));
}

// The iteration order of a directory is unspecified, so the names are sorted to let two listings
// be compared with ==. Hidden files are listed too, so a leftover temporary file would show up.
std::vector<std::string> folder_names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Starts `tolvane-dev project-save-demo TARGET --source SOURCE` without waiting for it.
pid_t spawn_save(const std::filesystem::path& target, const std::filesystem::path& source) {
  const std::string exe = (tolvane_testing::bin_dir() / "tolvane-dev").string();
  // No shell is involved, so the arguments go unquoted and the returned pid is the tool's own: a
  // signal sent to it hits the saving process itself. argv only points into these strings, so
  // argv_s must not change once the pointers are taken.
  std::vector<std::string> argv_s{exe, "project-save-demo", target.string(), "--source", source.string()};
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  return pid;
}

// A bundle whose document is damaged is told in the application's words, naming the file: not
// the JSON reader's "expected u8", backticked variants or line and column.
TEST(ProjectCli, ADamagedDocumentIsToldInTheApplicationsWords) {
  TempDir dir;
  ASSERT_EQ(run(tool() + " project-save-demo " + shell_quote((dir / "demo.tolv").string())).exit_code, 0);
  // Size and hash in the manifest are recomputed for the altered document. Otherwise the open
  // could stop at a checksum mismatch and never reach the document reader under test. Passing info
  // to writestr keeps each entry's compression method, so the audio stays stored.
  constexpr const char* kDamage = R"(
import hashlib, json, sys, zipfile
src, out, old, new = sys.argv[1:5]
z = zipfile.ZipFile(src)
data = z.read('project.json').decode().replace(old, new, 1).encode()
manifest = json.loads(z.read('manifest.json'))
manifest['projectSizeBytes'] = len(data)
manifest['projectSha256'] = hashlib.sha256(data).hexdigest()
with zipfile.ZipFile(out, 'w') as o:
    for info in z.infolist():
        if info.filename == 'project.json': o.writestr(info, data)
        elif info.filename == 'manifest.json': o.writestr(info, json.dumps(manifest))
        else: o.writestr(info, z.read(info.filename))
)";
  struct Case {
    std::string name, old_text, new_text, said;
  };
  // Each edit fails at a different stage: 300 is valid JSON but out of range, cowbell_xyz is a
  // valid string but an unknown name, and "11 4" is not JSON at all.
  const Case cases[] = {
      {"loud.tolv", "\"velocity\": 114", "\"velocity\": 300", "a number in it is out of range"},
      {"cowbell.tolv", "\"piece\": \"kick\"", "\"piece\": \"cowbell_xyz\"",
       "it names \u201ccowbell_xyz\u201d, which Tolvane does not know"},
      {"cut.tolv", "\"velocity\": 114", "\"velocity\": 11 4", "its text is not a well-formed project document"},
  };
  for (const Case& c : cases) {
    const auto made = tolvane_testing::run_python(
        kDamage, {(dir / "demo.tolv").string(), (dir / c.name).string(), c.old_text, c.new_text});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    // Unlike project-open, whose errors are read from standard error above, this command reports
    // its failure as a JSON message on standard output.
    const auto opened = run(tool() + " open " + shell_quote((dir / c.name).string()));
    EXPECT_NE(opened.out.find("\"message\":\"Could not open " + c.name + ": the project document is damaged: " + c.said +
                              ".\""),
              std::string::npos)
        << opened.out;
  }
}

// A save into a disk that fills, while the stems are written or while the archive is, says the
// disk is full in the application's words and keeps the bundle that was there (a small file
// system of its own, where the system lets a test mount one).
TEST(ProjectCli, ASaveIntoAFullDiskSaysSoAndKeepsTheOldBundle) {
  TempDir dir;
  ASSERT_EQ(run(tool() + " project-save-demo " + shell_quote((dir / "demo.tolv").string())).exit_code, 0);
  const auto small = dir / "small";
  std::filesystem::create_directories(small);
  // unshare -rm gives the shell its own user and mount namespaces, so mounting needs no real root
  // and the mount vanishes when the shell exits. This trial run finds out whether the system
  // permits it before anything is asserted.
  if (run("unshare -rm sh -c " + shell_quote("mount -t tmpfs -o size=1m tmpfs " + shell_quote(small.string()))).exit_code != 0)
    GTEST_SKIP() << "no file system of its own may be mounted here";
  const std::string out = (small / "song.tolv").string();
  for (const char* size : {"1m", "11m"}) {
    // The mount exists only inside this one shell, so the old file, the save and the inspection
    // must share it. The semicolon after the save lets cat and ls run even though the save fails.
    const auto saved = run("unshare -rm sh -c " +
                           shell_quote("mount -t tmpfs -o size=" + std::string(size) + " tmpfs " +
                                       shell_quote(small.string()) + " && printf old > " + shell_quote(out) + " && " +
                                       tool() + " save " + shell_quote((dir / "demo.tolv").string()) + " " +
                                       shell_quote(out) + "; cat " + shell_quote(out) + "; ls -A " +
                                       shell_quote(small.string())));
    EXPECT_NE(saved.out.find("\"message\":\"Could not save song.tolv: "), std::string::npos) << size << saved.out;
    EXPECT_NE(saved.out.find("the disk is full.\""), std::string::npos) << size << saved.out;
    EXPECT_EQ(saved.out.find("os error"), std::string::npos) << size << saved.out;
    // printf writes "old" without a newline, so the output of cat runs straight into the listing:
    // "old" and "song.tolv" give "oldsong.tolv". ls -A also shows dotfiles, so any leftover would
    // break the match.
    EXPECT_TRUE(saved.out.ends_with("oldsong.tolv\n")) << "the old bundle alone is left: " << size << saved.out;
  }
}

TEST(ProjectCli, SavesKilledAtEightPointsLeaveOnlyTheOldOrTheNewBundle) {
  TempDir dir;
  testing::make_source_wav(dir / "small.wav");
  const auto target = dir / "keep.tolv";
  ASSERT_EQ(run(tool() + " project-save-demo " + shell_quote(target.string()) + " --source " +
                shell_quote((dir / "small.wav").string()))
                .exit_code,
            0);
  // A mode that is neither 0600 nor 0644 shows later whether replacing the file carries its
  // permissions over.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  // A source big enough that writing the bundle takes a while.
  run("sox -n -r 44100 -c 2 -b 16 " + shell_quote((dir / "big.wav").string()) + " synth 120 whitenoise");
  // Taken once all inputs exist and before the first kill: big.wav, keep.tolv and small.wav.
  const std::vector<std::string> names = folder_names(dir.path());

  // One whole save elsewhere measures, under this machine's load, how long a save takes; the
  // kills land at ninths of it.
  TempDir timing;
  const auto started = std::chrono::steady_clock::now();
  pid_t pid = spawn_save(timing / "t.tolv", dir / "big.wav");
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A save that failed early would give too short a time and move every kill towards the start.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const auto whole_save = std::chrono::steady_clock::now() - started;

  int killed = 0;
  for (int point = 1; point <= 8; ++point) {
    SCOPED_TRACE("kill at " + std::to_string(point) + "/9 of a save");
    pid = spawn_save(target, dir / "big.wav");
    // For a save of 1.8 seconds the kills come at 0.2, 0.4 and so on up to 1.6 seconds.
    std::this_thread::sleep_for(whole_save * point / 9);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    // A save that finished before the signal stays unreaped until waitpid, so the kill has no
    // effect on it; its status then reads as a normal exit and it is not counted.
    if (WIFSIGNALED(status)) ++killed;
    // The old bundle or, once the rename has happened, the whole new one; nothing else.
    EXPECT_EQ(folder_names(dir.path()), names);
    auto opened = open_project_file(target);
    EXPECT_TRUE(opened) << opened.error().message();
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask drops the file type bits. The mode must hold whether the old or the new bundle is
    // in place.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
  // Without this bound the test could pass with every save running to its end and no interruption
  // tried.
  EXPECT_GE(killed, 4) << "most saves should have been cut short";
}

}  // namespace
}  // namespace tolvane_engine
