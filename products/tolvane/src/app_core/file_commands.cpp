/*
 * Turns each request to open, save, export or transcribe a document into either an immediate
 * change or a background job. A blank groove and the demo are built on the spot: running work is
 * cancelled, the old document cleared, a complete project state put in place and the synth score
 * loaded last. Everything read from or written to a user's file goes through post_worker_job, with
 * a ticket made of the document's generation and a fresh serial. A dismissed dialog ends a command
 * before a serial is drawn, so nothing is posted and the document stays as it was.
 */
#include "base_core/numeric.hpp"
#include "base_core/one_handler_each.hpp"
#include "tolvane_app_core/app.hpp"
#include "tolvane_app_core/file_names.hpp"
#include "tolvane_app_core/list_builders.hpp"
#include "tolvane_app_core/project_accessors.hpp"
#include "tolvane_engine/audio/waveform.hpp"
#include "tolvane_engine/domain/demo_project.hpp"
#include "tolvane_engine/domain/mix_presets.hpp"
#include "tolvane_engine/project/bundle_open.hpp"
#include "tolvane_engine/project/document_from_state.hpp"
#include "tolvane_engine/worker/analysis_pipeline.hpp"

namespace tolvane_app_core {
namespace {

namespace job = tolvane_engine::job;
namespace req = open_request;

}  // namespace

// Unsaved work has to be settled before this call, since no handler asks about it; App::logic, for
// one, parks a dropped file behind the ConfirmLeave question while the document is dirty. Quit
// posts no job: it only sets the flag that makes logic() let the next close request through.
void App::open_document(const OpenRequest& request) {
  const base_core::Overloaded handlers{
      [this](const req::NewBlank&) { open_new_blank(); },
      [this](const req::OpenDemo&) { open_demo(); },
      [this](const req::OpenAudio& audio) { open_audio_dialog(audio.drum_stem); },
      [this](const req::ImportMidi&) { import_midi_dialog(); },
      [this](const req::OpenProject&) { open_project_dialog(); },
      [this](const req::OpenPath& path) { open_path(path.path); },
      [this](const req::Quit&) { close_allowed_ = true; },
  };
  // Checked at compile time, so a new kind of request without its own handler stops the build. The
  // null pointer only carries the variant's type and is not read.
  static_assert(base_core::every_alternative_handled<decltype(handlers)>(static_cast<const OpenRequest*>(nullptr)));
  std::visit(handlers, request);
}

void App::open_new_blank() {
  // Dropping the current job's record first means that jobs_ no longer owns its ticket by the time
  // the new document is in place.
  jobs_.cancel();
  start_new_document();
  ProjectState next = tolvane_engine::default_project_state();
  next.model_status = document_.project().model_status;
  score_core::DrumScore blank;
  blank.title = "New Groove";
  blank.tempo_bpm = 112.0f;
  blank.time_signature = {4, 4};
  // Four bars of 4/4 at 112 BPM: a beat lasts 60000 / 112 = 535.7 ms, so 16 beats make 8571 ms. A
  // change of the tempo or the meter above needs a new value here.
  blank.duration_ms = 8571;
  blank.events.clear();
  next.score = std::move(blank);
  // Read after start_new_document, so that the state carries the document's present revision; the
  // default state knows nothing of it.
  next.score_revision = document_.score_revision();
  next.input_kind = tolvane_engine::InputKind::RhythmEvents;
  document_.project() = std::move(next);
  document_.set_name("New Groove");
  load_synth_score();
}

// Stops playback and clears what belongs to the old document; the caller fills the new one.
void App::start_new_document() {
  stop_playback();
  document_.start_new();
  ui_state().selection.clear();
  reset_view_cache();
}

void App::open_audio_dialog(bool drum_stem) {
  if (!dialogs_) return;
  auto path = file_dialog::open_audio(*dialogs_, drum_stem ? kOpenStemTitle : kOpenSongTitle);
  if (!path) return;
  const std::uint64_t id = jobs_.next_serial();
  // The same token goes into the job and to the job runner. Handing one over is also what marks
  // the job as cancellable there; imports, saves and exports pass nullopt and have to run to their
  // end.
  base_core::CancelToken token;
  job::DecodeAudio decode{*path, document_.project().analysis_options, token, true,
                          drum_stem ? tolvane_engine::InputKind::DrumStem : tolvane_engine::InputKind::AudioMix};
  post_worker_job("Decoding & transcribing audio", token, {{document_.generation(), id}, std::move(decode)});
}

void App::import_midi_dialog() {
  if (!dialogs_) return;
  auto path = file_dialog::import_midi(*dialogs_);
  if (!path) return;
  const std::uint64_t id = jobs_.next_serial();
  post_worker_job("Importing MIDI drums", std::nullopt, {{document_.generation(), id}, job::ImportMidi{*path}});
}

void App::open_project_dialog() {
  if (!dialogs_) return;
  auto path = file_dialog::open_project(*dialogs_);
  if (!path) return;
  const std::uint64_t id = jobs_.next_serial();
  post_worker_job("Opening .tolv project", std::nullopt, {{document_.generation(), id}, job::OpenProject{*path}});
}

// The extension alone picks the job, without regard to case: "Take.MIDI" is imported as MIDI.
// Whatever is not a project or MIDI name, a path without an extension included, is tried as audio
// and treated as a full mix, because no dialog has said that it is a drum stem.
void App::open_path(const std::filesystem::path& path) {
  const std::string ext = lower_extension(path);
  const std::uint64_t id = jobs_.next_serial();
  const tolvane_engine::JobTicket ticket{document_.generation(), id};
  if (ext == "tolv" || ext == "json") {
    post_worker_job("Opening .tolv project", std::nullopt, {ticket, job::OpenProject{path}});
  } else if (ext == "mid" || ext == "midi") {
    post_worker_job("Importing drum MIDI", std::nullopt, {ticket, job::ImportMidi{path}});
  } else {
    base_core::CancelToken token;
    post_worker_job("Importing & transcribing audio", token,
                    {ticket, job::DecodeAudio{path, document_.project().analysis_options, token, true,
                                              tolvane_engine::InputKind::AudioMix}});
  }
}

void App::save_project(bool save_as) {
  const ProjectState& project = document_.project();
  const auto& project_path = document_.path();
  std::filesystem::path target;
  // A legacy project.json is never overwritten by a bundle: it is saved under a new name.
  if (save_as || !project_path || lower_extension(*project_path) == "json") {
    if (!dialogs_) return;
    auto chosen = file_dialog::save_project(*dialogs_, default_file_name(display_title(project), "tolv"));
    if (!chosen) return;
    target = std::move(*chosen);
  } else {
    // A plain save to a known bundle needs no dialog, so it also works when dialogs_ is null.
    target = *project_path;
  }
  job::SaveProject save = save_job(std::move(target));
  const std::uint64_t id = jobs_.next_serial();
  post_worker_job("Saving portable .tolv project", std::nullopt,
                  {{document_.generation(), id}, std::move(save)});
}

void App::export_document(bool pdf) {
  const ProjectState& project = document_.project();
  // Tested before the dialog opens, so nobody is asked for a name when there is no score to
  // export.
  if (!project.score || !dialogs_) return;
  const std::string name = default_file_name(display_title(project), pdf ? "pdf" : "mid");
  auto path = pdf ? file_dialog::export_pdf(*dialogs_, name) : file_dialog::export_midi(*dialogs_, name);
  if (!path) return;
  const std::uint64_t id = jobs_.next_serial();
  const tolvane_engine::JobTicket ticket{document_.generation(), id};
  if (pdf)
    post_worker_job("Exporting PDF drum sheet", std::nullopt,
                    {ticket, job::ExportPdf{*project.score, *path,
                                            static_cast<std::uint8_t>(grid_table_index(grid_index(project.analysis_options)))}});
  else
    post_worker_job("Exporting MIDI", std::nullopt,
                    {ticket, job::ExportMidi{*project.score, *path}});
}

void App::transcribe_current() {
  const ProjectState& project = document_.project();
  const auto& decoded_audio = document_.decoded_audio();
  if (!decoded_audio) return;
  const std::uint64_t id = jobs_.next_serial();
  base_core::CancelToken token;
  // The analysis knows a mix and an isolated stem; a MIDI or blank document's audio counts as a stem.
  using tolvane_engine::InputKind;
  const InputKind kind = project.input_kind == InputKind::AudioMix ? InputKind::AudioMix : InputKind::DrumStem;
  post_worker_job("Transcribing drum hits", token,
                  {{document_.generation(), id},
                   job::Transcribe{decoded_audio, display_title(project), project.analysis_options, token, kind}});
}

void App::open_demo() {
  jobs_.cancel();
  // Kept aside because the demo project replaces the whole state below, and the model's status
  // belongs to the installation rather than to one document.
  const auto model = document_.project().model_status;
  start_new_document();
  ProjectState& project = document_.project();
  project = tolvane_engine::build_demo_project();
  project.model_status = model;
  project.score_revision = document_.score_revision();
  if (project.score) {
    // Without rendered stems the demo still opens, with its score and whatever waveform, metadata
    // and mixer values build_demo_project gave it.
    if (auto demo = audio_->build_demo_stems(*project.score)) {
      project.waveform = tolvane_engine::compute_waveform_points(demo->mix, 1024);
      project.waveform_levels = tolvane_engine::build_waveform_levels(project.waveform);
      if (project.audio_metadata) {
        auto& m = *project.audio_metadata;
        const double rate = demo->mix.sample_rate;
        // Frames over rate gives seconds: 441000 frames at 44100 Hz are 10 s, stored as 10000 ms.
        // A rate of zero gives 0 instead of a division by zero.
        m.duration_ms = rate == 0 ? 0
                                  : base_core::saturating_cast<std::uint64_t>(
                                        static_cast<double>(demo->mix.frame_count()) / rate * 1000.0);
        m.sample_rate = demo->mix.sample_rate;
        m.file_size = 0;
      }
      // The mixer rows must exist before the preset is applied to the project, and both must be
      // done before the next statement moves the stems and the mix away.
      project.mixer.stems = stem_states_from_tracks(demo->stems);
      tolvane_engine::apply(tolvane_engine::MixPreset::BackingSynth, project);
      document_.set_audio(std::make_shared<const pcm_core::AudioBuffer>(std::move(demo->mix)), std::move(demo->stems));
    }
  }
  document_.set_name("Pocket Study");
  load_synth_score();
}

job::SaveProject App::save_job(std::filesystem::path target) const {
  // Auto-scroll is kept in the settings, not in the document, so it is passed along for each save
  // and snapshot.
  return document_.save_job(std::move(target), settings_.values().auto_scroll);
}

tolvane_engine::TolvaneProjectDocument App::snapshot_project() const { return document_.snapshot(settings_.values().auto_scroll); }

}  // namespace tolvane_app_core
