/*
 * Tests the work that dialog actions set off: checking, downloading, installing, revealing the
 * installer and saving the switch. A test puts the window in a known state, prepares the fake's
 * answers, then passes an action to a frame as if the dialog had returned it. Checks, downloads
 * and installs finish on other threads, so their outcomes are waited for, while reveal and switch
 * changes are complete when the frame returns. The last tests keep the record beyond its window to
 * prove that threads were stopped or joined first.
 */
#include "fake_updates.hpp"

using namespace update_kit_test;

namespace {

// A window past first use, automatic checking off, showing the dialog in the given state.
void open_in(UpdateWindow& w, UpdateState s, Prefs prefs = Prefs{false, kNow, std::nullopt}) {
  // The file is filled before the first frame because first use reads it. The state is set after
  // that frame, since a pending version in the file would otherwise leave the window in
  // Incomplete.
  w.world().file = prefs;
  w.frame();
  w.set(std::move(s), prefs);
  std::lock_guard lock(w.record()->mutex);
  w.record()->dialog_open = true;
}

}  // namespace

TEST(UpdateTasks, CheckOutcomes) {
  struct Case {
    const char* name;
    bool proceeds;
    TextResult<std::optional<Download>> found;
    std::optional<std::string> prefs_error;
    UpdateState expected;
  };
  // The row that is not due still has a release ready in the fake. Ending in Idle therefore shows
  // that the service was not asked, not that it had nothing to offer.
  const std::vector<Case> cases = {
      {"no newer release", true, std::optional<Download>{}, {}, state::UpToDate{}},
      {"a newer release", true, std::optional<Download>{release()}, {}, state::Available{release()}},
      {"service failure", true, base_core::unexpected(std::string("Update server returned status 503.")), {},
       state::Failed{"Update server returned status 503."}},
      {"not due after all", false, std::optional<Download>{release()}, {}, state::Idle{}},
      {"settings unwritable", true, std::optional<Download>{}, std::string("No user configuration directory"),
       state::Failed{"No user configuration directory"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateWindow w;
    open_in(w, state::Idle{});
    // The fake's answers are set before the frame that starts the check, because the check may
    // read them as soon as its thread runs.
    w.world().record_proceeds = c.proceeds;
    w.world().check_result = c.found;
    w.world().prefs_error = c.prefs_error;
    w.frame({action::CheckNow{}});
    ASSERT_TRUE(w.wait_for(c.expected.index()));
    EXPECT_EQ(w.state(), c.expected);
    // The service is asked only when the check was recorded and is due.
    const bool asked = c.proceeds && !c.prefs_error;
    const std::vector<std::string> expected_calls =
        asked ? std::vector<std::string>{"record manual", "check"} : std::vector<std::string>{"record manual"};
    EXPECT_EQ(w.world().calls, expected_calls);
    EXPECT_TRUE(w.dialog_open());
  }
}

TEST(UpdateTasks, OnlyAnAutomaticCheckThatFindsAReleaseOpensTheDialog) {
  for (bool automatic : {false, true}) {
    SCOPED_TRACE(automatic);
    UpdateWindow w;
    // A last check of 0 is long overdue, so with automatic checking on the frame starts the check
    // by itself. With it off, an extra frame creates the record first so that the dialog can be
    // opened and then closed.
    w.world().file = Prefs{automatic, 0, std::nullopt};
    w.world().check_result = std::optional<Download>{release()};
    if (!automatic) w.frame({});
    if (!automatic) w.record()->dialog_open = true;
    w.frame({action::CheckNow{}}, !automatic);  // the user checks and closes the dialog
    ASSERT_TRUE(w.wait_for(tag_of<state::Available>()));
    EXPECT_EQ(w.dialog_open(), automatic);
  }
}

TEST(UpdateTasks, FindingTheRunningVersionCurrentRemovesARecordedHandOff) {
  UpdateWindow w;
  open_in(w, state::Failed{"earlier"}, Prefs{false, kNow, "0.1.13"});
  w.frame({action::CheckNow{}});
  ASSERT_TRUE(w.wait_for(tag_of<state::UpToDate>()));
  // The recorded version is cleared after the service has answered. A failed check would say
  // nothing about whether the hand-off still matters.
  EXPECT_EQ(w.world().calls, (std::vector<std::string>{"record manual", "check", "clear 0.1.13"}));
  EXPECT_EQ(w.prefs().pending, std::nullopt);
}

TEST(UpdateTasks, DownloadReportsProgressThenKeepsTheInstaller) {
  UpdateWindow w;
  Download d = release();
  open_in(w, state::Available{d});
  w.world().download_blocks = true;
  // Empties the signal of earlier wake-ups, and the next line proves that an idle frame asks for
  // no repaint. A wake-up seen later must then come from the download.
  w.ctx().repaint_signal().take();
  ASSERT_FALSE(w.frame().repaint());
  bool woke = w.frame({action::Download{d}}).repaint();
  // The fake reports half, then waits to be stopped; the report wakes the window.
  ASSERT_TRUE(w.wait_for(tag_of<state::Downloading>()));
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Waiting for Downloading is not enough, since the state is entered before the first report
  // arrives. The loop waits for the exact amounts, and the time limit turns a lost report into a
  // failed test instead of a hang.
  while (w.state() != UpdateState(state::Downloading{5, 10}) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(w.state(), UpdateState(state::Downloading{5, 10}));
  // The frame may have taken the wake-up already.
  EXPECT_TRUE(woke || w.ctx().repaint_signal().take());

  // The first window's download is still blocked, so success and failure each get a window of
  // their own. The blocked one is stopped when its window is destroyed.
  UpdateWindow done;
  open_in(done, state::Available{d});
  done.frame({action::Download{d}});
  ASSERT_TRUE(done.wait_for(tag_of<state::Downloaded>()));
  EXPECT_EQ(done.state(), UpdateState(state::Downloaded{d, "/cache/installer", std::nullopt}));

  UpdateWindow failed;
  open_in(failed, state::Available{d});
  failed.world().download_result = base_core::unexpected(std::string("Another instance is downloading this update."));
  failed.frame({action::Download{d}});
  ASSERT_TRUE(failed.wait_for(tag_of<state::Failed>()));
  EXPECT_EQ(failed.state(), UpdateState(state::Failed{"Another instance is downloading this update."}));
}

TEST(UpdateTasks, InstallArmsTheHandOffOrKeepsTheInstallerWithTheReason) {
  struct Case {
    const char* name;
    std::optional<std::string> prefs_error;
    std::optional<std::string> launch_error;
    UpdateState expected;
    std::optional<std::string> pending_after;
  };
  Download d = release();
  // A hand-off that did not start must leave no pending version, or the next start would report an
  // incomplete update. The installer's path stays in the state with the reason, so the user can
  // try again without another download.
  const std::vector<Case> cases = {
      {"armed", {}, {}, state::Ready{}, "0.1.13"},
      {"launch fails", {}, std::string("The system shell is unavailable."),
       state::Downloaded{d, "/c/i", "The system shell is unavailable."}, std::nullopt},
      {"pending not recorded", std::string("No user configuration directory"), {},
       state::Downloaded{d, "/c/i", "No user configuration directory"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateWindow w;
    open_in(w, state::Downloaded{d, "/c/i", std::nullopt});
    w.world().prefs_error = c.prefs_error;
    w.world().launch_error = c.launch_error;
    w.frame({action::Install{d, "/c/i"}});
    ASSERT_TRUE(w.wait_for(c.expected.index()));
    EXPECT_EQ(w.state(), c.expected);
    EXPECT_EQ(w.world().file.pending, c.pending_after);
    // The installer's record is not copied into the window's preferences.
    EXPECT_EQ(w.prefs().pending, std::nullopt);
  }
}

TEST(UpdateTasks, RevealAndSwitchFailuresOnTheGuiThread) {
  Download d = release();
  UpdateWindow w;
  open_in(w, state::Downloaded{d, "/gone/i", std::nullopt});
  w.world().reveal_error = "desktop delivery path does not exist: /gone/i";
  // Revealing runs within the frame, so the state is compared without waiting. The error joins the
  // Downloaded state and the installer stays on offer.
  w.frame({action::RevealInstaller{"/gone/i"}});
  EXPECT_EQ(w.state(), UpdateState(state::Downloaded{d, "/gone/i", "desktop delivery path does not exist: /gone/i"}));

  // A reveal failure outside Downloaded is dropped.
  w.set(state::Ready{});
  w.frame({action::RevealInstaller{"/gone/i"}});
  EXPECT_EQ(w.state(), UpdateState(state::Ready{}));

  w.frame({action::SetAutomatic{true}});
  EXPECT_TRUE(w.prefs().automatic);
  EXPECT_TRUE(w.world().file.automatic);
  w.world().prefs_error = "failed to persist temporary file: Permission denied (os error 13)";
  // The failed save changes the state to Failed, but the window keeps the last value that was
  // saved, so the switch stays on.
  w.frame({action::SetAutomatic{false}});
  EXPECT_EQ(w.state(), UpdateState(state::Failed{"failed to persist temporary file: Permission denied (os error 13)"}));
  EXPECT_TRUE(w.prefs().automatic);
}

TEST(UpdateTasks, AThreadThatCannotStartEndsInFailedWithItsText) {
  const std::string text = "Resource temporarily unavailable (os error 11)";
  Download d = release();
  const std::vector<std::pair<UpdateState, UpdateAction>> cases = {
      {state::Idle{}, action::CheckNow{}},
      {state::Available{d}, action::Download{d}},
      {state::Downloaded{d, "/c/i", std::nullopt}, action::Install{d, "/c/i"}},
  };
  for (const auto& [from, act] : cases) {
    SCOPED_TRACE(act.index());
    UpdateWindow w;
    open_in(w, from);
    // Set after the window is open, so that it affects just the thread this action needs. The
    // failure is known when the frame returns, and no wait is needed.
    w.world().thread_error = text;
    w.frame({act});
    EXPECT_EQ(w.state(), UpdateState(state::Failed{text}));
    // The window keeps running and offers the dialog again.
    w.frame();
    EXPECT_TRUE(w.drawn());
  }
}

TEST(UpdateTasks, QuittingMidDownloadStopsAndJoinsIt) {
  Download d = release();
  for (bool drop_context : {false, true}) {
    SCOPED_TRACE(drop_context);
    auto world = std::make_shared<FakeWorld>();
    UpdateHandle record;
    {
      UpdateWindow w(world);
      open_in(w, state::Available{d});
      w.world().download_blocks = true;
      w.frame({action::Download{d}});
      ASSERT_TRUE(w.wait_for(tag_of<state::Downloading>()));
      // The handle keeps the record alive after the window has gone, so its final contents can be
      // read. The two rounds cover closing through close_updates and plain destruction of the
      // window.
      record = w.record();
      if (!drop_context) {
        close_updates(w.ctx(), kProduct);
        EXPECT_EQ(find_update_record(w.ctx(), kProduct), nullptr);
      }
    }
    // Whichever way the window went, the download had ended by then.
    std::lock_guard lock(world->mutex);
    EXPECT_TRUE(world->download_returned);
    std::lock_guard record_lock(record->mutex);
    EXPECT_FALSE(record->download_thread.joinable());
    // The stopped download still writes its outcome before it is joined. The repaint link is
    // already cut by then, so nothing tries to wake a window that no longer exists.
    EXPECT_EQ(record->state, UpdateState(state::Failed{"The download was stopped."}));
    EXPECT_EQ(record->repaint, nullptr);
  }
}

TEST(UpdateTasks, QuittingStopsACheckTheServiceNeverAnswers) {
  auto world = std::make_shared<FakeWorld>();
  // This fake check returns only when it is told to stop, so reaching the lines after the block
  // already shows that the stop was passed on.
  world->check_blocks = true;
  UpdateHandle record;
  {
    UpdateWindow w(world);
    open_in(w, state::Idle{});
    w.frame({action::CheckNow{}});
    record = w.record();
  }
  // Without the stop the window's end would wait on the check for ever.
  EXPECT_TRUE(record->tasks_stop.is_cancelled());
  EXPECT_EQ(record->tasks.size(), 0u);
  std::lock_guard lock(record->mutex);
  EXPECT_EQ(record->repaint, nullptr);
}

TEST(UpdateTasks, QuittingWaitsForACheckStillRunning) {
  auto world = std::make_shared<FakeWorld>();
  // Long enough that the window closes while the check is still running. This fake does not end
  // early, so its normal result must be in the record afterwards, unlike the stopped download,
  // which ends in Failed.
  world->check_delay = std::chrono::milliseconds(300);
  UpdateHandle record;
  {
    UpdateWindow w(world);
    open_in(w, state::Idle{});
    w.frame({action::CheckNow{}});
    record = w.record();
  }
  // The window went while the check was still asking: its thread was joined, its outcome written
  // and nobody woken.
  EXPECT_EQ(record->tasks.size(), 0u);
  std::lock_guard lock(record->mutex);
  EXPECT_EQ(record->state, UpdateState(state::UpToDate{}));
  EXPECT_EQ(record->repaint, nullptr);
}
