/*
 * Turns the events of the background worker into changes of the open document and the window.
 * apply_job_message() drops events whose ticket the jobs do not own and visits the rest with a
 * ResultHandler, which has one overload per event. Progress and decoded audio leave the job
 * running; the other events call finish() on it first. Handlers that bring in another document
 * build a new ProjectState, set the audio and the name on the Document, and then hand the state to
 * replace_document().
 */
#include "base_core/numeric.hpp"
#include "project_from_document.hpp"
#include "tolvane_app_core/app.hpp"
#include "tolvane_app_core/file_names.hpp"
#include "tolvane_app_core/list_builders.hpp"
#include "tolvane_app_core/project_accessors.hpp"
#include "onnx_core/resource_roots.hpp"
#include "tolvane_engine/worker/analysis_pipeline.hpp"

namespace tolvane_app_core {
namespace {

namespace ev = tolvane_engine::event;
using tolvane_engine::AuditionMode;
using tolvane_engine::InputKind;

// Cuts at the last separator of either kind, whatever the platform: "a\b/kit.wav" gives "kit.wav".
// A path that ends in a separator gives an empty string.
std::string after_last_separator(const std::string& path) {
  const auto cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

// Applies the worker's events to the document and the window. It stands outside the unnamed
// namespace because the App names it a friend.
struct ResultHandler {
  App& app;
  // Initialized from app, so ResultHandler{*this} is enough to build one. It has to stay below
  // app, because members are initialized in the order they are declared.
  Document& doc = app.document();

  // The steps every document that replaces the open one goes through.
  void replace_document(ProjectState next, const std::filesystem::path& remembered) {
    // Playback is stopped while the old project is still in place, and the synth score is loaded
    // last, when the new one is. The selection holds hit ids of the old score, so it cannot carry
    // over.
    app.stop_playback();
    doc.replace(std::move(next));
    app.ui_state().selection.clear();
    app.reset_view_cache();
    app.remember_file(remembered);
    app.load_synth_score();
  }

  // Starts from the defaults but keeps the model status and the analysis options. Both are read
  // from the open project, so this must run before doc.replace().
  ProjectState fresh_project() const {
    ProjectState p = tolvane_engine::default_project_state();
    p.model_status = doc.project().model_status;
    p.analysis_options = doc.project().analysis_options;
    return p;
  }

  void operator()(ev::Progress& e) { app.jobs().progress(std::move(e), app.now()); }

  // The decoded file becomes the document at once, while the job goes on. No score is set here; if
  // one follows, it arrives with Transcribed.
  void operator()(ev::AudioDecoded& e) {
    auto& decoded = e.decoded;
    const bool stem = e.input_kind == tolvane_engine::InputKind::DrumStem;
    const std::string title = after_last_separator(decoded.metadata.path);
    ProjectState next = fresh_project();
    // The file itself, not its display text: a name that is not UTF-8 must still be found again.
    next.source_path = e.path.string();
    next.source_name = title;
    next.audio_metadata = decoded.metadata;
    next.waveform = std::move(decoded.waveform);
    next.waveform_levels = std::move(decoded.waveform_levels);
    next.input_kind = stem ? InputKind::DrumStem : InputKind::AudioMix;
    next.source_audio_loaded = false;
    next.practice.audition_mode = AuditionMode::Blend;
    // The source and its one track share the buffer (an hour of stereo is over a gigabyte).
    auto shared = std::move(decoded.audio);
    // shared is passed without a move, because set_audio() below still needs it.
    auto track = stem ? StemTrack::create("drums", "drums", "Drums", shared, std::nullopt)
                      : StemTrack::create("full_mix", "full_mix", "Full mix", shared, std::nullopt);
    next.mixer.master_volume = 1.0f;
    next.mixer.stems = stem_states_from_tracks(std::span(&track, 1));
    std::vector<StemTrack> tracks;
    tracks.push_back(std::move(track));
    doc.set_audio(std::move(shared), std::move(tracks));
    doc.set_stored_source(std::nullopt);
    doc.set_path(std::nullopt);
    // Every decode is of a file the user picked, dropped or named in this run.
    doc.set_source_origin(tolvane_engine::SourceOrigin::opened_by_user);
    doc.set_name(title);
    replace_document(std::move(next), e.path);
    if (auto* busy = app.jobs().overlay()) {
      busy->detail = title;
      busy->stage = BusyStage{busy->separates ? kStageLoadModel : kStageDetect, 0, 0};
    }
  }

  void operator()(ev::Finished&) { app.jobs().finish(); }

  void operator()(ev::MidiImported& e) {
    app.jobs().finish();
    const std::string name = shown_file_name(e.path).value_or("Imported MIDI");
    ProjectState next = fresh_project();
    next.score = std::move(e.score);
    next.source_path = e.path.string();
    next.source_name = name;
    next.input_kind = InputKind::Midi;
    next.practice.audition_mode = AuditionMode::Synth;
    next.source_audio_loaded = false;
    doc.clear_audio();
    doc.set_name(name);
    replace_document(std::move(next), e.path);
    app.push_toast("Drum MIDI imported cleanly", ToastLevel::Success);
  }

  void operator()(ev::Transcribed& e) {
    app.jobs().finish();
    auto& result = e.result;
    ProjectState& project = doc.project();
    // The old score goes into the history before it is overwritten; without one there is nothing
    // to record.
    if (project.score) doc.record_history(std::move(*project.score));
    project.score = std::move(result.score);
    project.model_status = std::move(result.model_status);
    // The grid the transcription chose (a triplet one for a triplet feel) is the grid shown.
    if (!result.quantization.empty()) project.analysis_options.quantization = std::move(result.quantization);
    // A failed separation leaves a notice with the model path, or the text TOLVANE_RESOURCES when
    // there is no such path. Any other result clears an earlier notice.
    if (result.separation_failed) {
      const auto place = onnx_core::user_model_path();
      doc.set_full_mix_notice(place ? place->string() : std::string("TOLVANE_RESOURCES"));
    } else {
      doc.set_full_mix_notice(std::nullopt);
    }
    // New stems win; without them the mix is applied to the stems the document already holds.
    // set_stems() comes last because it moves away the stems that the two calls before it read.
    if (result.stems) {
      apply_practice_mix(*result.stems, project);
      project.mixer.stems = stem_states_from_tracks(*result.stems);
      doc.set_stems(std::move(*result.stems));
    } else if (!doc.stems().empty()) {
      apply_practice_mix(doc.stems(), project);
      project.mixer.stems = stem_states_from_tracks(doc.stems());
    }
    // The project was changed in place, so only part of replace_document() is repeated: playback
    // is not stopped and no file is remembered.
    doc.score_changed();
    app.ui_state().selection.clear();
    app.reset_view_cache();
    app.load_synth_score();
    app.push_toast("Drum transcription ready", ToastLevel::Success);
  }

  void operator()(ev::Cancelled&) {
    app.jobs().finish();
    app.push_toast("Transcription cancelled", ToastLevel::Neutral);
  }

  void operator()(ev::ProjectSaved& e) {
    app.jobs().finish();
    auto& saved = e.saved;
    doc.set_path(saved.path);
    const std::string name = shown_file_name(saved.path).value_or("Project.tolv");
    doc.set_name(name);
    if (const auto& source = saved.manifest.source)
      doc.set_stored_source(tolvane_engine::PortableSourceBundle{saved.path, source->entry, source->original_name,
                                                                 source->sha256, source->size_bytes});
    // Edits made while the save ran stay unsaved.
    const auto& session = saved.document.project.session;
    const auto& practice = saved.document.project.workspace.practice;
    const ProjectState& project = doc.project();
    // The saved copy is compared with the live project by score, mixer and practice. A copy
    // without practice data counts as different, so the document then stays marked as changed.
    const bool same = session.score == project.score && session.mixer == project.mixer && practice &&
                      *practice == project.practice;
    doc.set_dirty(!same);
    app.remember_file(saved.path);
    app.push_toast("Saved " + name, ToastLevel::Success);
  }

  void operator()(ev::ProjectOpened& e) {
    app.jobs().finish();
    ProjectState next = project_from_document(e.document);
    next.model_status = doc.project().model_status;
    app.settings().set_auto_scroll(e.document.project.workspace.auto_scroll);
    if (e.audio) {
      auto& restored = *e.audio;
      next.audio_metadata = restored.decoded.metadata;
      next.waveform = std::move(restored.decoded.waveform);
      next.waveform_levels = std::move(restored.decoded.waveform_levels);
      // A mixer saved with the project wins over states derived from the stems. The stems are read
      // here, before set_audio() moves them away.
      if (restored.saved_mixer) next.mixer.stems = restored.saved_mixer->stems;
      else if (!restored.stems.empty()) next.mixer.stems = stem_states_from_tracks(restored.stems);
      if (restored.source_path) next.source_path = restored.source_path;
      doc.set_audio(std::move(restored.decoded.audio), std::move(restored.stems));
    } else {
      doc.set_audio(nullptr, {});
      if (!e.document.project.workspace.practice) next.practice.audition_mode = AuditionMode::Synth;
    }
    // Cleared first, so that a project whose manifest names no source does not inherit the bundle
    // of the previous document.
    doc.set_stored_source(std::nullopt);
    if (e.manifest && e.manifest->source) {
      const auto& source = *e.manifest->source;
      doc.set_stored_source(
          tolvane_engine::PortableSourceBundle{e.path, source.entry, source.original_name, source.sha256, source.size_bytes});
    }
    // A path read from a document names a file nobody picked: the save checks it against the
    // identity the document recorded.
    doc.set_source_origin(tolvane_engine::SourceOrigin::recorded, e.document.project.session.source_fingerprint);
    doc.set_path(e.path);
    const std::string name = shown_file_name(e.path).value_or("Project.tolv");
    doc.set_name(name);
    replace_document(std::move(next), e.path);
    // Only the first notice is shown, and it takes the place of the success message.
    if (!e.notices.empty()) app.show_error(e.notices.front());
    else app.push_toast("Opened " + name, ToastLevel::Success);
  }

  void operator()(ev::Exported& e) {
    app.jobs().finish();
    app.push_toast("Exported " + e.kind + ": " + shown_file_name(e.path).value_or(e.kind), ToastLevel::Success);
  }

  void operator()(ev::Failed& e) {
    app.jobs().finish();
    app.show_error(std::move(e.message));
  }
};

void App::apply_job_message(tolvane_engine::WorkerEvent event) {
  // Late events of a replaced, cancelled or finished job, or of another document, are dropped.
  if (!jobs_.owns(event.ticket)) return;
  // The handlers take the body by non-const reference and move data out of it, which works because
  // the event was taken by value.
  std::visit(ResultHandler{*this}, event.body);
}

}  // namespace tolvane_app_core
