/*
 * Runs single key taps through a whole app window and checks which UI actions they record, with
 * what payload, and when a key must do nothing. Cases go through the fixture: set up the document
 * and UI state, draw a frame, tap, draw again, then read the recorded actions. The recorded list
 * holds what the latest frame produced, so it has to be read before another frame runs. Some keys
 * record no action and write the UI state directly, and those are checked there.
 */
#include "tolvane_app_shell/app_keys.hpp"

#include <gtest/gtest.h>

#include "shell_fixture.hpp"
#include "tolvane_views/views_state.hpp"
#include "tolvane_app_core/project_accessors.hpp"

namespace {

using namespace shell_test;
namespace keys = tolvane_app_shell::app_keys;

struct KeyCase {
  const char* what;
  Key key;
  Modifiers mods;
  // Expected action names in order; an empty list means that the key must record nothing.
  std::vector<std::string> actions;
};

// Taps one key in a frame of the whole window and returns what was recorded.
std::vector<std::string> tap(ShellFixture& s, Key key, Modifiers mods = {}) {
  // The tap only queues input. The frame after it handles the key, and the names are read from
  // that frame.
  s.h.tap(key, mods);
  s.frame();
  return s.recorded_names();
}

TEST(Shortcuts, CommandKeysWithoutAScore) {
  const KeyCase cases[] = {
      {"Ctrl+O", Key::O, ctrl(), {"OpenAudio"}},
      {"Ctrl+S without a score", Key::S, ctrl(), {}},
      {"Ctrl+Shift+S without a score", Key::S, ctrl_shift(), {}},
      {"Ctrl+E without a score", Key::E, ctrl(), {}},
      {"Ctrl+N", Key::N, ctrl(), {"NewBlank"}},
      {"Ctrl+Comma", Key::Comma, ctrl(), {"OpenSettings"}},
      {"Ctrl+Q", Key::Q, ctrl(), {"Quit"}},
      {"Ctrl+Z with nothing to undo", Key::Z, ctrl(), {}},
      {"Ctrl+A without a score", Key::A, ctrl(), {}},
      {"M", Key::M, {}, {"ToggleMetronome"}},
      {"F", Key::F, {}, {"ToggleAutoScroll"}},
      {"Space without a document", Key::Space, {}, {}},
      {"Q without a score", Key::Q, {}, {}},
  };
  for (const auto& c : cases) {
    // A new fixture for each case, so that a document opened or a setting toggled by one key
    // cannot change the result of the next.
    ShellFixture s;
    s.frame();
    EXPECT_EQ(tap(s, c.key, c.mods), c.actions) << c.what;
  }
}

// The counterpart of the cases without a score: S, E, A and Q record nothing there and act here.
// Two hits exist and the first, "h0", is selected, which the hit keys need. Paste still records
// nothing, because having a score and a selection does not fill the clipboard.
TEST(Shortcuts, WithAScoreAndASelection) {
  const KeyCase cases[] = {
      {"Ctrl+S", Key::S, ctrl(), {"Save"}},
      {"Ctrl+Shift+S", Key::S, ctrl_shift(), {"SaveAs"}},
      {"Ctrl+E", Key::E, ctrl(), {"ExportPdf"}},
      {"Ctrl+A", Key::A, ctrl(), {"SelectAll"}},
      {"Ctrl+C", Key::C, ctrl(), {"CopyHits"}},
      {"Ctrl+D", Key::D, ctrl(), {"DuplicateHits"}},
      {"Ctrl+V with an empty clipboard", Key::V, ctrl(), {}},
      {"Space", Key::Space, {}, {"TogglePlayback"}},
      {"L", Key::L, {}, {"ToggleLoop"}},
      {"[", Key::OpenBracket, {}, {"SetLoopStart"}},
      {"]", Key::CloseBracket, {}, {"SetLoopEnd"}},
      {"Q", Key::Q, {}, {"QuantizeScore"}},
      {"G", Key::G, {}, {"SetHitArticulation"}},
      {"Delete", Key::Delete, {}, {"DeleteHits"}},
      {"Backspace", Key::Backspace, {}, {"DeleteHits"}},
      {"Left", Key::ArrowLeft, {}, {"NudgeHits"}},
      {"Up", Key::ArrowUp, {}, {"ShiftHitsAcrossPieces"}},
      {"Shift+Up", Key::ArrowUp, shift(), {"SetHitVelocity"}},
  };
  for (const auto& c : cases) {
    ShellFixture s;
    s.give_score({0, 500});
    s.app->ui_state().selection = {"h0"};
    s.frame();
    EXPECT_EQ(tap(s, c.key, c.mods), c.actions) << c.what;
  }
}

TEST(Shortcuts, PayloadsOfTheHitKeys) {
  ShellFixture s;
  s.give_score({0, 500, 1000}, 120.0f);
  // A reference into the live score, so the writes between the taps below are what the next key
  // reads.
  auto& events = s.app->document().project().score->events;
  events[0].velocity = 120;
  events[1].velocity = 120;
  events[2].articulation = score_core::DrumArticulation::Choke;
  s.app->ui_state().selection = {"h0", "h1"};
  s.frame();
  // Fetches the latest action anew on each call. The preceding tap must have recorded something,
  // since back() on an empty vector is undefined.
  auto last = [&]() -> const UiAction& { return s.recorded.back(); };

  // The velocities start close to a limit so that one step runs into it: 120 goes up to 127, and
  // further down 10 goes to 1, not to 0.
  tap(s, Key::ArrowUp, shift());
  EXPECT_EQ(std::get<ui_action::SetHitVelocity>(last()).velocity, 127);
  events[0].velocity = events[1].velocity = 10;
  tap(s, Key::ArrowDown, shift());
  EXPECT_EQ(std::get<ui_action::SetHitVelocity>(last()).velocity, 1);
  // 1/16 at 120 BPM: 125 ms; Shift: 10 ms.
  tap(s, Key::ArrowRight);
  EXPECT_EQ(std::get<ui_action::NudgeHits>(last()).delta_ms, 125);
  tap(s, Key::ArrowLeft, shift());
  EXPECT_EQ(std::get<ui_action::NudgeHits>(last()).delta_ms, -10);

  // G: one ghost of two makes both ghosts; all ghosts go back to normal.
  events[0].articulation = score_core::DrumArticulation::Ghost;
  tap(s, Key::G);
  EXPECT_EQ(std::get<ui_action::SetHitArticulation>(last()).articulation, ui_action::Articulation::Ghost);
  events[1].articulation = score_core::DrumArticulation::Ghost;
  tap(s, Key::G);
  EXPECT_EQ(std::get<ui_action::SetHitArticulation>(last()).articulation, ui_action::Articulation::Normal);
  // X after a choke wraps to normal.
  s.app->ui_state().selection = {"h2"};
  s.frame();
  tap(s, Key::X);
  EXPECT_EQ(std::get<ui_action::SetHitArticulation>(last()).articulation, ui_action::Articulation::Normal);
  EXPECT_EQ(std::get<ui_action::SetHitArticulation>(last()).ids, HitIds{"h2"});

  // Escape clears the selection without an action.
  EXPECT_TRUE(tap(s, Key::Escape).empty());
  EXPECT_TRUE(s.app->ui_state().selection.empty());
}

TEST(Shortcuts, NudgeStepFollowsGridAndTempo) {
  struct Case {
    std::optional<float> tempo;  // none: no score
    tolvane_app_core::QuantizeGrid grid;
    std::int64_t step;
  };
  using G = tolvane_app_core::QuantizeGrid;
  // The step is one grid unit in whole milliseconds. At 320 BPM a beat is 60000 / 320 = 187.5 ms
  // and a 1/32 is an eighth of it, 23.4 ms, sent as 23. Without a score there is no tempo to
  // derive it from, and the step is a fixed 120 ms.
  const Case cases[] = {{120.0f, G::Sixteenth, 125}, {320.0f, G::ThirtySecond, 23}, {std::nullopt, G::Sixteenth, 120}};
  for (const auto& c : cases) {
    ShellFixture s;
    if (c.tempo) s.give_score({0}, *c.tempo);
    tolvane_app_core::set_grid(s.app->document().project().analysis_options, c.grid);
    // The id is selected even in the case without a score: the nudge is recorded from the
    // selection alone.
    s.app->ui_state().selection = {"h0"};
    s.frame();
    s.h.tap(Key::ArrowRight);
    s.frame();
    ASSERT_EQ(s.recorded.size(), 1u);
    EXPECT_EQ(std::get<ui_action::NudgeHits>(s.recorded[0]).delta_ms, c.step) << c.tempo.value_or(0);
  }
}

TEST(Shortcuts, HomeSeeksToAnEnabledLoopStart) {
  ShellFixture s;
  s.give_score({0});
  s.frame();
  tap(s, Key::Home);
  EXPECT_EQ(std::get<ui_action::Seek>(s.recorded.back()).position_ms, 0u);
  s.app->document().project().practice.loop_region = tolvane_engine::LoopRegion{1500, 3000, true};
  tap(s, Key::Home);
  EXPECT_EQ(std::get<ui_action::Seek>(s.recorded.back()).position_ms, 1500u);
  // The region stays in the project but is switched off, so Home must ignore its start at 1500 and
  // seek to 0 again.
  s.app->document().project().practice.loop_region->enabled = false;
  tap(s, Key::Home);
  EXPECT_EQ(std::get<ui_action::Seek>(s.recorded.back()).position_ms, 0u);
}

// With nothing selected, G has no hits to change and instead switches the articulation used for
// inserted hits, between Ghost and Normal. This lives in the UI state and works without a score.
TEST(Shortcuts, PencilArticulationTogglesWithoutASelection) {
  ShellFixture s;
  s.frame();
  tap(s, Key::G);
  EXPECT_EQ(s.app->ui_state().insert_articulation, score_core::DrumArticulation::Ghost);
  tap(s, Key::G);
  EXPECT_EQ(s.app->ui_state().insert_articulation, score_core::DrumArticulation::Normal);
}

TEST(Shortcuts, NothingActsBehindSheetsModalsAndTheBusyOverlay) {
  ShellFixture s;
  s.give_score({0});
  s.frame();
  // Ctrl+N is a good probe, because it acts even in a window without a score; only the modal can
  // be what stops it here.
  s.app->ui_state().modal = ModalKind::Settings;
  EXPECT_TRUE(tap(s, Key::N, ctrl()).empty());
  s.app->ui_state().modal = ModalKind::None;
  s.app->jobs().show_overlay(BusyOverlay{});
  EXPECT_TRUE(tap(s, Key::Space).empty());
  s.app->jobs().show_overlay(std::nullopt);
  // The same key acts once the overlay is gone, which shows that the overlay held it back and not
  // the state of the score.
  EXPECT_EQ(tap(s, Key::Space), std::vector<std::string>{"TogglePlayback"});
}

TEST(Shortcuts, AnOpenMenuOrFocusedWidgetKeepsItsKeys) {
  ShellFixture s;
  s.give_score({0, 500});
  s.app->ui_state().selection = {"h0"};
  // Replaces the window's own answer to who holds the keys, so no real menu has to be opened. The
  // first flag stands for an open menu, the second, used further down, for a focused widget.
  s.hooks.key_owners = [](wenlo_kit::Context&) { return keys::KeyOwners{true, false, false}; };
  s.frame();
  // With a menu open, ArrowDown and Delete leave the score alone; Ctrl commands still run.
  EXPECT_TRUE(tap(s, Key::ArrowDown).empty());
  EXPECT_TRUE(tap(s, Key::Delete).empty());
  EXPECT_TRUE(tap(s, Key::Space).empty());
  EXPECT_EQ(tap(s, Key::S, ctrl()), std::vector<std::string>{"Save"});
  s.hooks.key_owners = [](wenlo_kit::Context&) { return keys::KeyOwners{false, true, false}; };
  EXPECT_TRUE(tap(s, Key::Escape).empty());
  // Escape would clear the selection if the shell handled it; the hit still being selected shows
  // that the key was left to the widget.
  EXPECT_EQ(s.app->ui_state().selection.size(), 1u);
  EXPECT_EQ(tap(s, Key::Q, ctrl()), std::vector<std::string>{"Quit"});
}

TEST(Shortcuts, TheWaveformKeepsLeftRightAndHome) {
  ShellFixture s;
  s.give_score({0, 500});
  s.app->ui_state().selection = {"h0"};
  tolvane_views::views_state(s.app->ui_state()).waveform_owns_keys = true;
  s.frame();
  // Each key is tried plain and with Shift, since the shell has its own meaning for a shifted
  // arrow, the 10 ms nudge, which must be held back as well.
  for (const Key k : {Key::ArrowLeft, Key::ArrowRight, Key::Home}) {
    EXPECT_TRUE(tap(s, k).empty()) << static_cast<int>(k);
    EXPECT_TRUE(tap(s, k, shift()).empty()) << static_cast<int>(k);
  }
  // Ownership covers the listed keys only: ArrowUp still moves the hit, and ArrowLeft nudges again
  // as soon as the flag is off.
  EXPECT_EQ(tap(s, Key::ArrowUp), std::vector<std::string>{"ShiftHitsAcrossPieces"});
  tolvane_views::views_state(s.app->ui_state()).waveform_owns_keys = false;
  EXPECT_EQ(tap(s, Key::ArrowLeft), std::vector<std::string>{"NudgeHits"});
}

}  // namespace
