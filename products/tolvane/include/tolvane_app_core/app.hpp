#pragma once
// The application object: the open document with its undo history, the settings, the UI state
// of the window, the running background job and the handles of the other threads. It lives on
// the GUI thread; the worker and the audio thread reach it only through the worker's event
// queue, the audio status and the repaint callback.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base_core/cancel_token.hpp"
#include "tolvane_app_core/document.hpp"
#include "tolvane_app_core/job_runner.hpp"
#include "tolvane_app_core/ports/audio_port.hpp"
#include "tolvane_app_core/ports/clock_port.hpp"
#include "tolvane_app_core/ports/dialog_port.hpp"
#include "tolvane_app_core/ports/language_port.hpp"
#include "tolvane_app_core/ports/window_port.hpp"
#include "tolvane_app_core/settings.hpp"
#include "tolvane_app_core/settings_file.hpp"
#include "tolvane_app_core/ui_action.hpp"
#include "tolvane_app_core/ui_frame.hpp"
#include "tolvane_app_core/ui_state.hpp"
#include "tolvane_app_core/view_model.hpp"
#include "tolvane_engine/worker/background_worker.hpp"

namespace tolvane_app_core {

inline constexpr std::string_view kUntitledGroove = "Untitled Groove";

// The window, dialogs, audio thread, clock and language the App talks to.
struct AppPorts {
  std::shared_ptr<AudioPort> audio = std::make_shared<NullAudio>();
  std::shared_ptr<DialogPort> dialogs;
  std::shared_ptr<WindowPort> window;
  std::shared_ptr<ClockPort> clock = std::make_shared<SteadyClock>();
  std::shared_ptr<LanguagePort> language = std::make_shared<EnglishLanguage>();
};

struct AppStartup {
  SettingsStore settings{settings_path()};
  std::optional<std::filesystem::path> file;  // FILE from the command line
  bool start_worker = true;
  tolvane_engine::WorkerServices worker_services = tolvane_engine::default_worker_services();
};

// One ui pass: its index within the frame and whether the toolkit will discard it. The toolkit
// learns that only while the pass draws (a dialog asks to be measured first), so `discarding`,
// when set, is asked after the root view and replaces `will_discard`.
struct UiPass {
  UiPass() = default;
  UiPass(std::uint32_t index, bool will_discard, std::function<bool()> discarding = {})
      : index(index), will_discard(will_discard), discarding(std::move(discarding)) {}
  std::uint32_t index = 0;
  bool will_discard = false;
  std::function<bool()> discarding;
};

// Draws the whole window from the view model onto the UiState, recording the user's intents;
// returns true when it wants another frame.
using RootView = std::function<bool(const ViewModel& model, UiState& state, ActionList& actions)>;

// Wires the parts: the open document, the background jobs, the settings and the window's UI
// state, with the ports to the window, dialogs, audio thread, clock and language.
class App {
 public:
  // Loads the settings, builds the App, applies theme and language, starts the audio thread and
  // opens the FILE.
  static std::unique_ptr<App> create(AppPorts ports, AppStartup startup);
  // The App with its initial values; starts the worker when asked.
  static std::unique_ptr<App> build(AppPorts ports, AppSettings settings, SettingsStore store, bool start_worker,
                                    tolvane_engine::WorkerServices services = tolvane_engine::default_worker_services());
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App();

  // --- parts ---
  Document& document() { return document_; }
  const Document& document() const { return document_; }
  // The background worker and the job the App waits for.
  JobRunner& jobs() { return jobs_; }
  const JobRunner& jobs() const { return jobs_; }
  Settings& settings() { return settings_; }
  const Settings& settings() const { return settings_; }
  // The UI state between frames, and the frame that moves it across the ui passes.
  UiState& ui_state() { return frame_.live(); }
  const UiState& ui_state() const { return frame_.live(); }
  const UiFrame& ui_frame() const { return frame_; }
  AudioPort& audio() { return *audio_; }
  LanguagePort& language() { return *language_; }

  // --- feedback ---
  // The error callout's text, until dismissed or replaced.
  const std::optional<std::string>& error_text() const { return error_text_; }
  void show_error(std::string text);
  void dismiss_error();
  // The status strip's texts as of the last refresh.
  const std::string& status_line() const { return status_line_; }
  const std::string& status_detail() const { return status_detail_; }
  void refresh_status();
  void push_toast(std::string text, ToastLevel level);

  // --- per frame ---
  void logic();
  void ui(const UiPass& pass, const RootView& view);
  void on_exit();
  ViewModel view_model(std::span<const float> stem_levels) const;
  void dispatch_ui_actions(ActionList actions);
  // Applies one event of the worker; those of a job the App no longer waits for are dropped.
  void apply_job_message(tolvane_engine::WorkerEvent event);

  // --- saves and the recent files ---
  tolvane_engine::TolvaneProjectDocument snapshot_project() const;
  // What a save to `target` posts: the snapshot, the source to embed, in-memory audio, stems.
  tolvane_engine::job::SaveProject save_job(std::filesystem::path target) const;
  // Puts the file, by its absolute path, first among the recent files and writes the settings.
  void remember_file(const std::filesystem::path& path);

 private:
  // The handlers of the actions and of the worker's events (src/app_core) carry out the
  // commands below.
  friend struct Dispatcher;
  friend struct EditHandler;
  friend struct ResultHandler;

  App() = default;
  Instant now() const { return clock_->now(); }
  void poll_job_messages();
  void poll_playback();
  // Stops the audio thread's transport; the playhead goes back to 0.
  void stop_playback();

  // --- file commands and jobs ---
  void open_document(const OpenRequest& request);
  void open_path(const std::filesystem::path& path);
  void save_project(bool save_as);
  void export_document(bool pdf);
  void transcribe_current();
  void open_demo();
  void start_new_document();
  void open_new_blank();
  void open_audio_dialog(bool drum_stem);
  void import_midi_dialog();
  void open_project_dialog();
  // Posts the job; a refusal goes to the error callout.
  void post_worker_job(std::string label, std::optional<base_core::CancelToken> token,
                       tolvane_engine::WorkerRequest request);
  // Writes the settings; a failure goes to the error callout.
  void persist_settings();

  // --- document helpers ---
  void load_synth_score();
  void reset_view_cache();

  // Members go in reverse order of declaration: the document, then the audio thread, then the
  // worker, then the rest, and the repaint callback last.
  std::shared_ptr<const std::function<void()>> request_repaint_;
  std::shared_ptr<WindowPort> window_;
  std::shared_ptr<DialogPort> dialogs_;
  std::shared_ptr<ClockPort> clock_;
  std::shared_ptr<LanguagePort> language_;
  UiFrame frame_;
  std::string status_line_;
  std::string status_detail_;
  std::optional<std::string> error_text_;
  Settings settings_;
  bool close_allowed_ = false;
  // Its worker stops, cancels, closes its queues and joins.
  JobRunner jobs_;
  // The first of the threads to go: mailbox closed, thread joined.
  std::shared_ptr<AudioPort> audio_;
  Document document_;
};

}  // namespace tolvane_app_core
