/*
 * Gives the app tests a complete App whose audio, dialogs, window and clock are fakes that the
 * test can script and inspect. A test prepares the project with the give_ helpers, sends actions
 * through dispatch or frame, then reads the project, the UI state and the calls the fakes
 * recorded. The helpers write straight into the document's project instead of going through
 * actions, so the setup does not count as an edit.
 */
#pragma once
// An App over recording fakes, with its settings file in a temporary folder.
#include <memory>

#include "tolvane_app_core/app.hpp"
#include "tolvane_app_core/frame_driver.hpp"
#include "tolvane_testing/app_fakes/recording_audio.hpp"
#include "tolvane_testing/app_fakes/recording_ports.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace app_test {

using namespace tolvane_app_core;
using tolvane_engine::LoopRegion;
using tolvane_testing::AudioCall;

struct Fakes {
  std::shared_ptr<tolvane_testing::RecordingAudio> audio = std::make_shared<tolvane_testing::RecordingAudio>();
  std::shared_ptr<tolvane_testing::ScriptedDialogs> dialogs = std::make_shared<tolvane_testing::ScriptedDialogs>();
  std::shared_ptr<tolvane_testing::RecordingWindow> window = std::make_shared<tolvane_testing::RecordingWindow>();
  std::shared_ptr<tolvane_testing::ManualClock> clock = std::make_shared<tolvane_testing::ManualClock>();
  std::shared_ptr<EnglishLanguage> language = std::make_shared<EnglishLanguage>();

  // Copies the shared pointers, so the App and the test hold the same fake objects.
  AppPorts ports() const { return AppPorts{audio, dialogs, window, clock, language}; }
};

// A decoded file of 2 s of silence, as the worker reports it.
inline tolvane_engine::event::AudioDecoded decoded_event(std::string path, tolvane_engine::InputKind input_kind = tolvane_engine::InputKind::AudioMix) {
  tolvane_engine::event::AudioDecoded e;
  // Copied here because the parameter is moved into the metadata on the next line; the order must
  // stay.
  e.path = path;
  e.decoded.metadata.path = std::move(path);
  e.decoded.metadata.duration_ms = 2000;
  // 2000 mono samples at a rate of 1000 make the 2 s that duration_ms states. Change them
  // together.
  e.decoded.audio = tolvane_engine::share_audio({pcm_core::ChannelLayout::mono(), std::vector<float>(2000, 0.0f), 1000, false});
  e.input_kind = input_kind;
  return e;
}

// The member order matters: app is built from dir and fakes, so both come first, and as the last
// member it is destroyed before the temporary folder is.
struct AppFixture {
  tolvane_testing::TempDir dir;
  Fakes fakes;
  std::unique_ptr<App> app;

  explicit AppFixture(bool start_worker = false)
      : app(App::build(fakes.ports(), AppSettings{}, SettingsStore(settings_file()), start_worker)) {}

  std::filesystem::path settings_file() const { return dir / "config/settings.json"; }
  tolvane_testing::RecordingAudio& audio() { return *fakes.audio; }
  tolvane_testing::ScriptedDialogs& dialogs() { return *fakes.dialogs; }
  tolvane_testing::RecordingWindow& window() { return *fakes.window; }
  tolvane_testing::ManualClock& clock() { return *fakes.clock; }
  ProjectState& project() { return app->document().project(); }

  void dispatch(UiAction action) {
    // Hands the action over directly, without running a frame. Use frame() when a test needs what
    // happens around the dispatch as well.
    ActionList list;
    list.push_back(std::move(action));
    app->dispatch_ui_actions(std::move(list));
  }
  // One two-pass frame whose first pass records `actions`.
  void frame(ActionList actions = {}) {
    // The callback can run twice in a frame. Clearing the list after the first pass keeps the
    // second from recording the same actions again.
    run_frame(*app, [&](const ViewModel&, UiState&, ActionList& out) {
      for (auto& a : actions) out.push_back(std::move(a));
      actions.clear();
      return false;
    });
  }
  // A score of hits at the given times (ids h0, h1, ...), all snares.
  void give_score(std::vector<std::uint64_t> times, float tempo = 120.0f, std::uint64_t duration_ms = 8000) {
    score_core::DrumScore s;
    s.title = "Groove";
    s.tempo_bpm = tempo;
    s.duration_ms = duration_ms;
    s.events.clear();
    for (std::size_t i = 0; i < times.size(); ++i) {
      score_core::DrumScoreEvent e;
      // Ids follow the order of `times`, so pass ascending times when a test reads events by
      // index.
      e.id = "h" + std::to_string(i);
      e.timestamp_ms = times[i];
      e.piece = score_core::DrumKitPiece::Snare;
      s.events.push_back(e);
    }
    s.normalize();
    app->document().project().score = std::move(s);
  }
  // Audio facts of a song of `ms` without samples.
  void give_song(std::uint64_t ms) {
    tolvane_engine::AudioMetadata m;
    m.path = "/music/song.wav";
    m.duration_ms = ms;
    m.sample_rate = 44100;
    m.channels = 2;
    app->document().project().audio_metadata = m;
  }
  void give_stem(std::string id) {
    tolvane_engine::MixerStemState stem;
    stem.id = id;
    stem.kind = id;
    stem.label = id;
    app->document().project().mixer.stems.push_back(std::move(stem));
  }
  // Pretends a job is running, as a post would have recorded it.
  void pretend_job(std::string label, bool with_token) {
    auto& jobs = app->jobs();
    // The ticket pairs the current document generation with a fresh serial, so the job belongs to
    // the document as it is now.
    const std::uint64_t serial = jobs.next_serial();
    std::optional<base_core::CancelToken> token;
    if (with_token) token = base_core::CancelToken{};
    jobs.take_on({app->document().generation(), serial}, std::move(label), std::move(token), std::nullopt, std::nullopt);
  }
  // The ticket is read at the time of the call, so take on the job first and build its event
  // afterwards.
  tolvane_engine::WorkerEvent event_of_job(auto body) const {
    return tolvane_engine::WorkerEvent{app->jobs().ticket(), std::move(body)};
  }
};

}  // namespace app_test
