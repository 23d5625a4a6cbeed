/*
 * Checks how the desktop's light or dark preference is found by running small programs and reading
 * what they print. Shell scripts in a temporary directory stand in for those programs, so the real
 * desktop has no influence. The tests go from parsing an answer, through the fallback between two
 * programs and the deadline on a stuck one, to a watcher that repeats the query and reports
 * changes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tolvane_testing/fixtures.hpp"
#include "wenlo_kit/theme/desktop_theme.hpp"

using namespace wenlo_kit;
namespace fs = std::filesystem;

namespace {

// The file needs the execute permission as well as the shebang line, since it is started directly
// as a program.
fs::path script(const tolvane_testing::TempDir& dir, const std::string& name, const std::string& body) {
  const fs::path p = dir / name;
  tolvane_testing::write_file(p, "#!/bin/sh\n" + body + "\n");
  fs::permissions(p, fs::perms::owner_all);
  return p;
}

}  // namespace

TEST(DesktopTheme, ParsesPortalAndGsettingsAnswers) {
  EXPECT_EQ(parse_portal_color_scheme("(<<uint32 1>>,)\n"), ThemeMode::Dark);
  EXPECT_EQ(parse_portal_color_scheme("(<uint32 2>,)"), ThemeMode::Light);
  // Zero means no preference, so it gives no answer instead of counting as light. The same goes
  // for 'default' and for error text.
  EXPECT_EQ(parse_portal_color_scheme("(<<uint32 0>>,)"), std::nullopt);
  EXPECT_EQ(parse_portal_color_scheme("Error: GDBus.Error"), std::nullopt);
  EXPECT_EQ(parse_gsettings_color_scheme("'prefer-dark'\n"), ThemeMode::Dark);
  EXPECT_EQ(parse_gsettings_color_scheme("'prefer-light'"), ThemeMode::Light);
  EXPECT_EQ(parse_gsettings_color_scheme("'default'"), std::nullopt);
}

// The portal script prints Dark only if its arguments match. If one were wrong, it would exit with
// a failure and the first case would fall through to Light. A failing, missing or empty program
// path counts as no answer, and the next program is tried.
TEST(DesktopTheme, PortalFirstThenGsettingsThenNothing) {
  tolvane_testing::TempDir dir;
  // The arguments reach the program as given, one by one, without a shell in between.
  const fs::path portal = script(dir, "gdbus",
                                 "[ \"$1\" = call ] && [ \"${11}\" = org.freedesktop.appearance ] && "
                                 "[ \"${12}\" = color-scheme ] && echo '(<<uint32 1>>,)'");
  const fs::path failing = script(dir, "gdbus-fails", "echo 'Error: no portal' >&2; exit 1");
  const fs::path gsettings = script(dir, "gsettings", "[ \"$3\" = color-scheme ] && echo \"'prefer-light'\"");
  struct Case {
    fs::path gdbus, gsettings;
    std::optional<ThemeMode> expected;
  } cases[] = {
      {portal, gsettings, ThemeMode::Dark},
      {failing, gsettings, ThemeMode::Light},
      {failing, {}, std::nullopt},
      {dir / "missing", dir / "missing", std::nullopt},
      {{}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(query_desktop_theme({c.gdbus, c.gsettings}), c.expected) << c.gdbus << " " << c.gsettings;
  }
}

TEST(DesktopTheme, AHungProgramIsKilledAtTheDeadline) {
  tolvane_testing::TempDir dir;
  // With exec, sleep replaces the shell, so killing the started process leaves no child behind.
  // The second script also gives up its standard output, so the reader sees the end of output
  // while the program still runs, and the deadline has to cover waiting for the exit too.
  const fs::path hang = script(dir, "hang", "exec sleep 30");
  const fs::path closes = script(dir, "closes", "exec >/dev/null; exec sleep 30");
  for (const auto& program : {hang, closes}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(run_program_output(program, {}, std::chrono::milliseconds(200)));
    // Well under the program's own 30 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  }
}

TEST(DesktopTheme, WatcherPublishesWhatTheDesktopSaysAndWhenItChanges) {
  tolvane_testing::TempDir dir;
  // The desktop's answer is read from a file the test rewrites.
  tolvane_testing::write_file(dir / "answer", "(<<uint32 1>>,)");
  const fs::path portal = script(dir, "gdbus", "cat " + tolvane_testing::shell_quote((dir / "answer").string()));
  // Declared before the watcher so that it outlives it, because the callback holds a reference. It
  // is atomic since the callback may run on another thread.
  std::atomic<int> changes{0};
  DesktopThemeWatcher watcher({portal, {}}, std::chrono::milliseconds(20), [&] { ++changes; });
  while (watcher.polls() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(watcher.current(), ThemeMode::Dark);
  // The first answer counts as a change from knowing nothing.
  EXPECT_EQ(changes.load(), 1);
  // Renamed into place, so the program never reads half an answer.
  tolvane_testing::write_file(dir / "answer.new", "(<<uint32 2>>,)");
  fs::rename(dir / "answer.new", dir / "answer");
  while (watcher.current() != ThemeMode::Light) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Two further polls allow the callback for Light to finish and at least one repeated answer to
  // arrive, so an extra notification would show up in the count.
  const unsigned seen = watcher.polls();
  while (watcher.polls() < seen + 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(changes.load(), 2);  // a steady answer is not a change
}
