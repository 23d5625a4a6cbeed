/*
 * Tests the update preferences in updates.json: how strictly they are read, when a check may
 * proceed, how changes are saved and what happens to a file that can't be used. The PrefsFile
 * fixture supplies user folders for the test, and put() writes the starting text. A test then
 * calls one of the prefs functions and compares the Prefs it returns with what the file holds
 * afterwards. Reading a missing file gives defaults and creates nothing, while a change writes the
 * file and leaves updates.lock beside it. Failures come back as a PrefsError and not as an
 * exception.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include <algorithm>
#include <atomic>
#include <thread>

#include "tolvane_testing/fixtures.hpp"
#include "update_kit_release/prefs.hpp"
#include "update_kit_testing/test_product.hpp"
#include "update_kit_testing/user_dirs.hpp"

namespace update_kit_release {

// Has to stay outside the unnamed namespace: gtest finds it by argument-dependent lookup in the
// namespace of Prefs. Without it a failed comparison would print raw bytes.
void PrintTo(const Prefs& p, std::ostream* os) { *os << serialize_prefs(p); }

namespace {

namespace fs = std::filesystem;
using tolvane_testing::read_file;
using tolvane_testing::write_file;

class PrefsFile : public ::testing::Test {
protected:
  fs::path file() const { return dirs.config() / "updates.json"; }
  // Creates the folder first, because a test starts without one.
  void put(const std::string& text) const {
    fs::create_directories(dirs.config());
    write_file(file(), text);
  }
  testing::UserDirs dirs;
};

TEST_F(PrefsFile, MissingFileReadsAsDefaultsAndTheFirstCheckWritesOneLine) {
  // Ties file() to the path the product functions work out themselves; if the two differed, the
  // other tests would inspect the wrong file.
  ASSERT_EQ(update_prefs_path(testing::test_product()).value(), file());
  const auto loaded = load_prefs(file());
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  EXPECT_EQ(*loaded, (Prefs{true, 0, std::nullopt}));
  EXPECT_FALSE(fs::exists(dirs.home() / "config")) << "reading must create nothing";

  // The call uses the real clock, so the recorded time can only be bounded from below.
  const std::uint64_t before = unix_now_secs();
  const auto recorded = prefs_record_check(testing::test_product(), true);
  ASSERT_TRUE(recorded) << recorded.error().to_string();
  // The second value says whether the check may proceed; the first is the record after the call.
  EXPECT_TRUE(recorded->second);
  const std::uint64_t at = recorded->first.last_check;
  EXPECT_GE(at, before);
  EXPECT_EQ(read_file(file()), "{\"automatic\":true,\"last_check\":" + std::to_string(at) + ",\"pending\":null}");
  EXPECT_EQ(testing::names_in(dirs.config()), (std::vector<std::string>{"updates.json", "updates.lock"}));
  struct stat st;
  ASSERT_EQ(::stat(dirs.config().c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: the new folder is open to its
  // owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A second automatic check within the day does not proceed and changes nothing.
  const auto again = prefs_record_check(testing::test_product(), true);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->second);
  EXPECT_EQ(again->first.last_check, at);
}

TEST_F(PrefsFile, ReadsTheObjectAndArrayFormsStrictly) {
  struct Case {
    std::string text;
    std::optional<Prefs> prefs;  // else the reader's text, found in the error
    std::string error;
  };
  // In the object form the order is free, unknown fields are ignored and pending may be left out,
  // but automatic and last_check may not. The array form goes by position and needs three
  // elements, so "[true, 0]" fails although the same two values would do as an object.
  const Case cases[] = {
      {R"({"automatic":false,"last_check":5})", Prefs{false, 5, std::nullopt}, ""},
      {R"({"automatic":true,"last_check":7,"pending":"0.1.13"})", Prefs{true, 7, "0.1.13"}, ""},
      {R"({"pending":null,"last_check":7,"automatic":true,"theme":{"x":[1]}})", Prefs{true, 7, std::nullopt}, ""},
      {"[true, 0, null]", Prefs{true, 0, std::nullopt}, ""},
      {" {\"automatic\":true,\"last_check\":1}\n", Prefs{true, 1, std::nullopt}, ""},
      {R"({"last_check":5})", std::nullopt, "missing field `automatic`"},
      {R"({"automatic":true})", std::nullopt, "missing field `last_check`"},
      {R"({"automatic":true,"automatic":false,"last_check":1})", std::nullopt, "duplicate field `automatic`"},
      {"[true, 0]", std::nullopt, "invalid length 2, expected struct Prefs with 3 elements"},
      {"5", std::nullopt, "invalid type: integer `5`, expected struct Prefs"},
      {R"({"automatic":1,"last_check":1})", std::nullopt, "expected a boolean"},
      {R"({"automatic":true,"last_check":-1})", std::nullopt, "expected u64"},
      {R"({"automatic":true,"last_check":1} x)", std::nullopt, "trailing characters"},
      {R"({"automatic":true,"last_)", std::nullopt, "EOF while parsing"},
      {"", std::nullopt, "EOF while parsing a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    put(c.text);
    const auto loaded = load_prefs(file());
    if (c.prefs) {
      ASSERT_TRUE(loaded) << loaded.error().to_string();
      EXPECT_EQ(*loaded, *c.prefs);
    } else {
      ASSERT_FALSE(loaded);
      EXPECT_EQ(loaded.error().kind, PrefsError::Kind::Damaged);
      const std::string text = loaded.error().to_string();
      // Looks for a part of the text, so the error may add details such as a position.
      EXPECT_NE(text.find(c.error), std::string::npos) << text;
      EXPECT_NE(text.find(file().string()), std::string::npos) << "the text names the file: " << text;
    }
  }
}

TEST(RecordCheck, ProceedsOnceADayByTheFilesOwnValues) {
  // A fixed time makes the limits exact: record_check takes the clock as an argument and touches
  // no file.
  const std::uint64_t now = 1'700'000'000;
  struct Case {
    std::string label;
    bool file_automatic;
    std::uint64_t last_check;
    bool automatic;
    bool proceeds;
  };
  // An automatic check needs the switch on and at least 86,400 s since the last one: 1,699,913,600
  // proceeds and 1,699,913,601 does not. A last check in the future also proceeds, or a clock once
  // set ahead would block checks until that time came. A check the user asked for ignores both the
  // switch and the age.
  const Case cases[] = {
      {"86,399 s after the last check", true, now - 86'399, true, false},
      {"86,400 s after the last check", true, now - 86'400, true, true},
      {"never checked", true, 0, true, true},
      {"a last check in the future", true, now + 10, true, true},
      {"automatic checks switched off in the file", false, 0, true, false},
      {"the user asked, just after a check", true, now, false, true},
      {"the user asked, automatic checks off", false, now - 5, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Prefs p{c.file_automatic, c.last_check, "0.1.13"};
    EXPECT_EQ(record_check(p, c.automatic, now), c.proceeds);
    // A check that may not proceed leaves the time alone; otherwise repeated attempts would keep
    // pushing the next check back.
    EXPECT_EQ(p.last_check, c.proceeds ? now : c.last_check);
    EXPECT_EQ(p.automatic, c.file_automatic);
    EXPECT_EQ(p.pending, "0.1.13");
  }
}

TEST_F(PrefsFile, ChangesKeepTheOtherFields) {
  // The unknown field "extra" is accepted here but is gone from the file by the end, because a
  // change writes just the known fields.
  put(R"({"automatic":true,"last_check":42,"pending":"0.1.14","extra":1})");
  Download d;
  d.version = "0.1.13";
  auto p = prefs_clear_pending(testing::test_product(), "0.1.13");
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, (Prefs{true, 42, "0.1.14"})) << "only the named version is cleared";
  p = prefs_set_automatic(testing::test_product(), false);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, (Prefs{false, 42, "0.1.14"}));
  // Takes the version from the download and replaces the pending 0.1.14.
  p = prefs_set_pending(testing::test_product(), d);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, (Prefs{false, 42, "0.1.13"}));
  p = prefs_clear_pending(testing::test_product(), "0.1.13");
  ASSERT_TRUE(p);
  EXPECT_EQ(read_file(file()), R"({"automatic":false,"last_check":42,"pending":null})");
  // The returned record and the stored one must agree.
  EXPECT_EQ(load_prefs(file()).value(), *p);
}

TEST_F(PrefsFile, ReconcileClearsAReachedHandOffOnly) {
  struct Case {
    std::optional<std::string> pending;
    bool cleared;
  };
  // A pending version is cleared when the running 0.1.12 has reached or passed it. A pre-release
  // ranks below its release, so 0.1.12-rc.1 counts as reached. "nightly" is no version that can be
  // compared, so it stays.
  const Case cases[] = {
      {"0.1.12", true}, {"0.1.12-rc.1", true}, {"0.1.11", true}, {"0.1.13", false}, {"nightly", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.pending);
    put(serialize_prefs(Prefs{true, 9, c.pending}));
    const auto result = reconcile_pending_update(testing::test_product(), "0.1.12");
    ASSERT_TRUE(result) << result.error().to_string();
    EXPECT_EQ(result->second.has_value(), c.cleared);
    if (c.cleared) {
      // The second value is the version that was cleared, and it is empty when nothing was.
      EXPECT_EQ(result->second->to_string(), *c.pending);
    }
    const Prefs expected{true, 9, c.cleared ? std::nullopt : c.pending};
    EXPECT_EQ(result->first, expected);
    EXPECT_EQ(load_prefs(file()).value(), expected);
  }
  // Removes the parent folder too, so that a write of any kind would show.
  fs::remove_all(dirs.home() / "config");
  const auto none = reconcile_pending_update(testing::test_product(), "0.1.12");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->first, Prefs{});
  EXPECT_FALSE(fs::exists(dirs.home() / "config")) << "nothing to reconcile, nothing written";
}

TEST_F(PrefsFile, DamagedFileIsNeverOverwrittenButAskedChecksGoAhead) {
  struct Case {
    std::string label;
    std::function<void()> damage;
    std::function<bool()> unchanged;
  };
  // Valid up to the point where it stops, like a write that was cut off.
  const std::string damaged = R"({"automatic":true,"last_check":)";
  const Case cases[] = {
      {"cut short", [&] { put(damaged); }, [&] { return read_file(file()) == damaged; }},
      // A reader must not block on it either.
      {"a FIFO", [&] { fs::create_directories(dirs.config()); ::mkfifo(file().c_str(), 0600); },
       [&] { return fs::is_fifo(file()); }},
      {"a folder", [&] { fs::create_directories(file()); }, [&] { return fs::is_directory(file()); }},
  };
  Download d;
  d.version = "0.1.13";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Clears what the case before left, be it a file, a FIFO or a folder.
    fs::remove_all(dirs.config());
    c.damage();
    // The last call changes nothing in its callback and must fail all the same: the file has to be
    // readable before a change is considered.
    const std::vector<PrefsResult<Prefs>> changes = {
        prefs_set_automatic(testing::test_product(), false), prefs_set_pending(testing::test_product(), d),
        prefs_clear_pending(testing::test_product(), "0.1.13"), with_update_prefs(file(), [](Prefs&) {})};
    for (const auto& changed : changes) {
      ASSERT_FALSE(changed);
      EXPECT_EQ(changed.error().kind, PrefsError::Kind::Damaged);
      EXPECT_NE(changed.error().to_string().find(file().string()), std::string::npos);
    }
    const auto automatic = prefs_record_check(testing::test_product(), true);
    ASSERT_FALSE(automatic);
    EXPECT_EQ(automatic.error().kind, PrefsError::Kind::Damaged);
    EXPECT_FALSE(reconcile_pending_update(testing::test_product(), "0.1.12"));

    // Asking by hand works without a readable record. The result exists only in memory, as the
    // unchanged file shows below.
    const auto asked = prefs_record_check(testing::test_product(), false);
    ASSERT_TRUE(asked) << asked.error().to_string();
    EXPECT_TRUE(asked->second);
    EXPECT_FALSE(asked->first.automatic) << "no automatic checks while the file cannot be read";
    EXPECT_TRUE(c.unchanged());
    // The unusable file stays in place, with no backup made and no temporary file left over.
    EXPECT_EQ(testing::names_in(dirs.config()), (std::vector<std::string>{"updates.json", "updates.lock"}));
  }
}

// A file larger than any updates.json is nobody's record: a change keeps it beside, as
// updates.json.bak (then .bak.2), and writes a fresh file instead of failing on it for ever.
TEST_F(PrefsFile, AFileLargerThanAnyOfOursIsSetAsideByTheNextChange) {
  // 10 << 20 is 10,485,760 bytes, and 0x9c can't begin a JSON value.
  const std::string garbage(10 << 20, '\x9c');
  put(garbage);
  const auto loaded = load_prefs(file());
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().kind, PrefsError::Kind::Damaged);
  const auto changed = prefs_set_automatic(testing::test_product(), false);
  ASSERT_TRUE(changed) << changed.error().to_string();
  // The change starts from the defaults, since nothing could be taken over from the old file, and
  // then switches automatic off.
  EXPECT_EQ(*changed, (Prefs{false, 0, std::nullopt}));
  EXPECT_EQ(read_file(file()), serialize_prefs(Prefs{false, 0, std::nullopt}));
  EXPECT_EQ(read_file(dirs.config() / "updates.json.bak"), garbage);

  // One byte longer than before, so the two backups can be told apart.
  put(garbage + "x");
  // Even an automatic check proceeds here, unlike with a small damaged file: once the file is set
  // aside, the defaults apply, with checks on and none made yet.
  const auto checked = prefs_record_check(testing::test_product(), true);
  ASSERT_TRUE(checked) << checked.error().to_string();
  EXPECT_TRUE(checked->second);
  EXPECT_EQ(read_file(dirs.config() / "updates.json.bak"), garbage) << "an earlier backup is never replaced";
  EXPECT_EQ(read_file(dirs.config() / "updates.json.bak.2"), garbage + "x");
  EXPECT_EQ(testing::names_in(dirs.config()),
            (std::vector<std::string>{"updates.json", "updates.json.bak", "updates.json.bak.2", "updates.lock"}));
}

TEST_F(PrefsFile, TwoProcessesLoseNoChangeAndNoReaderSeesATornFile) {
  put(serialize_prefs(Prefs{true, 0, "0.1.13"}));
  const std::string helper = tolvane_testing::shell_quote(UPDATE_KIT_RELEASE_HELPER);
  const std::string path = tolvane_testing::shell_quote(file().string());
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  // Needs no lock: only the reader thread writes it, and this thread looks at it after the join.
  std::string torn;
  std::thread reader([&] {
    while (!done) {
      const auto loaded = load_prefs(file());
      // Keeps the first failure only. The file exists from the start, so a failed load means that
      // a half-written state was seen.
      if (!loaded && torn.empty()) torn = loaded.error().to_string();
      ++reads;
    }
  });
  // Both helpers run at once in the background. Each is waited for by its job number, because a
  // bare wait would return 0 even if one had failed.
  const auto ran = tolvane_testing::run(helper + " increment " + path + " 50 & " + helper + " increment " + path +
                                        " 50 & wait %1 && wait %2");
  // Stops and joins the reader before the first ASSERT, since returning with a joinable thread
  // would end the process.
  done = true;
  reader.join();
  ASSERT_EQ(ran.exit_code, 0) << ran.err;
  EXPECT_EQ(torn, "");
  // Shows that the reader really ran; without any reads an empty torn would prove nothing.
  EXPECT_GT(reads.load(), 0);
  // Two helpers with 50 increments each give 100. If one had overwritten the other's change, the
  // count would be lower.
  EXPECT_EQ(load_prefs(file()).value(), (Prefs{true, 100, "0.1.13"}));
  EXPECT_EQ(testing::names_in(dirs.config()), (std::vector<std::string>{"updates.json", "updates.lock"}));
}

TEST(PrefsPath, FollowsTheBaseDirectoryRules) {
  testing::UserDirs dirs;
  struct Case {
    const char* xdg;
    const char* home;
    std::string expected;  // empty: no folder
  };
  const std::string home = dirs.home().string();
  // An absolute XDG_CONFIG_HOME is used as it stands, while a relative or unset one gives way to
  // .config under HOME. In the last case XDG_CONFIG_HOME is empty and HOME is relative, so no
  // folder is left to use and the call fails.
  const Case cases[] = {
      {"/x/conf", home.c_str(), "/x/conf/ostrel-software/tolvane/updates.json"},
      {"relative/conf", home.c_str(), home + "/.config/ostrel-software/tolvane/updates.json"},
      {nullptr, home.c_str(), home + "/.config/ostrel-software/tolvane/updates.json"},
      {"", "relative-home", ""},
  };
  for (const Case& c : cases) {
    // A null entry removes the variable, which is a different case from setting it to an empty
    // string.
    if (c.xdg) ::setenv("XDG_CONFIG_HOME", c.xdg, 1);
    else ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", c.home, 1);
    const auto path = update_prefs_path(testing::test_product());
    if (c.expected.empty()) {
      ASSERT_FALSE(path);
      EXPECT_EQ(path.error().to_string(), "No user configuration directory");
    } else {
      ASSERT_TRUE(path);
      EXPECT_EQ(path->string(), c.expected);
    }
  }
}

}  // namespace
}  // namespace update_kit_release
