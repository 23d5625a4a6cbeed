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
#include <vector>

#include "base_core/cancel_token.hpp"
#include "tolvane_app_core/app_settings.hpp"
#include "tolvane_app_core/busy_stage.hpp"
#include "tolvane_app_core/job_runner.hpp"
#include "tolvane_app_core/ports/audio_port.hpp"
#include "tolvane_app_core/ports/clock_port.hpp"
#include "tolvane_app_core/ports/dialog_port.hpp"
#include "tolvane_app_core/ports/language_port.hpp"
#include "tolvane_app_core/ports/window_port.hpp"
#include "tolvane_app_core/settings_file.hpp"
#include "tolvane_app_core/snapshot_reserve.hpp"
#include "tolvane_app_core/ui_action.hpp"
#include "tolvane_app_core/ui_frame.hpp"
#include "tolvane_app_core/ui_state.hpp"
#include "tolvane_app_core/view_model.hpp"
#include "tolvane_engine/domain/edit_history.hpp"
#include "tolvane_engine/domain/project_state.hpp"
#include "tolvane_engine/project/portable_source.hpp"
#include "tolvane_engine/worker/background_worker.hpp"

namespace tolvane_app_core {

using tolvane_engine::ProjectState;
using tolvane_engine::StemTrack;

inline constexpr std::string_view kProductName = "Tolvane";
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

  // --- per frame ---
  void logic();
  void ui(const UiPass& pass, const RootView& view);
  void on_exit();
  // Stops the audio thread's transport; the playhead goes back to 0.
  void stop_playback();
  void poll_job_messages();
  void poll_playback();
  ViewModel view_model(std::span<const float> stem_levels) const;
  void push_toast(std::string text, std::uint8_t level);

  // The background worker and the job the App waits for.
  JobRunner& jobs() { return jobs_; }
  const JobRunner& jobs() const { return jobs_; }
  // The UI state between frames, and the frame that moves it across the ui passes.
  UiState& ui_state() { return frame_.live(); }
  const UiState& ui_state() const { return frame_.live(); }
  const UiFrame& ui_frame() const { return frame_; }

  // --- actions ---
  void dispatch_ui_actions(ActionList actions);
  void request_open(OpenRequest request);
  // Tags 39 to 55; false for any other action.
  bool apply_edit_action(const UiAction& action);
  void sync_after_edit();
  // Keeps the score as it was before an edit for undo. The edits of one press-to-release
  // gesture (its number, 0 for none) share the entry of the first.
  void record_history(score_core::DrumScore before, std::uint64_t gesture = 0);
  // A copy of the score, built in the storage of the last snapshot the history let go, else in
  // storage the reserve made ready.
  score_core::DrumScore copy_of_score();
  // Once a frame: has the reserve make storage ready while the history still grows.
  void keep_snapshot_storage_ready();
  // Empties undo and redo; the next gesture edit starts an entry of its own.
  void clear_history();
  void undo_redo(bool undo);
  void paste_hits();
  // False, with the reason in the error callout, when `added` hits would pass the score's limit.
  bool score_has_room_for(std::size_t added);

  // --- worker results ---
  void apply_job_message(tolvane_engine::WorkerEvent event);

  // --- file commands and jobs ---
  void open_document(const OpenRequest& request);
  void open_path(const std::filesystem::path& path);
  void save_project(bool save_as);
  void export_document(bool pdf);
  void transcribe_current();
  void open_demo();
  tolvane_engine::TolvaneProjectDocument snapshot_project() const;
  // What a save to `target` posts: the snapshot, the source to embed, in-memory audio, stems.
  tolvane_engine::job::SaveProject save_job(std::filesystem::path target) const;
  // Posts the job; a refusal goes to the error callout.
  void post_worker_job(std::string label, std::optional<base_core::CancelToken> token,
                       tolvane_engine::WorkerRequest request);
  void remember_file(const std::filesystem::path& path);
  void persist_settings();
  void refresh_status();

  // --- document helpers ---
  void load_synth_score();
  void reset_view_cache();
  std::string next_hit_id(std::string_view prefix);

  // Released last: the threads are joined before it goes.
  std::shared_ptr<const std::function<void()>> request_repaint;
  std::shared_ptr<WindowPort> window;
  std::shared_ptr<DialogPort> dialogs;
  std::shared_ptr<ClockPort> clock;
  std::shared_ptr<LanguagePort> language;

  ThemeKey theme_key = 0;
  bool theme_changed = false;

  // Feedback and settings.
  std::string status_line;
  std::string status_detail;
  std::optional<std::string> error_text;
  // Set when the open document's transcription wanted a separation that could not run: the place
  // the model file goes, for the warning the workspace shows until dismissed or replaced.
  std::optional<std::string> full_mix_notice;
  AppSettings settings;
  SettingsStore settings_store;
  bool close_allowed = false;

 private:
  // Released before the audio thread: its worker stops, cancels, closes its queues and joins.
  JobRunner jobs_;

 public:
  // Released first of the handles (mailbox closed, thread joined).
  std::shared_ptr<AudioPort> audio;

  // The document (released before the threads).
  ProjectState project;
  SharedAudio decoded_audio;
  std::vector<StemTrack> stems;
  tolvane_engine::EditHistory history;
  // The gesture whose edits the newest undo entry holds (0: none is open).
  std::uint64_t open_gesture = 0;
  // A whole-score copy per edit in fresh memory costs page faults that outweigh the edit on a
  // large score; the snapshot dropped past the history's limit is reused for the next copy.
  score_core::DrumScore spare_score;
  // Until the history holds its limit, there is no dropped snapshot: the copies go to storage
  // written ahead of time off the GUI thread.
  SnapshotReserve snapshot_reserve;
  std::vector<score_core::DrumScoreEvent> clipboard;
  std::optional<tolvane_engine::PortableSourceBundle> stored_source;
  std::optional<std::filesystem::path> project_path;
  std::string document_name;
  bool dirty = false;
  std::uint64_t document_generation = 1;
  std::uint64_t score_revision = 1;
  std::uint64_t hit_counter = 1;
  // How the document's source file came to us: a file the user chose in this run is checked
  // against the document's facts; a path only a document names needs its recorded identity.
  tolvane_engine::SourceOrigin source_origin = tolvane_engine::SourceOrigin::recorded;
  std::optional<tolvane_engine::SourceFingerprint> recorded_fingerprint;

 private:
  App() = default;
  UiFrame frame_;
  void start_new_document();
  void open_dialog_job(const OpenRequest& request);
};

}  // namespace tolvane_app_core
