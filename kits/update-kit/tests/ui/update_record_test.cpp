/*
 * Tests how the per-window update record is set up and when it starts a check without being asked.
 * The first frame reads the preference file through the fake world and chooses the opening state;
 * later frames compare the last check with the clock and either start a check or schedule a
 * wake-up. Checks run off the frame, so tests wait for a state before reading the outcome. The
 * closing tests cover what is forgotten and what is kept when the dialog goes away.
 */
#include <cmath>
#include <limits>

#include "fake_updates.hpp"

using namespace update_kit_test;

TEST(UpdateRecord, FirstUseFollowsThePreferenceFile) {
  struct Case {
    const char* name;
    Prefs file;
    std::optional<std::string> reconcile_error;
    std::optional<SemVer> cleared;
    std::size_t state;
    bool dialog_open;
    std::vector<std::string> removed;
  };
  // A hand-off still pending means the update never took effect, so the window opens with the
  // notice. One that was reached is reported as cleared, and its installer is removed without
  // showing anything. An unreadable file gives Failed but does not open the dialog.
  const std::vector<Case> cases = {
      {"no file", Prefs{}, {}, {}, tag_of<state::Idle>(), false, {}},
      {"pending newer", Prefs{false, kNow, "0.1.13"}, {}, {}, tag_of<state::Incomplete>(), true, {}},
      {"pending reached", Prefs{false, kNow, std::nullopt}, {}, SemVer{0, 1, 11, "", ""}, tag_of<state::Idle>(), false,
       {"0.1.11/0"}},
      {"unreadable", Prefs{}, std::string("The update settings file \"/x/updates.json\" could not be read: bad"), {},
       tag_of<state::Failed>(), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto world = std::make_shared<FakeWorld>();
    world->file = c.file;
    world->reconcile_error = c.reconcile_error;
    world->reconcile_cleared = c.cleared;
    world->record_proceeds = false;  // keep a first automatic check from reaching the service
    UpdateWindow w(world);
    w.frame();
    // A first automatic check that does not proceed settles back in Idle.
    EXPECT_TRUE(w.wait_for(c.state));
    EXPECT_EQ(w.dialog_open(), c.dialog_open);
    EXPECT_EQ(w.world().removed_installers, c.removed);
    if (c.reconcile_error) {
      EXPECT_EQ(std::get<state::Failed>(w.state()).message, *c.reconcile_error);
      // Automatic checking stays off until the file is mended.
      EXPECT_EQ(w.prefs(), (Prefs{false, 0, std::nullopt}));
    }
  }
}

TEST(UpdateRecord, WithNoFileTheFirstFrameChecksAtOnce) {
  UpdateWindow w;
  w.frame();
  ASSERT_TRUE(w.wait_for(tag_of<state::UpToDate>()));
  EXPECT_EQ(w.world().calls, (std::vector<std::string>{"record automatic", "check"}));
  EXPECT_FALSE(w.dialog_open());
  EXPECT_EQ(w.prefs().last_check, kNow);
}

TEST(UpdateRecord, DailyCheckStartsWhenDueElseWakesTheWindowThen) {
  const double never = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    bool automatic;
    std::int64_t checked_ago;
    UpdateState state;
    bool starts;
    double repaint_after;
  };
  // A check is due after 86'400 seconds. One made 3'600 seconds ago leaves 82'800 to wait, 86'399
  // leaves 1, and exactly 86'400 starts at once. A last check in the future also counts as due, so
  // a clock set back cannot put checks off for long. States that hold an offer, an installer, a
  // notice or running work are left alone, with no wake-up.
  const std::vector<Case> cases = {
      {"an hour ago", true, 3'600, state::Idle{}, false, 82'800},
      {"a second short", true, 86'399, state::UpToDate{}, false, 1},
      {"a day ago", true, 86'400, state::Idle{}, true, never},
      {"long ago after a failure", true, 500'000, state::Failed{"x"}, true, never},
      {"clock turned back", true, -3'600, state::Idle{}, true, never},
      {"switched off", false, 500'000, state::Idle{}, false, never},
      {"offered", true, 500'000, state::Available{release()}, false, never},
      {"downloaded", true, 500'000, state::Downloaded{release(), "/c/i", std::nullopt}, false, never},
      {"incomplete", true, 500'000, state::Incomplete{}, false, never},
      {"checking", true, 500'000, state::Checking{}, false, never},
      {"ready", true, 500'000, state::Ready{}, false, never},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto world = std::make_shared<FakeWorld>();
    // Automatic checking is off for the first frame so that setting up the record starts nothing.
    // The row's own state and preferences are put in afterwards.
    world->file = Prefs{false, 0, std::nullopt};
    UpdateWindow w(world);
    w.frame();
    // The subtraction is done in signed numbers because one row is negative: -3'600 must give a
    // time one hour after kNow.
    w.set(c.state, Prefs{c.automatic, static_cast<std::uint64_t>(static_cast<std::int64_t>(kNow) - c.checked_ago),
                         std::nullopt});
    const auto& f = w.frame();
    if (c.starts) {
      // The check marks itself at once, so the next frames do not start another.
      EXPECT_EQ(w.prefs().last_check, kNow);
      EXPECT_TRUE(w.wait_for(tag_of<state::UpToDate>()));
      EXPECT_EQ(w.world().calls, (std::vector<std::string>{"record automatic", "check"}));
    } else {
      EXPECT_EQ(w.state().index(), c.state.index());
      EXPECT_TRUE(w.world().calls.empty());
    }
    EXPECT_EQ(f.output.repaint_after, c.repaint_after);
  }
}

TEST(UpdateRecord, ClosingTheIncompleteNoticeForgetsTheHandOff) {
  auto world = std::make_shared<FakeWorld>();
  world->file = Prefs{true, kNow, "0.1.13"};
  UpdateWindow w(world);
  w.frame();
  ASSERT_TRUE(w.drawn());
  EXPECT_EQ(w.state().index(), tag_of<state::Incomplete>());
  // The second argument stands for the user closing the dialog. The pending version has to go from
  // both the window's preferences and the file, otherwise the next start would show the notice
  // again.
  w.frame({}, true);
  EXPECT_EQ(w.state().index(), tag_of<state::Idle>());
  EXPECT_FALSE(w.dialog_open());
  EXPECT_EQ(w.prefs().pending, std::nullopt);
  EXPECT_EQ(w.world().file.pending, std::nullopt);
  w.frame();
  EXPECT_FALSE(w.drawn());
}

TEST(UpdateRecord, ClosingInAnyOtherStateOnlyHidesTheDialog) {
  auto world = std::make_shared<FakeWorld>();
  world->file = Prefs{false, kNow, std::nullopt};
  UpdateWindow w(world);
  w.frame();
  UpdateState offered = state::Available{release()};
  // A pending version is recorded here too, but the state is not Incomplete. Closing must
  // therefore leave it, which shows that the state decides and not the presence of the record.
  w.set(offered, Prefs{false, kNow, "0.1.13"});
  w.record()->dialog_open = true;
  w.frame({}, true);
  EXPECT_FALSE(w.dialog_open());
  EXPECT_EQ(w.state(), offered);
  EXPECT_EQ(w.prefs().pending, "0.1.13");
  EXPECT_TRUE(w.world().calls.empty());
}
