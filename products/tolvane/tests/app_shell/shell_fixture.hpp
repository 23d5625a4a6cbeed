/*
 * Runs the whole App without a real window, sound device or system dialogs: the fakes stand in for
 * its ports and a headless harness draws the root view. A test changes the state or sends input
 * through the harness, calls frame, and then looks at the recorded actions, the fakes or the
 * harness's record of that frame. Input shows its effect only once a frame has run.
 */
#pragma once
// The App over recording fakes drawn by the shell's root view in the headless harness.
#include <memory>
#include <string>
#include <vector>

#include "tolvane_app_core/app.hpp"
#include "tolvane_app_shell/root_view.hpp"
#include "tolvane_testing/app_fakes/recording_audio.hpp"
#include "tolvane_testing/app_fakes/recording_ports.hpp"
#include "tolvane_testing/fixtures.hpp"
#include "wenlo_kit/look/look.hpp"
#include "wenlo_kit_testing/harness.hpp"

namespace shell_test {

using namespace tolvane_app_core;
using wenlo_kit::Key;
using wenlo_kit::Modifiers;
using wenlo_kit::Vec2;

// Every language by its own name, in the order of the language numbers.
inline const std::vector<std::string> kLanguageNames{"English", "简体中文", "繁體中文", "日本語", "한국어",
                                                     "Deutsch", "Français", "Español", "Português", "Русский"};

inline Modifiers ctrl() { return Modifiers::ctrl_command(); }
inline Modifiers shift() { return Modifiers::shift_only(); }
inline Modifiers ctrl_shift() {
  Modifiers m = Modifiers::ctrl_command();
  m.shift = true;
  return m;
}

// The fakes are shared with the App, so a test can script or inspect them while it runs. They are
// declared before app because its construction takes them; members are destroyed in reverse, so
// app goes first.
struct ShellFixture {
  tolvane_testing::TempDir dir;
  std::shared_ptr<tolvane_testing::RecordingAudio> audio = std::make_shared<tolvane_testing::RecordingAudio>();
  std::shared_ptr<tolvane_testing::ScriptedDialogs> dialogs = std::make_shared<tolvane_testing::ScriptedDialogs>();
  std::shared_ptr<tolvane_testing::RecordingWindow> window = std::make_shared<tolvane_testing::RecordingWindow>();
  std::shared_ptr<tolvane_testing::ManualClock> clock = std::make_shared<tolvane_testing::ManualClock>();
  wenlo_kit_testing::Harness h;
  std::unique_ptr<App> app;
  tolvane_app_shell::ShellHooks hooks;
  // What the last frame recorded, before its dispatch.
  ActionList recorded;

  explicit ShellFixture(Vec2 size = {1420.0f, 880.0f})
      : h(wenlo_kit_testing::HarnessOptions{.size = size}),
        app(App::build(AppPorts{audio, dialogs, window, clock, std::make_shared<EnglishLanguage>()}, AppSettings{},
                       SettingsStore(dir / "config/settings.json"), false)) {
    // Needs both the harness's context and the App's theme, so it waits for the constructor body.
    wenlo_kit::install_look(h.ctx(), app->settings().theme_key());
    // Most cases start on the workspace; the startup cases turn the sheet back on.
    app->ui_state().startup_shown = false;
  }

  const wenlo_kit_testing::FrameRecord& frame() {
    // Emptied first, so recorded holds this frame's actions alone and is empty when nothing was
    // asked for.
    recorded.clear();
    return h.frame([&](wenlo_kit::Ui& root) {
      app->logic();
      app->ui(UiPass{0, false}, [&](const ViewModel& model, UiState& state, ActionList& actions) {
        const bool repaint = tolvane_app_shell::root_view(root, model, state, actions, hooks);
        // Copied inside the callback, while the list is still as the view left it; the App handles
        // the actions after the callback returns.
        for (const auto& a : actions) recorded.push_back(a);
        return repaint;
      });
    });
  }
  // Names of the actions the last frame recorded.
  std::vector<std::string> recorded_names() const {
    std::vector<std::string> names;
    for (const auto& a : recorded) names.emplace_back(action_name(a));
    return names;
  }
  // Puts in one snare hit for each time, so {0, 500} gives h0 at 0 ms and h1 at 500 ms. The length
  // stays 8000 ms whatever the times are.
  void give_score(std::vector<std::uint64_t> times, float tempo = 120.0f) {
    score_core::DrumScore s;
    s.title = "Groove";
    s.tempo_bpm = tempo;
    s.duration_ms = 8000;
    for (std::size_t i = 0; i < times.size(); ++i) {
      score_core::DrumScoreEvent e;
      e.id = "h" + std::to_string(i);
      e.timestamp_ms = times[i];
      e.piece = score_core::DrumKitPiece::Snare;
      s.events.push_back(e);
    }
    // Written straight into the document, so no action is recorded for it.
    app->document().project().score = std::move(s);
    app->document().set_name("Groove");
  }
};

}  // namespace shell_test
