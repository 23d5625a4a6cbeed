// Whole frames over the fakes: passes, stale events, the window title, toasts, the close guard
// and dropped files.
#include <gtest/gtest.h>

#include <functional>

#include "app_fixture.hpp"

namespace app_test {
namespace {

namespace a = ui_action;
namespace ev = tolvane_engine::event;

// Drives the application through whole frames over fake window, clock, dialogs and audio, and
// checks what those fakes recorded. A test prepares state on its fixture, then either runs
// complete frames or calls logic() once followed by ui() passes by hand. The passes of one frame
// share the UI state and one action list, and the recorded actions take effect only when a pass
// that is kept ends the frame. Background jobs are pretended: their events are handed straight to
// apply_job_message with the ticket of the pretended job.
TEST(Frame, ATwoPassFrameDispatchesWhatTheDiscardedPassRecordedOnce) {
  AppFixture f;
  f.give_score({0});
  int passes = 0;
  run_frame(*f.app, [&](const ViewModel&, UiState&, ActionList& out) {
    if (passes++ == 0) push_ui_action(out, a::Save{});
    return false;
  });
  EXPECT_EQ(passes, 2);
  ASSERT_EQ(f.dialogs().requests.size(), 1u);
  EXPECT_EQ(f.dialogs().requests[0].title, "Save Tolvane Project");
  EXPECT_EQ(f.dialogs().requests[0].initial_name, "Groove.tolv");
  // A second frame with no actions shows that the list was emptied by the dispatch; a leftover
  // Save would open a second dialog here.
  f.frame();
  EXPECT_EQ(f.dialogs().requests.size(), 1u);
}

// Plays one frame by hand: pass 0 is marked as discarded, pass 1 as kept. The zoom written in pass
// 0 stays in the UI state at once, while the About action recorded beside it waits until pass 1
// ends, so the modal is None in between and the frame stays open.
TEST(Frame, UiStateCarriesAcrossPassesAndADiscardedPassDispatchesNothing) {
  AppFixture f;
  f.app->ui_state().score_zoom = 1500;
  f.app->logic();
  f.app->ui(UiPass{0, true}, [](const ViewModel&, UiState& s, ActionList& out) {
    s.score_zoom = 1800;
    out.push_back(a::OpenAbout{});
    return false;
  });
  EXPECT_EQ(f.app->ui_state().modal, ModalKind::None);
  EXPECT_TRUE(f.app->ui_frame().is_open());
  std::uint16_t seen = 0;
  // No second logic() call comes before this pass, because it continues the frame that pass 0 left
  // open.
  f.app->ui(UiPass{1, false}, [&](const ViewModel&, UiState& s, ActionList&) {
    seen = s.score_zoom;
    return false;
  });
  EXPECT_EQ(seen, 1800);
  EXPECT_EQ(f.app->ui_state().score_zoom, 1800);
  EXPECT_EQ(f.app->ui_state().modal, ModalKind::About);
  EXPECT_FALSE(f.app->ui_frame().is_open());
}

TEST(Frame, NoRepaintUnlessAViewAskedOrSomethingWasDispatched) {
  AppFixture f;
  f.frame();
  EXPECT_EQ(f.window().repaints.load(), 0);
  f.frame({a::OpenSettings{}});
  EXPECT_EQ(f.window().repaints.load(), 1);
}

// The views here return false and record no action, so the request for another frame can only come
// from the change they made to the UI state itself.
TEST(Frame, AViewThatClosesADialogOrDropsAToastAsksForTheNextFrame) {
  struct Case {
    const char* name;
    std::function<void(UiState&)> change;
  };
  const Case cases[] = {
      {"Done sets no modal", [](UiState& s) { s.modal = ModalKind::None; }},
      {"Escape hides the startup sheet", [](UiState& s) { s.startup_shown = false; }},
      {"a toast is dismissed in place", [](UiState& s) { s.toasts.clear(); }},
      {"the confirm-leave question is answered", [](UiState& s) { s.parked_request.reset(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture f;
    // Sets up a modal, a parked request and a toast, so that the cases have something to take
    // away.
    f.app->ui_state().modal = ModalKind::Settings;
    f.app->ui_state().parked_request = open_request::Quit{};
    f.app->push_toast("t", ToastLevel::Success);
    f.frame();
    // Counted after a settling frame, so requests caused by the setup are not mistaken for the one
    // the view's change must cause.
    const int before = f.window().repaints.load();
    run_frame(*f.app, [&](const ViewModel&, UiState& s, ActionList&) {
      c.change(s);
      return false;
    });
    EXPECT_EQ(f.window().repaints.load(), before + 1);
  }
}

// Traces the wake-up time with toasts that live six seconds. The first starts at 0 ms and the
// second at 2500 ms, so at 2500 ms the nearest expiry is 6000 - 2500 = 3.5 s away. At 6000 ms the
// first is gone and the second, due at 8500 ms, leaves 2.5 s.
TEST(Frame, AToastAsksForTheFrameInWhichItExpires) {
  AppFixture f;
  f.app->push_toast("first", ToastLevel::Success);
  f.clock().advance_ms(2500);
  f.app->push_toast("second", ToastLevel::Success);
  f.frame();
  ASSERT_FALSE(f.window().repaints_after.empty());
  EXPECT_DOUBLE_EQ(f.window().repaints_after.back(), 3.5);
  f.clock().advance_ms(3500);
  f.frame();
  EXPECT_DOUBLE_EQ(f.window().repaints_after.back(), 2.5);
  f.clock().advance_ms(2500);
  // Cleared because the list keeps the requests of earlier frames; only then does an empty list
  // prove that this frame asked for none.
  f.window().repaints_after.clear();
  f.frame();
  EXPECT_TRUE(f.window().repaints_after.empty()) << "no toast, no frame due";
}

TEST(Frame, ADiscardAskedForWhileTheViewDrewCarriesItsActionsToTheNextPass) {
  AppFixture f;
  f.app->logic();
  bool measuring = false;
  // The pass starts as one to keep, and its third field is a callback that turns true only while
  // the view draws. It therefore has to be asked again after the view returns; an answer read
  // beforehand would dispatch About in a pass that is thrown away.
  f.app->ui(UiPass{0, false, [&] { return measuring; }}, [&](const ViewModel&, UiState&, ActionList& out) {
    push_ui_action(out, a::OpenAbout{});
    measuring = true;  // a dialog appeared and asked to be measured first
    return false;
  });
  EXPECT_EQ(f.app->ui_state().modal, ModalKind::None);
  f.app->ui(UiPass{1, false}, [](const ViewModel&, UiState&, ActionList&) { return false; });
  EXPECT_EQ(f.app->ui_state().modal, ModalKind::About);
}

TEST(Frame, APassTheToolkitAddsAfterTheFrameFinishedStillDrawsTheWindow) {
  AppFixture f;
  f.app->logic();
  int drawn = 0;
  const RootView view = [&](const ViewModel&, UiState&, ActionList&) {
    ++drawn;
    return false;
  };
  // This pass is kept and so finishes the frame. The next ui() call comes without logic() and must
  // still draw, then leave the frame closed again.
  f.app->ui(UiPass{0, false}, view);
  // Something drawn after the root view (the update dialog) asked for one more pass.
  f.app->ui(UiPass{1, false}, view);
  EXPECT_EQ(drawn, 2);
  EXPECT_FALSE(f.app->ui_frame().is_open());
}

TEST(Frame, EventsOfAStaleGenerationOrIdAreDropped) {
  AppFixture f;
  f.pretend_job("Decoding & transcribing audio", true);
  const auto generation = f.app->jobs().ticket().generation;
  const auto id = f.app->jobs().ticket().serial;
  struct Case { const char* name; tolvane_engine::JobTicket ticket; bool applied; };
  // Each progress event carries its case's name as label, so the job's label equals that name only
  // if the event was accepted. Either a wrong generation or a wrong id is enough to drop it.
  const Case cases[] = {
      {"other id", {generation, id + 1}, false},
      {"other generation, same id", {generation + 1, id}, false},
      {"the running job", {generation, id}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f.app->apply_job_message({c.ticket, ev::Progress{c.name, 0.5f}});
    EXPECT_EQ(*f.app->jobs().label() == c.name, c.applied);
  }
  f.app->apply_job_message(f.event_of_job(ev::Failed{"gone"}));
  // Progress that arrives after the job's failure must neither bring the label back nor replace
  // the error.
  f.app->apply_job_message(f.event_of_job(ev::Progress{"late", 0.9f}));
  EXPECT_FALSE(f.app->jobs().label());
  EXPECT_EQ(f.app->error_text(), "gone");
}

TEST(Frame, TheTitleNamesTheDecodedFileAndMarksUnsavedChanges) {
  AppFixture f;
  f.frame();
  f.frame();
  EXPECT_EQ(f.window().titles, std::vector<std::string>{"Tolvane"});  // the same text is never sent twice
  f.pretend_job("Decoding & transcribing audio", true);
  f.app->apply_job_message(f.event_of_job(decoded_event("/music/take 1.wav")));
  f.frame();
  EXPECT_EQ(f.window().titles.back(), "Tolvane \xC2\xB7 take 1.wav");
  ev::Transcribed done;
  // Even a transcription without a single hit counts as an unsaved change, which the bullet at the
  // end of the title shows.
  done.result.score.events.clear();
  f.app->apply_job_message(f.event_of_job(std::move(done)));
  f.frame();
  EXPECT_EQ(f.window().titles.back(), "Tolvane \xC2\xB7 take 1.wav \xE2\x80\xA2");
  EXPECT_EQ(f.window().titles.size(), 3u);
}

// The title bar holds one line: a file name's line break or tab is shown as a space.
TEST(Frame, TheTitleShowsAFileNamesControlCharactersAsSpaces) {
  AppFixture f;
  f.pretend_job("Decoding & transcribing audio", true);
  f.app->apply_job_message(f.event_of_job(decoded_event("/music/take\n1\r\tlive.wav")));
  f.frame();
  // Each control character becomes its own space: the line break gives one, the carriage return
  // and tab give two, and runs are not merged.
  EXPECT_EQ(f.window().titles.back(), "Tolvane \xC2\xB7 take 1  live.wav");
}

// At most four toasts are held, so pushing t1 to t5 leaves t2 in front. The limit of life is
// inclusive: at 5999 ms all four remain, at 6000 ms the frame removes them.
TEST(Frame, AFifthToastEvictsTheFirstAndAllExpireAtExactlySixSeconds) {
  AppFixture f;
  for (int i = 1; i <= 5; ++i) f.app->push_toast("t" + std::to_string(i), ToastLevel::Success);
  ASSERT_EQ(f.app->ui_state().toasts.size(), 4u);
  EXPECT_EQ(f.app->ui_state().toasts.front().text, "t2");
  f.clock().advance_ms(5999);
  f.frame();
  EXPECT_EQ(f.app->ui_state().toasts.size(), 4u);
  f.clock().advance_ms(1);
  f.frame();
  EXPECT_TRUE(f.app->ui_state().toasts.empty());
}

TEST(Frame, ClosingADirtyDocumentCancelsTheCloseAndAsks) {
  AppFixture f;
  f.app->document().set_dirty(true);
  f.window().close_pending = true;
  f.frame();
  EXPECT_EQ(f.window().cancelled_closes, 1);
  EXPECT_EQ(f.app->ui_state().modal, ModalKind::ConfirmLeave);
  EXPECT_EQ(f.window().closes, 0);
  // The document is still dirty here, so running the parked request has to close the window
  // without asking the question again.
  f.frame({a::RunParkedRequest{}});
  EXPECT_EQ(f.window().closes, 1);
}

TEST(Frame, OnlyTheFirstDroppedFileOpensAndADirtyDocumentParksIt) {
  AppFixture f(true);
  // The file in second place has a usable path but is not taken as a substitute for the first, so
  // no job gets a serial.
  f.window().drops = {DroppedFile{std::nullopt}, DroppedFile{f.dir / "b.mid"}};
  f.frame();
  EXPECT_EQ(f.app->jobs().last_serial(), 0u);  // the first drop carries no path
  f.window().drops = {DroppedFile{f.dir / "a.mid"}, DroppedFile{f.dir / "b.mid"}};
  f.frame();
  EXPECT_EQ(f.app->jobs().last_serial(), 1u);
  EXPECT_FALSE(f.app->ui_state().startup_shown);
  EXPECT_EQ(f.app->jobs().label(), "Importing drum MIDI");

  AppFixture dirty;
  dirty.app->document().set_dirty(true);
  dirty.window().drops = {DroppedFile{dirty.dir / "a.mid"}};
  dirty.frame();
  EXPECT_EQ(dirty.app->ui_state().modal, ModalKind::ConfirmLeave);
  ASSERT_TRUE(dirty.app->ui_state().parked_request);
  // The parked request keeps the dropped path, so the file can still be opened once the question
  // is answered.
  EXPECT_EQ(std::get<open_request::OpenPath>(*dirty.app->ui_state().parked_request).path, dirty.dir / "a.mid");
}

// One status from the audio side feeds both the playhead and the error callout within the same
// frame.
TEST(Frame, APlaybackStatusMovesThePlayheadAndItsErrorReachesTheCallout) {
  AppFixture f;
  f.audio().next_status = PlaybackStatus{2500, true, "Output device lost."};
  f.frame();
  EXPECT_EQ(f.project().playback_position_ms, 2500u);
  EXPECT_TRUE(f.project().playing);
  EXPECT_EQ(f.app->error_text(), "Output device lost.");
}

}  // namespace
}  // namespace app_test
