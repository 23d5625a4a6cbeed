/*
 * Exercises download_update and the installer cache helpers against a loopback HTTPS server and a
 * temporary cache folder. The fixture's record describes the bytes the server is to send; a test
 * changes the record, the answer or the folder, downloads, and then checks the path or error text.
 * The requests the server logged show whether the network was used at all. The names left in the
 * cache show whether a temporary was forgotten: download.lock stays, and the installer is there
 * only if one was kept.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "base_core/sha256.hpp"
#include "tolvane_testing/fixtures.hpp"
#include "update_kit_release/download.hpp"
#include "update_kit_testing/service.hpp"
#include "update_kit_testing/user_dirs.hpp"

namespace update_kit_release {
namespace {

namespace fs = std::filesystem;
using Answer = tolvane_testing::LoopbackServer::Answer;
using tolvane_testing::read_file;
using tolvane_testing::write_file;

const std::string kFile = "tolvane-0.1.13-linux-x64.AppImage";
const std::string kPath = "/downloads/tolvane/" + kFile;

// The pattern depends only on the index, so a size always gives the same bytes and digest. Byte 1
// is 131 and byte 7 is (917 + 1) & 0xff = 150. Without i / 7 the content would repeat every 256
// bytes, and a misplaced block could go unnoticed.
std::string installer_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  return bytes;
}

class DownloadUpdate : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.started()) << "loopback HTTPS server did not start";
    record.version = "0.1.13";
    record.file_name = kFile;
    // Size and digest are taken from bytes at this point, so a test that replaces bytes must set
    // both again.
    record.size = bytes.size();
    record.sha256 = base_core::sha256_hex(bytes);
    record.url = "https://" + testing::test_product().download_host + kPath;
    record.platform = "linux-x64";
    record.arch = "x86_64";
    record.kind = "appimage";
  }
  fs::path target() const { return dirs.cache() / kFile; }
  std::size_t installer_requests() const {
    std::size_t n = 0;
    // The comparison adds 1 for each logged request whose target is exactly the installer's path.
    for (const auto& r : server.requests()) n += r.target == kPath;
    return n;
  }
  base_core::expected<fs::path, DownloadError> download(DownloadProgress& progress) {
    return download_update(testing::test_product(), record, progress, seam);
  }
  base_core::expected<fs::path, DownloadError> download() {
    DownloadProgress progress;
    return download(progress);
  }
  // Gives success a text of its own, so a download that wrongly succeeds fails the comparison with
  // a readable message instead of reading an absent error.
  std::string error_of(const base_core::expected<fs::path, DownloadError>& r) const {
    return r ? "no error" : r.error().to_string();
  }

  // Declared first, so the folders are redirected before the server starts and restored after it
  // is gone. The seam is built from the server and has to stay below it.
  testing::UserDirs dirs;
  tolvane_testing::LoopbackServer server{testing::maker_hosts()};
  UpdateNetSeam seam = testing::seam_for(server);
  std::string bytes = installer_bytes(300'000);
  Download record;
};

TEST_F(DownloadUpdate, KeepsAVerifiedFileAndReusesItWithoutARequest) {
  server.answer(kPath, Answer{.body = bytes});
  const auto first = download();
  ASSERT_TRUE(first) << first.error().to_string();
  EXPECT_EQ(*first, target());
  EXPECT_EQ(read_file(target()), bytes);
  EXPECT_EQ(testing::names_in(dirs.cache()), (std::vector<std::string>{"download.lock", kFile}));
  struct stat st;
  ASSERT_EQ(::stat(target().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "the AppImage must stay runnable and private";
  ASSERT_EQ(::stat(dirs.cache().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The second call finds a matching file in the cache, so neither the request count nor the
  // report count may move.
  DownloadProgress progress;
  int reports = 0;
  progress.report = [&](std::uint64_t, std::uint64_t) { ++reports; };
  const auto again = download(progress);
  ASSERT_TRUE(again) << again.error().to_string();
  EXPECT_EQ(installer_requests(), 1u);
  EXPECT_EQ(reports, 0);

  std::string changed = bytes;
  // One bit changes and the size stays the same, so only hashing the cached file can reveal it,
  // and a second request must follow.
  changed[1000] ^= 1;
  write_file(target(), changed);
  const auto replaced = download();
  ASSERT_TRUE(replaced) << replaced.error().to_string();
  EXPECT_EQ(installer_requests(), 2u);
  EXPECT_EQ(read_file(target()), bytes);
}

TEST_F(DownloadUpdate, RefusesAnythingButTheExactFileAndKeepsTheOldOne) {
  std::string other = bytes;
  other[5] ^= 1;
  struct Case {
    std::string label;
    Answer answer;
    std::string error;
  };
  // The length_delta cases make the stated length disagree with the record by one byte, which is
  // refused as a bad response. With states_length off, only the received bytes can be judged: one
  // too many passes the recorded size, while one too few stays within it and is caught by the
  // digest.
  const Case cases[] = {
      {"206", Answer{.status = 206, .body = bytes}, "The download server returned an unexpected response."},
      {"304", Answer{.status = 304}, "The download server returned an unexpected response."},
      {"404", Answer{.status = 404}, "The download server returned an unexpected response."},
      {"302", Answer{.status = 302, .headers = {{"Location", "/elsewhere"}}},
       "The download server returned an unexpected response."},
      {"a stated length one byte over", Answer{.body = bytes, .length_delta = 1},
       "The download server returned an unexpected response."},
      {"a stated length one byte short", Answer{.body = bytes, .length_delta = -1},
       "The download server returned an unexpected response."},
      {"a byte more than the record", Answer{.body = bytes + "x", .states_length = false},
       "The update is larger than its release record."},
      {"a byte less than the record", Answer{.body = bytes.substr(1), .states_length = false},
       "The update does not match the published SHA-256."},
      {"another file of the same size", Answer{.body = other}, "The update does not match the published SHA-256."},
  };
  fs::create_directories(dirs.cache());
  // This text does not match the record, so every case has to ask the server, and the file shows
  // whether a refused answer touched the target.
  write_file(target(), "the previous installer");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    server.answer(kPath, c.answer);
    EXPECT_EQ(error_of(download()), c.error);
    EXPECT_EQ(read_file(target()), "the previous installer");
    EXPECT_EQ(testing::names_in(dirs.cache()), (std::vector<std::string>{"download.lock", kFile}));
  }
  // The redirect's destination never appears in the log, so the 302 was refused and not followed.
  EXPECT_EQ(server.log().find("/elsewhere"), std::string::npos);

  server.answer(kPath, Answer{.body = bytes, .states_length = false});
  const auto unstated = download();
  ASSERT_TRUE(unstated) << unstated.error().to_string() << ": an answer without a stated length is taken";
  EXPECT_EQ(read_file(target()), bytes);
}

TEST_F(DownloadUpdate, OnlyAHeldLockMeansAnotherInstanceIsDownloading) {
  server.answer(kPath, Answer{.body = bytes});
  ASSERT_TRUE(download());
  // flock locks belong to the open file description, so a second open in the same process
  // conflicts just as another process would.
  const int other = ::open((dirs.cache() / "download.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(error_of(download()), "Another instance is downloading this update.")
      << "even with a verified installer in place";
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "a held lock is not waited for";
  ::close(other);
  EXPECT_TRUE(download());
  // The refused call and the one after it sent nothing: the first was stopped at the lock, and the
  // second reused the installer.
  EXPECT_EQ(installer_requests(), 1u);

  // A lock file that cannot be opened is the system's failure, not another instance.
  fs::remove(dirs.cache() / "download.lock");
  // A directory cannot be opened for writing, so this makes opening the lock file fail while
  // nobody holds a lock.
  fs::create_directory(dirs.cache() / "download.lock");
  const std::string text = error_of(download());
  EXPECT_NE(text, "Another instance is downloading this update.");
  EXPECT_NE(text.find("(os error "), std::string::npos) << text;
}

TEST_F(DownloadUpdate, ReportsAtMostEvery120MsAndAlwaysTheLastPiece) {
  using Clock = std::chrono::steady_clock;
  struct Report {
    std::uint64_t done, total;
    Clock::time_point at;
  };
  for (const std::size_t size : {std::size_t{1000}, std::size_t{3'000'000}}) {
    SCOPED_TRACE(size);
    bytes = installer_bytes(size);
    record.size = size;
    record.sha256 = base_core::sha256_hex(bytes);
    fs::remove_all(dirs.cache());
    // Without a stated length, the total in each report can only come from the record's size.
    server.answer(kPath, Answer{.body = bytes, .states_length = false});
    DownloadProgress progress;
    std::vector<Report> reports;
    progress.report = [&](std::uint64_t done, std::uint64_t total) { reports.push_back({done, total, Clock::now()}); };
    const Clock::time_point start = Clock::now();
    // The first interval is counted from here, which is why the first report is compared with
    // start below.
    progress.last_report = start;
    ASSERT_TRUE(download(progress));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().done, size);
    for (std::size_t i = 0; i < reports.size(); ++i) {
      EXPECT_EQ(reports[i].total, size);
      // The last report is exempt from the 120 ms gap, as it comes with the final piece however
      // soon that arrives.
      if (i + 1 == reports.size()) break;
      EXPECT_GE(reports[i].at - (i == 0 ? start : reports[i - 1].at), std::chrono::milliseconds(120));
      EXPECT_LT(reports[i].done, reports[i + 1].done);
    }
    // One piece is the last piece: a download quicker than the interval reports exactly once.
    if (size == 1000) {
      EXPECT_EQ(reports.size(), 1u);
    }
  }
}

TEST_F(DownloadUpdate, RemovesTemporariesOfADeadDownloadUnderTheLock) {
  fs::create_directories(dirs.cache());
  // Only .tmp followed by exactly six characters counts as a leftover. The first two names fit and
  // must go; "short" has five characters, "Ab12Cd7" has seven, and the keep name does not begin
  // with .tmp, so those three must survive.
  for (const char* name : {".tmpAb12Cd", ".tmpzzzzzz", ".tmpshort", "keep.tmpAb12Cd", ".tmpAb12Cd7"})
    write_file(dirs.cache() / name, "left behind");
  server.answer(kPath, Answer{.body = bytes});
  ASSERT_TRUE(download());
  EXPECT_EQ(testing::names_in(dirs.cache()),
            (std::vector<std::string>{".tmpAb12Cd7", ".tmpshort", "download.lock", "keep.tmpAb12Cd", kFile}));
}

TEST_F(DownloadUpdate, StopEndsTheTransferAndRemovesItsTemporaryFile) {
  // The server sends 1000 bytes and then holds the rest, so the transfer cannot finish before the
  // other thread cancels it.
  server.answer(kPath, Answer{.body = bytes, .hold_after = 1000});
  DownloadProgress progress;
  std::thread quit([&] {
    // Waits for the transfer to be under way: its temporary file has the first bytes.
    for (;;) {
      // The folder may not exist yet when polling begins; names_in then returns an empty list and
      // the loop tries again.
      for (const auto& name : testing::names_in(dirs.cache()))
        if (name.starts_with(".tmp") && fs::file_size(dirs.cache() / name) > 0) return progress.stop.cancel();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  const auto stopped = download(progress);
  // Joined before anything is checked, because destroying a thread object that is still joinable
  // ends the program.
  quit.join();
  EXPECT_EQ(error_of(stopped), "The download was stopped.");
  EXPECT_EQ(testing::names_in(dirs.cache()), (std::vector<std::string>{"download.lock"}));
}

TEST_F(DownloadUpdate, GivesUpOnAStalledTransfer) {
  server.answer(kPath, Answer{.body = bytes, .hold_after = 1000});
  // Only 1000 of the 300,000 bytes arrive, so the transfer goes quiet and this shortened limit
  // ends it after about a second and a half.
  seam.stall_timeout = std::chrono::milliseconds(1500);
  const std::string text = error_of(download());
  EXPECT_TRUE(text.starts_with("error decoding response body from url (" + record.url + ")")) << text;
  EXPECT_NE(text.find("timed out"), std::string::npos) << text;
  EXPECT_EQ(testing::names_in(dirs.cache()), (std::vector<std::string>{"download.lock"}));
}

// A server that keeps the stall clock from ever running out, with a header line or a body byte
// now and then, still meets the whole transfer's deadline: its grace plus the size at the
// least rate (1 s + 1000 bytes at 1000 bytes a second here).
TEST_F(DownloadUpdate, ATrickleEndsAtTheTransfersDeadline) {
  seam.stall_timeout = std::chrono::milliseconds(1500);
  seam.download_grace = std::chrono::milliseconds(1000);
  seam.min_download_bytes_per_second = 1000;
  struct Case { const char* route; const char* text; };
  // The two texts show where the time ran out: in the first route the response head is never
  // complete, so sending the request fails; in the second the head has arrived and reading the
  // body fails.
  const Case cases[] = {{"/trickle-head/1000", "error sending request for url ("},
                        {"/trickle-body/1000", "error decoding response body from url ("}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route);
    record.url = "https://" + testing::test_product().download_host + c.route;
    // The size is part of the deadline, so it has to be the 1000 bytes the calculation assumes and
    // not the fixture's 300,000.
    record.size = 1000;
    const std::string text = error_of(download());
    EXPECT_TRUE(text.starts_with(c.text + record.url + ")")) << text;
    EXPECT_NE(text.find("timed out"), std::string::npos) << text;
    EXPECT_EQ(testing::names_in(dirs.cache()), (std::vector<std::string>{"download.lock"}));
  }
}

TEST_F(DownloadUpdate, PlainHttpIsRefusedBeforeConnecting) {
  record.url = "http://" + testing::test_product().download_host + kPath;
  EXPECT_EQ(error_of(download()), "builder error for url (" + record.url + "): URL scheme is not allowed");
  // No request reached the server, while the lock file in the next check shows that the lock was
  // taken before the address was refused.
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(testing::names_in(dirs.cache()), (std::vector<std::string>{"download.lock"}));
}

TEST_F(DownloadUpdate, AFailedMoveKeepsWhatWasThereAndNoTemporary) {
  server.answer(kPath, Answer{.body = bytes});
  // A file cannot be renamed over a directory, so the transfer succeeds and only the final move
  // fails.
  fs::create_directories(target() / "inside");
  const std::string text = error_of(download());
  EXPECT_TRUE(text.starts_with("failed to persist temporary file: ")) << text;
  EXPECT_TRUE(fs::is_directory(target() / "inside"));
  EXPECT_EQ(testing::names_in(dirs.cache()), (std::vector<std::string>{"download.lock", kFile}));
}

TEST(CachedInstaller, VerifiesOnlyARegularFileOfTheRecordsSizeAndDigest) {
  testing::UserDirs dirs;
  const std::string bytes = installer_bytes(70'000);
  Download record;
  record.size = bytes.size();
  record.sha256 = base_core::sha256_hex(bytes);
  fs::create_directories(dirs.cache());
  write_file(dirs.cache() / "good", bytes);
  EXPECT_TRUE(verify_file_sha256(dirs.cache() / "good", record));
  // The link leads to the very bytes that were just accepted, so its refusal can only come from
  // the path itself not being a regular file.
  fs::create_symlink(dirs.cache() / "good", dirs.cache() / "link");
  EXPECT_FALSE(verify_file_sha256(dirs.cache() / "link", record));
  EXPECT_FALSE(verify_file_sha256(dirs.cache(), record));
  EXPECT_FALSE(verify_file_sha256(dirs.cache() / "missing", record));
  // The digest is compared as text with case respected, so the same value in capitals does not
  // match.
  Download upper = record;
  for (char& c : upper.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_FALSE(verify_file_sha256(dirs.cache() / "good", upper));
  // The digest still fits the file; the size alone is off by one, and that must be enough to
  // refuse it.
  Download bigger = record;
  ++bigger.size;
  EXPECT_FALSE(verify_file_sha256(dirs.cache() / "good", bigger));
}

TEST(CachedInstaller, RemovesTheInstallerOfAVersion) {
  testing::UserDirs dirs;
  fs::create_directories(dirs.cache());
  for (const char* name : {"tolvane-0.1.13-linux-x64.AppImage", "tolvane-0.1.13-rc.1+b.2-linux-x64.AppImage",
                           "tolvane-0.1.14-linux-x64.AppImage"})
    write_file(dirs.cache() / name, "x");
  remove_cached_installer(testing::test_product(), *parse_semver("0.1.13"), UpdatePlatform::LinuxX64);
  remove_cached_installer(testing::test_product(), *parse_semver("0.1.13-rc.1+b.2"), UpdatePlatform::LinuxX64);
  // This version has no installer here, so the call has to cope with a missing file and leave the
  // one for 0.1.14 in place.
  remove_cached_installer(testing::test_product(), *parse_semver("0.1.15"), UpdatePlatform::LinuxX64);
  EXPECT_EQ(testing::names_in(dirs.cache()), (std::vector<std::string>{"tolvane-0.1.14-linux-x64.AppImage"}));
}

}  // namespace
}  // namespace update_kit_release
