/*
 * Creates the App from its ports and startup data, and holds a few of its document helpers. create
 * loads the settings, lets build assemble the object, and then applies theme and language, starts
 * the audio and opens a file if one was given. The worker and the audio thread share one repaint
 * callback, so it has to exist before either is started.
 */
#include <algorithm>

#include "base_core/numeric.hpp"
#include "tolvane_app_core/app.hpp"
#include "tolvane_app_core/project_accessors.hpp"
#include "tolvane_engine/separate/model_status.hpp"

namespace tolvane_app_core {
namespace {

tolvane_engine::AnalysisModelStatus installed_model_status() {
  const auto status = tolvane_engine::model_status();
  return {status.backend, status.model_name, status.available, status.detail};
}

}  // namespace

std::unique_ptr<App> App::build(AppPorts ports, AppSettings settings, SettingsStore store, bool start_worker,
                                tolvane_engine::WorkerServices services) {
  std::unique_ptr<App> app(new App());
  app->window = std::move(ports.window);
  app->dialogs = std::move(ports.dialogs);
  app->clock = ports.clock ? std::move(ports.clock) : std::make_shared<SteadyClock>();
  app->language = ports.language ? std::move(ports.language) : std::make_shared<EnglishLanguage>();
  app->audio = ports.audio ? std::move(ports.audio) : std::make_shared<NullAudio>();
  // Captures its own reference to the window, so it does not reach through the App; app->window
  // must be set by now.
  app->request_repaint = std::make_shared<const std::function<void()>>([window = app->window] {
    if (window) window->request_repaint();
  });
  if (start_worker) app->jobs_.start_worker([repaint = app->request_repaint] { (*repaint)(); }, std::move(services));
  app->project = tolvane_engine::default_session_state();
  app->project.model_status = installed_model_status();
  app->settings = std::move(settings);
  app->settings_store = std::move(store);
  app->theme_key = theme_key_for(app->settings);
  app->refresh_status();
  return app;
}

std::unique_ptr<App> App::create(AppPorts ports, AppStartup startup) {
  std::optional<std::string> notice;
  AppSettings settings;
  // Three outcomes: an error keeps the defaults and leaves a notice, stored settings are used, and
  // with none stored the language port picks the locale. That port is asked before ports is moved
  // into build.
  auto loaded = startup.settings.load();
  if (!loaded) {
    notice = "Settings unreadable (" + loaded.error() + "); started with studio defaults.";
  } else if (*loaded) {
    settings = std::move(**loaded);
  } else if (ports.language) {
    settings.locale = ports.language->detect_startup_language();
  }
  auto app = build(std::move(ports), std::move(settings), std::move(startup.settings), startup.start_worker,
                   std::move(startup.worker_services));
  if (notice) app->error_text = std::move(notice);
  if (app->window) app->window->apply_theme(app->theme_key);
  if (app->settings.locale != app->language->current_language()) app->language->set_language(app->settings.locale);
  app->audio->start([repaint = app->request_repaint] { (*repaint)(); });
  if (startup.file) {
    app->ui_state().startup_shown = false;
    // Opened last, once theme, language and audio are set up.
    app->open_path(*startup.file);
  }
  return app;
}

// Members go in reverse order of declaration: the document, then the audio thread, then the
// worker, then the rest, and the repaint callback last.
App::~App() = default;

void App::on_exit() { stop_playback(); }

void App::load_synth_score() {
  // Every document sends one, an empty score included, so drums of the last one stop.
  static const score_core::DrumScore kSilence = [] {
    score_core::DrumScore s;
    s.events.clear();
    s.duration_ms = 0;
    return s;
  }();
  // Without a score the empty kSilence is sent, with the project's own duration.
  audio->update_synth_score(document_generation, project.score_revision, project.score ? *project.score : kSilence,
                            project_duration_ms(project));
}

void App::reset_view_cache() {
  ui_state().layout_cache = LayoutCache{};
  ui_state().score_follow_system.reset();
}

// With prefix "hit" and the counter at 4 it tries "hit-5", then "hit-6" if an event already has
// that id.
std::string App::next_hit_id(std::string_view prefix) {
  for (;;) {
    hit_counter = base_core::saturating_add<std::uint64_t>(hit_counter, 1);
    std::string id = std::string(prefix) + "-" + std::to_string(hit_counter);
    // The counter saturates, so at its maximum the id is returned unchecked; the loop could not
    // reach another one.
    if (!project.score || hit_counter == UINT64_MAX) return id;
    const auto& events = project.score->events;
    if (std::none_of(events.begin(), events.end(), [&](const auto& e) { return e.id == id; })) return id;
  }
}

}  // namespace tolvane_app_core
