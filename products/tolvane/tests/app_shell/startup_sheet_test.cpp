/*
 * Drives the startup sheet by clicks, keys and dropped files, and checks that it hides and which
 * actions it records. The fixture turns the sheet back on after the base has switched it off, then
 * draws a few frames so that the first click has labels to find. Clicks look up a label in the
 * last drawn frame, so the sheet must have been drawn before them.
 */
#include "tolvane_app_shell/startup_sheet.hpp"

#include <gtest/gtest.h>

#include "shell_fixture.hpp"

namespace {

using namespace shell_test;

// The sheet as the program starts, with the given recent files.
struct StartupFixture : ShellFixture {
  explicit StartupFixture(std::vector<std::string> recent = {}) {
    // Changes a copy and hands it back whole, so the other settings keep their values.
    AppSettings values = app->settings().values();
    values.recent_files = std::move(recent);
    app->settings().replace(std::move(values));
    app->ui_state().startup_shown = true;
    for (int i = 0; i < 4; ++i) frame();
  }
  bool click(const std::string& label) {
    // Points into the last frame's record, so it is used before the next frame is drawn. An
    // unknown label gives false and sends no click.
    const auto* r = h.last().access_labelled(label);
    if (r == nullptr) return false;
    h.click(r->rect.center());
    frame();
    return true;
  }
};

TEST(StartupSheet, EachChoiceHidesTheSheetAndRecordsWhatItOpens) {
  struct Case {
    std::string label;
    std::vector<std::string> recorded;
  };
  // A recent file is labelled by its name alone, while its action carries the full path. Close
  // hides the sheet and records nothing.
  const Case cases[] = {
      {"Transcribe Song Audio", {"OpenAudio"}},
      {"Open .tolv Project", {"OpenProject"}},
      {"Try Demo Groove", {"OpenDemo"}},
      {"Close", {}},
      {"take 1.tolv", {"OpenPath"}},
  };
  for (const auto& c : cases) {
    StartupFixture s({"/home/me/Music/take 1.tolv", "/home/me/old.tolv"});
    ASSERT_TRUE(s.click(c.label)) << c.label;
    EXPECT_EQ(s.recorded_names(), c.recorded) << c.label;
    EXPECT_FALSE(s.app->ui_state().startup_shown) << c.label;
    // Reading index 0 relies on the name check above having found one action.
    if (c.label == "Transcribe Song Audio") {
      EXPECT_FALSE(std::get<ui_action::OpenAudio>(s.recorded[0]).drum_stem);
    }
    if (c.label == "take 1.tolv") {
      EXPECT_EQ(std::get<ui_action::OpenPath>(s.recorded[0]).path, "/home/me/Music/take 1.tolv");
    }
  }
}

TEST(StartupSheet, EscapeClosesWithoutActionsAndTheDemoNamesTheWindow) {
  StartupFixture s;
  StartupFixture with_recent({"/a/one.tolv", "/b/two.wav"});
  EXPECT_NE(with_recent.h.last().access_labelled("two.wav"), nullptr);
  // Two recent files must add exactly two buttons to those of the sheet without any.
  EXPECT_EQ(s.h.last().access_with_role(wenlo_kit::WidgetRole::Button).size() + 2,
            with_recent.h.last().access_with_role(wenlo_kit::WidgetRole::Button).size())
      << "one row per recent file, none without";
  s.h.tap(Key::Escape);
  s.frame();
  EXPECT_TRUE(s.recorded.empty());
  EXPECT_FALSE(s.app->ui_state().startup_shown);

  StartupFixture demo;
  ASSERT_TRUE(demo.click("Try Demo Groove"));
  // The click has already run one frame that records the action; the title is read after one more.
  demo.frame();
  ASSERT_FALSE(demo.window->titles.empty());
  EXPECT_EQ(demo.window->titles.back(), "Tolvane \xC2\xB7 Pocket Study");
}

TEST(StartupSheet, KeysWaitBehindTheSheetAndADropHidesIt) {
  StartupFixture s;
  s.h.tap(Key::Space);
  s.frame();
  EXPECT_TRUE(s.recorded.empty()) << "Space stays behind the sheet";
  // No such file exists in the directory, so the sheet hides for the drop itself and not for a
  // successful load.
  s.window->drops.push_back(DroppedFile{s.dir / "missing.wav"});
  s.frame();
  EXPECT_FALSE(s.app->ui_state().startup_shown);
}

}  // namespace
