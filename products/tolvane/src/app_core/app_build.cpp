/*
 * Assembles the application and starts it up. Settings are loaded first, then the object is wired
 * from the supplied ports and the worker is started if wanted, and after that the theme, language
 * and audio are brought in line with the settings. A file named at startup is opened last, when
 * the rest is running. The remaining functions are small services for errors, the synth's score
 * and the view cache.
 */
#include "tolvane_app_core/app.hpp"
#include "tolvane_app_core/project_accessors.hpp"
#include "tolvane_engine/separate/model_status.hpp"

namespace tolvane_app_core {
namespace {

// The fields are filled by position, so this order has to match the order in AnalysisModelStatus.
tolvane_engine::AnalysisModelStatus installed_model_status() {
  const auto status = tolvane_engine::model_status();
  return {status.backend, status.model_name, status.available, status.detail};
}

}  // namespace

std::unique_ptr<App> App::build(AppPorts ports, AppSettings settings, SettingsStore store, bool start_worker,
                                tolvane_engine::WorkerServices services) {
  std::unique_ptr<App> app(new App());
  app->window_ = std::move(ports.window);
  app->dialogs_ = std::move(ports.dialogs);
  app->clock_ = ports.clock ? std::move(ports.clock) : std::make_shared<SteadyClock>();
  app->language_ = ports.language ? std::move(ports.language) : std::make_shared<EnglishLanguage>();
  app->audio_ = ports.audio ? std::move(ports.audio) : std::make_shared<NullAudio>();
  // The callback holds its own copy of the window pointer and never touches the App, so the worker
  // and the audio side can share it. Without a window it does nothing.
  app->request_repaint_ = std::make_shared<const std::function<void()>>([window = app->window_] {
    if (window) window->request_repaint();
  });
  if (start_worker) app->jobs_.start_worker([repaint = app->request_repaint_] { (*repaint)(); }, std::move(services));
  app->document_.project() = tolvane_engine::default_project_state();
  app->document_.project().model_status = installed_model_status();
  app->settings_ = Settings(std::move(settings), std::move(store));
  app->refresh_status();
  return app;
}

std::unique_ptr<App> App::create(AppPorts ports, AppStartup startup) {
  std::optional<std::string> notice;
  AppSettings settings;
  auto loaded = startup.settings.load();
  // Three outcomes: a failed load keeps the defaults and leaves a notice, stored settings are
  // taken over, and if nothing is stored the language port, when there is one, suggests the
  // locale.
  if (!loaded) {
    notice = "Settings unreadable (" + loaded.error() + "); started with studio defaults.";
  } else if (*loaded) {
    settings = std::move(**loaded);
  } else if (ports.language) {
    settings.locale = ports.language->detect_startup_language();
  }
  // The ports are moved away here, so the language has to be detected before this call.
  auto app = build(std::move(ports), std::move(settings), std::move(startup.settings), startup.start_worker,
                   std::move(startup.worker_services));
  // The notice waits until now because there was no App to hold it while the settings were
  // loading.
  if (notice) app->error_text_ = std::move(notice);
  if (app->window_) app->window_->apply_theme(app->settings_.theme_key());
  const std::uint8_t locale = app->settings_.values().locale;
  if (locale != app->language_->current_language()) app->language_->set_language(locale);
  app->audio_->start([repaint = app->request_repaint_] { (*repaint)(); });
  if (startup.file) {
    app->ui_state().startup_shown = false;
    app->open_path(*startup.file);
  }
  return app;
}

// Members go in reverse order of declaration: the document, then the audio thread, then the
// worker, then the rest, and the repaint callback last.
App::~App() = default;

void App::on_exit() { stop_playback(); }

void App::show_error(std::string text) { error_text_ = std::move(text); }

void App::dismiss_error() { error_text_.reset(); }

void App::load_synth_score() {
  // Every document sends one, an empty score included, so drums of the last one stop.
  static const score_core::DrumScore kSilence = [] {
    // Cleared explicitly, so the silent score is empty whatever a default-constructed one
    // contains.
    score_core::DrumScore s;
    s.events.clear();
    s.duration_ms = 0;
    return s;
  }();
  const ProjectState& project = document_.project();
  audio_->update_synth_score(document_.generation(), project.score_revision, project.score ? *project.score : kSilence,
                            project_duration_ms(project));
}

void App::reset_view_cache() {
  ui_state().layout_cache = LayoutCache{};
  ui_state().score_follow_system.reset();
}

}  // namespace tolvane_app_core
