// The settings file: strict reading, the exact written text, where it lives and what a failed
// write leaves behind; and what the App makes of it at start.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app_fixture.hpp"
#include "tolvane_app_core/settings_file.hpp"
#include "tolvane_testing/child_process.hpp"

namespace app_test {
namespace {

using tolvane_testing::read_file;
using tolvane_testing::write_file;

// The whole text is refused when a key the settings know holds a value of the wrong kind or
// spelling, or appears twice, while an unknown key is passed over. The array form lists the values
// in the order theme, accent, locale, autoScroll, showConfidence, paperStyle, recentFiles, so
// seven elements fill it and an eighth makes it unreadable.
TEST(SettingsFile, ReadingIsStrictAboutKnownKeysOnly) {
  struct Case { const char* name; const char* text; bool readable; };
  const Case cases[] = {
      {"capital Dark", R"({"theme": "Dark"})", false},
      {"null accent", R"({"accent": null})", false},
      {"string for a boolean", R"({"autoScroll": "yes"})", false},
      {"number among the recent files", R"({"recentFiles": ["a", 3]})", false},
      {"theme twice", R"({"theme": "dark", "theme": "light"})", false},
      {"eight elements", R"(["dark", "orange", "en", true, true, "match_theme", [], 1])", false},
      {"trailing text", R"({"theme": "dark"} x)", false},
      {"a number", "3", false},
      {"unknown key", R"({"zoom": 3, "theme": "light"})", true},
      {"one-key object form", R"({"theme": {"light": null}})", true},
      {"seven elements", R"(["light", "teal", "de", false, true, "studio_ivory", ["/a"]])", true},
      {"empty object", "{}", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only readability is compared here, so a row that reads proves nothing about the values it
    // yields; those are checked below.
    EXPECT_EQ(parse_settings_json(c.text).has_value(), c.readable);
  }
  // A short array is readable too: the three elements given set theme, accent and locale, with
  // "de" becoming locale 5, and the missing fourth leaves auto_scroll at its default of true.
  auto positional = parse_settings_json(R"(["light", "teal", "de"])");
  ASSERT_TRUE(positional);
  EXPECT_EQ(positional->locale, 5);
  EXPECT_TRUE(positional->auto_scroll);
}

// The comparison covers layout as well as values: two-space indent, this key order, an empty list
// kept on one line as [], and no newline after the closing brace. A change to the writer that
// keeps the JSON equivalent but moves a space still fails here.
TEST(SettingsFile, DefaultsAreWrittenByteForByte) {
  const std::string expected =
      "{\n  \"theme\": \"dark\",\n  \"accent\": \"orange\",\n  \"locale\": \"en\",\n  \"autoScroll\": true,\n"
      "  \"showConfidence\": true,\n  \"paperStyle\": \"match_theme\",\n  \"recentFiles\": []\n}";
  tolvane_testing::TempDir dir;
  // Neither a nor b exists yet, so the first write also has to create the missing folders above
  // the file.
  const auto path = dir / "a/b/settings.json";
  ASSERT_TRUE(write_settings_file(path, AppSettings{}));
  EXPECT_EQ(read_file(path), expected);
  AppSettings s;
  // One name holds a backslash and the other quotes, so the text must carry both escaped and
  // reading it back must give equal settings. The second write also replaces an existing file,
  // where the first created one.
  s.recent_files = {"C:\\a.wav", "/b \"c\".wav"};
  ASSERT_TRUE(write_settings_file(path, s));
  const std::string text = read_file(path);
  EXPECT_NE(text.find("  \"recentFiles\": [\n    \"C:\\\\a.wav\",\n    \"/b \\\"c\\\".wav\"\n  ]\n}"), std::string::npos);
  EXPECT_EQ(*parse_settings_json(text), s);
  // Nothing of the temporary files is left.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir / "a/b")) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(SettingsFile, AReadOnlyFolderKeepsTheOldFile) {
  tolvane_testing::TempDir dir;
  const auto folder = dir / "cfg";
  const auto path = folder / "settings.json";
  ASSERT_TRUE(write_settings_file(path, AppSettings{}));
  const std::string before = read_file(path);
  // Mode 0555 takes away the right to add or rename entries in the folder but leaves the file's
  // own mode alone. Writing straight into settings.json would therefore still succeed; the failure
  // expected below comes from needing a new entry beside it.
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  AppSettings changed;
  changed.theme = ThemePreference::Light;
  // Root writes anywhere: the attempt is made as an ordinary user in a child process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is dropped before the user, because after setuid the process no longer has the
    // right to change its group. Exit code 3 means the drop failed, 1 that the write went through
    // and 0 that it was refused. _exit ends the child without running the exit handlers it
    // inherited from the test program.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    ::_exit(write_settings_file(path, changed) ? 1 : 0);
  }
  // The child must be finished before the folder becomes writable again, or its write could
  // succeed. The mode is put back ahead of the assertions because a failing ASSERT returns at once
  // and would leave the folder locked.
  int status = 0;
  ::waitpid(child, &status, 0);
  ::chmod(folder.c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have failed";
  EXPECT_EQ(read_file(path), before);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 1);
}

// A folder the user may write but not read takes the rename and cannot be flushed: the settings
// are saved, and saying otherwise would report a failure that left the new file in place.
TEST(SettingsFile, AFolderThatCannotBeReadStillTakesTheSettings) {
  tolvane_testing::TempDir dir;
  // The child needs search permission on the temporary folder to reach cfg, which is about to
  // belong to another user.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const auto folder = dir / "cfg";
  const auto path = folder / "settings.json";
  ASSERT_TRUE(write_settings_file(path, AppSettings{}));
  // Giving files to another user takes root rights on Linux, so this test is meant to run as root;
  // without them it stops at this assertion.
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  // 0300 gives the owner write and search without read: entries can be created and renamed, but
  // the folder cannot be opened for reading, which flushing it would require.
  ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);
  AppSettings changed;
  changed.theme = ThemePreference::Light;
  // The child hands back text instead of a flag, so when the write fails the comparison below
  // prints its error message.
  const auto outcome = tolvane_testing::run_in_child(
      [&] {
        auto written = write_settings_file(path, changed);
        return written ? std::string("saved") : written.error();
      },
      true);
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(outcome.text, "saved");
  // The result has two layers: the outer one is empty on a read error, the inner one when there is
  // no file. Both are checked before the settings are reached through them.
  auto read = read_settings_file(path);
  ASSERT_TRUE(read && *read);
  EXPECT_EQ((*read)->theme, ThemePreference::Light);
}

TEST(SettingsFile, ReadFailuresNameTheirCause) {
  tolvane_testing::TempDir dir;
  // A missing file is a success that holds nothing, not an error; that is how a first start
  // differs from a broken file.
  EXPECT_FALSE(*read_settings_file(dir / "missing.json"));
  write_file(dir / "bad.json", "{\n  \"theme\": nope\n}");
  auto bad = read_settings_file(dir / "bad.json");
  ASSERT_FALSE(bad);
  // rfind with position 0 can match only at the start, so comparing with 0 tests a prefix and
  // leaves the parser's own wording after it free.
  EXPECT_EQ(bad.error().rfind("Settings file is malformed: ", 0), 0u);
  EXPECT_NE(bad.error().find("line 2"), std::string::npos) << bad.error();
  std::filesystem::create_directories(dir / "dir.json");
  auto unreadable = read_settings_file(dir / "dir.json");
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().rfind("Could not read settings: ", 0), 0u);
}

TEST(SettingsFile, LivesInTheConfigFolder) {
  // An absolute first path wins. A relative or null one is ignored in favour of .config under the
  // home folder, and when neither argument is usable there is no path at all.
  EXPECT_EQ(settings_path_from("/x/cfg", "/home/u"), "/x/cfg/ostrel-software/tolvane/settings.json");
  EXPECT_EQ(settings_path_from("relative", "/home/u"), "/home/u/.config/ostrel-software/tolvane/settings.json");
  EXPECT_EQ(settings_path_from(nullptr, "/home/u"), "/home/u/.config/ostrel-software/tolvane/settings.json");
  EXPECT_EQ(settings_path_from("", ""), std::nullopt);
  // Both stores lack a path but answer differently: this one reports each save as an error, while
  // the one from kept_in_memory accepts the save and writes nothing.
  SettingsStore nowhere(std::nullopt);
  auto stored = nowhere.store(AppSettings{});
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), "User configuration directory is unavailable");
  EXPECT_TRUE(SettingsStore::kept_in_memory(std::nullopt).store(AppSettings{})) << "a tool's store drops its saves";
}

TEST(SettingsFile, RecentFilesPutTheNewestFirstExactlyOnce) {
  AppSettings s;
  // Pushing straight into the vector goes round the limit and leaves twelve entries; the first
  // push_recent_file makes thirteen and must cut the list to ten.
  for (int i = 0; i < 12; ++i) s.recent_files.push_back("f" + std::to_string(i));
  s.push_recent_file("C:\\a.wav");
  EXPECT_EQ(s.recent_files.size(), 10u);
  // Paths are compared exactly, so the spelling in another case is an entry of its own. Pushing
  // the first spelling again moves it back to the front, which leaves the other one second and no
  // duplicate behind.
  s.push_recent_file("c:\\A.WAV");
  s.push_recent_file("C:\\a.wav");
  EXPECT_EQ(s.recent_files[0], "C:\\a.wav");
  EXPECT_EQ(s.recent_files[1], "c:\\A.WAV");
  EXPECT_EQ(std::count(s.recent_files.begin(), s.recent_files.end(), "C:\\a.wav"), 1);
  const auto before = s.recent_files;
  // A blank name changes nothing, yet a leading space in a real name is kept as given and makes it
  // a different entry.
  s.push_recent_file("   ");
  EXPECT_EQ(s.recent_files, before);
  s.push_recent_file(" C:\\a.wav");
  EXPECT_EQ(s.recent_files[0], " C:\\a.wav");
}

// The App's start: the language, the callout, the theme and the FILE.
struct Started {
  // Declared ahead of app because members are destroyed in reverse order, so the fakes outlive the
  // App that was given their ports.
  Fakes fakes;
  std::unique_ptr<App> app;
  Started(tolvane_testing::TempDir& dir, std::optional<std::filesystem::path> file = std::nullopt) {
    AppStartup startup;
    startup.settings = SettingsStore(dir / "settings.json");
    startup.start_worker = file.has_value();
    startup.file = std::move(file);
    app = App::create(fakes.ports(), std::move(startup));
  }
};

class GermanSystem final : public LanguagePort {
 public:
  // Detection answers 5 while current starts at 0, so finding 5 in current proves that the App
  // passed the detected language on through set_language.
  std::uint8_t detect_startup_language() override { return 5; }
  std::uint8_t current_language() override { return current; }
  void set_language(std::uint8_t l) override { current = l; }
  std::uint8_t current = 0;
};

TEST(Startup, WithoutASettingsFileTheSystemLanguageAndStudioDefaults) {
  tolvane_testing::TempDir dir;
  Fakes fakes;
  auto german = std::make_shared<GermanSystem>();
  AppPorts ports = fakes.ports();
  ports.language = german;
  AppStartup startup;
  startup.settings = SettingsStore(dir / "settings.json");
  startup.start_worker = false;
  auto app = App::create(std::move(ports), std::move(startup));
  EXPECT_EQ(app->settings().values().locale, 5);
  EXPECT_EQ(german->current, 5);
  EXPECT_EQ(app->settings().values().theme, ThemePreference::Dark);
  EXPECT_FALSE(app->error_text());
  ASSERT_EQ(fakes.window->themes.size(), 1u);
  EXPECT_EQ(fakes.window->themes[0], (2u << 24) | (2u << 16) | 1u);
  EXPECT_EQ(fakes.audio->calls_named("start").size(), 1u);
}

TEST(Startup, AnEmptyObjectIsEnglishAndABrokenFileSaysSo) {
  tolvane_testing::TempDir dir;
  write_file(dir / "settings.json", "{}");
  Started empty(dir);
  EXPECT_EQ(empty.app->settings().values(), AppSettings{});
  write_file(dir / "settings.json", "{\"theme\": ");
  Started broken(dir);
  ASSERT_TRUE(broken.app->error_text());
  EXPECT_EQ(broken.app->error_text()->rfind("Settings unreadable (Settings file is malformed: ", 0), 0u);
  EXPECT_NE(broken.app->error_text()->find("); started with studio defaults."), std::string::npos);
  write_file(dir / "settings.json", R"({"locale": "ja"})");
  Started japanese(dir);
  EXPECT_EQ(japanese.fakes.language->current_language(), 3);
}

TEST(Startup, AFileOnTheCommandLineStartsItsJobBeforeTheFirstFrame) {
  tolvane_testing::TempDir dir;
  // groove.mid is never written: what matters is that the job is already labelled when create
  // returns, not how the import ends.
  Started started(dir, dir / "groove.mid");
  EXPECT_FALSE(started.app->ui_state().startup_shown);
  EXPECT_EQ(started.app->jobs().label(), "Importing drum MIDI");
}

// Whatever stands at settings.json, the start returns at once with the defaults and a notice
// that names the file; a FIFO used to hang before the window, /dev/zero to fill memory.
TEST(SettingsFile, AnythingButASmallRegularFileStartsWithDefaultsAndSaysWhy) {
  struct Case {
    const char* name;
    void (*make)(const std::filesystem::path& path);
    const char* cause;
  };
  // The link is judged by its target, a device. The last file has 2 << 20 = 2097152 bytes, twice
  // the limit of 1048576, so its size is the cause given and not the malformed JSON inside.
  const Case cases[] = {
      {"FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, " is not a regular file"},
      {"link to /dev/zero", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
       " is not a regular file"},
      {"folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, " is not a regular file"},
      {"2 MB of spaces", [](const std::filesystem::path& p) { write_file(p, std::string(2 << 20, ' ')); },
       " is larger than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tolvane_testing::TempDir dir;
    const auto path = dir / "settings.json";
    c.make(path);
    Started started(dir);
    EXPECT_EQ(started.app->settings().values(), AppSettings{});
    ASSERT_TRUE(started.app->error_text());
    EXPECT_EQ(*started.app->error_text(), "Settings unreadable (Could not read settings: " + path.string() + c.cause +
                                            "); started with studio defaults.");
  }
  tolvane_testing::TempDir dir;
  std::filesystem::create_symlink(dir / "gone.json", dir / "settings.json");
  EXPECT_FALSE(*read_settings_file(dir / "settings.json")) << "a dangling link is no file";
}

// A save that cannot be made is said once, naming the file, and then not at every change; a
// file that did not read is moved aside without replacing the one an earlier run moved aside.
TEST(SettingsFile, SavesThatFailAreSaidOnceAndEveryUnreadableFileIsKept) {
  tolvane_testing::TempDir dir;
  const auto path = dir / "settings.json";
  write_file(path, "{\"theme\": \"light\"}");
  // The folder stays writable, so replacing the file by a rename would still work; it is the
  // file's own read-only mode that has to stop the save.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  Started read_only(dir);
  EXPECT_EQ(read_only.app->settings().values().theme, ThemePreference::Light);
  const auto change = [](App& app, ThemePreference theme) {
    ActionList actions;
    actions.push_back(ui_action::SetThemePreference{theme});
    app.dispatch_ui_actions(std::move(actions));
  };
  change(*read_only.app, ThemePreference::Dark);
  ASSERT_TRUE(read_only.app->error_text());
  EXPECT_EQ(*read_only.app->error_text(),
            "Settings could not be saved (" + path.string() + " is read-only); changes last until Tolvane closes.");
  // The first message is cleared so that silence after the second change shows it was not raised
  // again.
  read_only.app->dismiss_error();
  change(*read_only.app, ThemePreference::System);
  EXPECT_FALSE(read_only.app->error_text()) << "said once";
  EXPECT_EQ(read_file(path), "{\"theme\": \"light\"}");
  EXPECT_EQ(read_only.app->settings().values().theme, ThemePreference::System) << "kept in memory";
  ::chmod(path.c_str(), 0644);

  // Two runs, each meeting a broken file: both broken files are kept.
  for (const char* broken : {"{\"theme\": \"Dark\"}", "{\"accent\": 7}"}) {
    // Each round overwrites what the previous one left. Round one moves its broken file to
    // settings.json.bak and saves Light; round two finds that name taken, so its file goes to
    // settings.json.bak.2.
    write_file(path, broken);
    Started started(dir);
    ASSERT_TRUE(started.app->error_text());
    started.app->dismiss_error();
    change(*started.app, ThemePreference::Light);
    // The streamed message is evaluated only when the expectation fails, which is when error_text
    // holds a value to dereference.
    EXPECT_FALSE(started.app->error_text()) << *started.app->error_text();
  }
  EXPECT_EQ(read_file(dir / "settings.json.bak"), "{\"theme\": \"Dark\"}");
  EXPECT_EQ(read_file(dir / "settings.json.bak.2"), "{\"accent\": 7}");
  EXPECT_EQ(parse_settings_json(read_file(path))->theme, ThemePreference::Light);
}

}  // namespace
}  // namespace app_test
