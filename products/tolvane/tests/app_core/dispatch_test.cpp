// Playback, loop, practice, settings and modal actions, and the confirm-leave cycle.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "tolvane_app_core/settings_file.hpp"

namespace app_test {
namespace {

namespace a = ui_action;

TEST(Dispatch, ToggleLoopWithoutScoreStartsHalfASecondBeforeTheEnd) {
  AppFixture f;
  f.give_song(10000);
  f.project().playback_position_ms = 9800;
  f.dispatch(a::ToggleLoop{});
  ASSERT_TRUE(f.project().practice.loop_region);
  // The playhead at 9800 is less than 500 ms from the end, so the loop starts at 10000 - 500 =
  // 9500 instead.
  EXPECT_EQ(*f.project().practice.loop_region, (LoopRegion{9500, 10000, true}));
  EXPECT_TRUE(f.app->document().dirty());
  EXPECT_EQ(f.audio().calls_named("mix").size(), 1u);
  f.dispatch(a::ToggleLoop{});
  // The second toggle only switches the region off. Its bounds stay, so the loop is not lost.
  EXPECT_EQ(*f.project().practice.loop_region, (LoopRegion{9500, 10000, false}));
}

TEST(Dispatch, ToggleLoopWithAScoreSpansTwoMeasures) {
  AppFixture f;
  f.give_score({0, 500}, 120.0f, 8000);
  f.dispatch(a::ToggleLoop{});
  // At 120 BPM a beat lasts 500 ms and a bar of four beats 2000 ms, so two bars from 0 end at
  // 4000.
  EXPECT_EQ(*f.project().practice.loop_region, (LoopRegion{0, 4000, true}));
}

TEST(Dispatch, ToggleLoopLaysTwoBarsOnTheChartsBarLines) {
  struct Case { const char* name; std::uint64_t playhead; LoopRegion expected; };
  // With bar 1 at 1500 and bars of 2000 ms, the bar lines lie at 1500, 3500, 5500 and 7500.
  // Everything before 1500 is the pickup bar and counts as one of the two, so the first case ends
  // at 3500. Two bars from 7500 would end at 11500, so the last case stops at the song's 8000.
  const Case cases[] = {
      {"in the pickup bar: from the song's start to bar 2", 700, {0, 3500, true}},
      {"in bar 2: bars 2 and 3", 4200, {3500, 7500, true}},
      {"in the last bar: cut at the end", 7900, {7500, 8000, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture f;
    f.give_score({1000, 1500}, 120.0f, 8000);
    f.project().score->bar_one_ms = 1500;
    f.project().playback_position_ms = c.playhead;
    f.dispatch(a::ToggleLoop{});
    EXPECT_EQ(f.project().practice.loop_region, c.expected);
  }
}

TEST(Dispatch, LoopEndsAtThePlayheadWithoutALoop) {
  struct Case { const char* name; UiAction action; std::uint64_t playhead; LoopRegion expected; };
  // The minimum length wins over the end of the song: a start at 9900 in a song of 10000 ms gives
  // an end of 10150. Setting the end without a loop takes 0 as the start, and at playhead 0 the
  // end moves out to 100 so that the region is not empty.
  const Case cases[] = {
      {"start: to the end of the song", a::SetLoopStart{}, 3000, {3000, 10000, true}},
      {"start near the end: 250 ms at least", a::SetLoopStart{}, 9900, {9900, 10150, true}},
      {"end: from 0", a::SetLoopEnd{}, 3000, {0, 3000, true}},
      {"end at 0: 100 ms at least", a::SetLoopEnd{}, 0, {0, 100, true}},
      {"set: ends put in order", a::SetLoop{7000, 2000}, 0, {2000, 7000, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture f;
    f.give_song(10000);
    f.project().playback_position_ms = c.playhead;
    f.dispatch(c.action);
    EXPECT_EQ(f.project().practice.loop_region, c.expected);
  }
}

TEST(Dispatch, PracticeValuesAreClampedAndSoloAndMuteExcludeEachOther) {
  AppFixture f;
  f.give_song(10000);
  f.give_stem("drums");
  // Each of the three values lies outside its range and must land on the nearest bound: speed 2.0
  // on 1.5, sensitivity 0 on 0.05 and volume -3 on 0.
  f.dispatch(a::SetSpeed{2.0});
  f.dispatch(a::SetSensitivity{0.0f});
  f.dispatch(a::SetMasterVolume{-3.0f});
  // Mute comes first so that the solo after it has something to clear. The second mute below
  // checks the opposite direction.
  f.dispatch(a::ToggleStemMute{"drums"});
  f.dispatch(a::ToggleStemSolo{"drums"});
  EXPECT_EQ(f.project().practice.speed, 1.5);
  EXPECT_FLOAT_EQ(f.project().analysis_options.sensitivity, 0.05f);
  EXPECT_EQ(f.project().mixer.master_volume, 0.0f);
  EXPECT_TRUE(f.project().mixer.stems[0].solo);
  EXPECT_FALSE(f.project().mixer.stems[0].muted);
  f.dispatch(a::ToggleStemMute{"drums"});
  EXPECT_TRUE(f.project().mixer.stems[0].muted);
  EXPECT_FALSE(f.project().mixer.stems[0].solo);
  // An unknown stem changes nothing but the project still goes out.
  const auto sent = f.audio().calls_named("mix").size();
  f.dispatch(a::ToggleStemSolo{"nope"});
  EXPECT_EQ(f.audio().calls_named("mix").size(), sent + 1);
}

TEST(Dispatch, PracticeChangesWithoutADocumentLeaveItClean) {
  AppFixture f;
  // There is neither audio nor a score here, so the flag changes but there is no document that
  // could need saving.
  f.dispatch(a::ToggleMetronome{});
  EXPECT_TRUE(f.project().practice.metronome_enabled);
  EXPECT_FALSE(f.app->document().dirty());
}

TEST(Dispatch, QuitClosesACleanDocumentThisFrameAndParksBehindConfirmLeaveWhenDirty) {
  AppFixture clean;
  clean.frame({a::Quit{}});
  EXPECT_EQ(clean.window().closes, 1);

  AppFixture dirty;
  dirty.app->document().set_dirty(true);
  // A dirty document turns Quit into a parked request: the window stays open, the modal asks, and
  // the request waits in the UI state until it is dropped or run.
  dirty.frame({a::Quit{}});
  EXPECT_EQ(dirty.window().closes, 0);
  EXPECT_EQ(dirty.app->ui_state().modal, ModalKind::ConfirmLeave);
  ASSERT_TRUE(dirty.app->ui_state().parked_request);
  EXPECT_TRUE(std::holds_alternative<open_request::Quit>(*dirty.app->ui_state().parked_request));
  // Keep editing drops it; discard runs it without asking again.
  dirty.frame({a::DropParkedRequest{}});
  EXPECT_FALSE(dirty.app->ui_state().parked_request);
  dirty.frame({a::Quit{}});
  dirty.frame({a::RunParkedRequest{}});
  // closes counts over the whole test, so 1 also shows that the dropped Quit never closed the
  // window.
  EXPECT_EQ(dirty.window().closes, 1);
}

TEST(Dispatch, PlaybackTogglesThroughTheAudioPort) {
  AppFixture f;
  f.give_song(10000);
  f.project().playback_position_ms = 1200;
  f.dispatch(a::TogglePlayback{});
  EXPECT_TRUE(f.project().playing);
  f.dispatch(a::TogglePlayback{});
  EXPECT_FALSE(f.project().playing);
  EXPECT_EQ(f.audio().calls_named("pause").size(), 1u);
  // A seek past the end is cut to the song's 10000 ms before it reaches the port, so the port and
  // the project agree on the position.
  f.dispatch(a::Seek{50000});
  EXPECT_EQ(f.audio().calls_named("seek").back().position_ms, 10000u);
  EXPECT_EQ(f.project().playback_position_ms, 10000u);
  f.dispatch(a::Stop{});
  EXPECT_EQ(f.project().playback_position_ms, 0u);
}

TEST(Dispatch, NullAudioReportsThatPlaybackIsNotInitialized) {
  Fakes fakes;
  tolvane_testing::TempDir dir;
  AppPorts ports = fakes.ports();
  // Swapped in before the ports are moved into the App. The fixture is not used here because it
  // wires in the recording audio.
  ports.audio = std::make_shared<NullAudio>();
  auto app = App::build(std::move(ports), AppSettings{}, SettingsStore(dir / "s.json"), false);
  ActionList list;
  list.push_back(a::TogglePlayback{});
  app->dispatch_ui_actions(std::move(list));
  // The error is read only after a logic step has followed the dispatch.
  app->logic();
  EXPECT_EQ(app->error_text(), kAudioNotInitialized);
}

TEST(Dispatch, OpenTempoModalTakesTheScoresValuesOrKeepsTheLastOnes) {
  AppFixture f;
  f.dispatch(a::OpenTempoModal{});
  EXPECT_EQ(f.app->ui_state().modal, ModalKind::Tempo);
  EXPECT_EQ(f.app->ui_state().tempo_bpm, 120.0f);
  f.give_score({0}, 96.0f);
  f.project().score->time_signature = {3, 4};
  f.dispatch(a::OpenTempoModal{});
  // Set after the second opening, so only the third can deliver 1250. This shows that every
  // opening with a score fills the fields afresh.
  f.project().score->bar_one_ms = 1250;
  f.dispatch(a::OpenTempoModal{});
  EXPECT_EQ(f.app->ui_state().tempo_bpm, 96.0f);
  EXPECT_EQ(f.app->ui_state().tempo_numerator, 3);
  EXPECT_EQ(f.app->ui_state().tempo_bar_one_ms, 1250.0f);
}

TEST(Dispatch, SettingsActionsSaveAtOnceAndReapplyTheTheme) {
  AppFixture f;
  f.dispatch(a::SetThemePreference{ThemePreference::Light});
  f.dispatch(a::SetAccent{SettingsAccent::Teal});
  f.dispatch(a::ToggleAutoScroll{});
  // Read back from disk with no save in between, so each action must have written the file itself.
  // The outer value tells whether the read succeeded and the inner one whether it yielded
  // settings; error() is only asked for when the read failed.
  auto stored = read_settings_file(f.settings_file());
  ASSERT_TRUE(stored && *stored) << (stored ? "" : stored.error());
  EXPECT_EQ((*stored)->theme, ThemePreference::Light);
  EXPECT_EQ((*stored)->accent, SettingsAccent::Teal);
  EXPECT_FALSE((*stored)->auto_scroll);
  // Saving is immediate, but the theme change stays pending until the next logic step hands it to
  // the window.
  EXPECT_TRUE(f.app->settings().theme_change_pending());
  f.app->logic();
  ASSERT_FALSE(f.window().themes.empty());
  EXPECT_EQ(f.window().themes.back(), (1u << 24) | (1u << 16) | 1u);
  // Bytes outside their tables are not settings.
  f.dispatch(a::SetLanguage{42});
  // The cast makes a value that no enumerator has. It must be ignored, leaving the Light chosen
  // above.
  f.dispatch(a::SetThemePreference{static_cast<ThemePreference>(9)});
  EXPECT_EQ(f.app->settings().values().locale, 0);
  EXPECT_EQ(f.app->settings().values().theme, ThemePreference::Light);
}

TEST(Dispatch, ToastsAndErrorsAreDismissed) {
  AppFixture f;
  f.app->push_toast("one", ToastLevel::Neutral);
  f.app->push_toast("two", ToastLevel::Neutral);
  f.app->show_error("broken");
  // Toasts are dismissed by id, not by position, so the id is taken from the first one and the
  // second must remain.
  f.dispatch(a::DismissToast{f.app->ui_state().toasts.front().id});
  f.dispatch(a::DismissError{});
  ASSERT_EQ(f.app->ui_state().toasts.size(), 1u);
  EXPECT_EQ(f.app->ui_state().toasts[0].text, "two");
  EXPECT_FALSE(f.app->error_text());
}

}  // namespace
}  // namespace app_test
