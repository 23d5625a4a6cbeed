/*
 * Turns a queued request into events: progress steps, results and failures worded for the window.
 * run_request visits the job variant with a RequestRunner, whose overload for that job type does
 * the work on the calling thread and reports through the loop's event queue. Jobs that analyse
 * look up the model and runtime, then pass an AnalysisInput to run_analysis. Several overloads
 * move members out of the request, so it must not be run twice. Decoding and transcription use a
 * cancel token; the other jobs do not consult one.
 */
#include <type_traits>

#include "base_core/numeric.hpp"
#include "job_context.hpp"
#include "model_lookup.hpp"
#include "tolvane_engine/audio/audio_source.hpp"
#include "tolvane_engine/audio/file_facts.hpp"
#include "tolvane_engine/export/export_service.hpp"
#include "resample_core/resample.hpp"
#include "tolvane_engine/project/bundle_open.hpp"
#include "tolvane_engine/project/bundle_save.hpp"
#include "tolvane_engine/separate/restore_audio.hpp"
#include "tolvane_engine/project/forced_extension.hpp"
#include "tolvane_engine/worker/failure_text.hpp"
#include "tolvane_engine/worker/midi_import.hpp"

namespace tolvane_engine::worker_detail {
namespace {

// The name the in-memory mix of a document (the demo) is packaged under.
constexpr const char* kMemoryAudioName = "Pocket Study.wav";

// Lives in run_request's frame for a single job. Progress sinks capture its address, so they are
// valid only while the visit runs.
struct RequestRunner {
  const JobLoop& loop;
  JobTicket ticket;

  void progress(JobProgress step) const { send_progress(loop.events, loop.repaint, ticket, std::move(step)); }
  void progress(float fraction, JobStage stage, std::string text) const {
    progress(JobProgress{std::move(text), fraction, stage});
  }
  // Waits for room in the event queue, so a slow window delays a result instead of losing it. It
  // does not always end the job: DecodeAudio sends AudioDecoded through it and then carries on.
  template <class Body>
  void finish(Body body) const {
    send_event(loop.events, loop.repaint, WorkerEvent{ticket, std::move(body)});
  }
  void fail(std::string message) const { finish(event::Failed{std::move(message)}); }
  // A failure on a file, as the window shows it: naming the file.
  void fail_on(std::string_view verb, const std::filesystem::path& path, std::string_view reason) const {
    fail(file_failure_text(verb, path, reason));
  }

  // Sends the analysis outcome: a score, a failure (naming the file transcribed, when there is
  // one) or the cancellation.
  void finish_analysis(AnalysisOutcome outcome, const std::filesystem::path* file = nullptr) const {
    if (std::holds_alternative<AnalysisCancelled>(outcome)) return finish(event::Cancelled{});
    if (auto* failed = std::get_if<AnalysisFailed>(&outcome)) {
      if (file != nullptr) return fail_on("transcribe", *file, failed->message);
      return fail(std::move(failed->message));
    }
    finish(event::Transcribed{std::move(std::get<AnalysisResult>(outcome))});
  }

  // A failed lookup does not stop the job here: its text travels in lookup_failure beside whatever
  // was found, and run_analysis receives both.
  AnalysisInput analysis_input(SharedAudio audio, InputKind input_kind, std::string title,
                               AnalysisOptions options, base_core::CancelToken cancel, AnalysisProgress sink) const {
    ModelLookup lookup = look_up_model(loop.services);
    AnalysisInput input;
    input.audio = std::move(audio);
    input.input_kind = input_kind;
    input.title = std::move(title);
    input.options = std::move(options);
    input.model_path = std::move(lookup.model_path);
    input.runtime = std::move(lookup.runtime);
    input.lookup_failure = std::move(lookup.failure);
    input.cancel = std::move(cancel);
    input.progress = std::move(sink);
    return input;
  }

  void operator()(job::DecodeAudio& request) const {
    progress(0.06f, JobStage::Decoding, "Decoding audio file");
    auto decoded = load_audio_source(request.path);
    if (!decoded) return fail_on("open", request.path, decoded.error());
    // load_audio_source is not given the token, so a cancel during decoding takes effect here,
    // before AudioDecoded is sent.
    if (request.cancel.is_cancelled()) return finish(event::Cancelled{});
    // The document and the analysis share the one decoded buffer.
    SharedAudio audio;
    // Must come before decoded is moved into the event below. It stays empty when no analysis was
    // asked for, and the job then ends with Finished.
    if (request.analyse) audio = decoded->audio;
    // The path is copied, not moved, because the title and a later failure message still need it.
    finish(event::AudioDecoded{std::move(*decoded), request.input_kind, request.path});
    if (!audio) return finish(event::Finished{});
    std::string title = path_file_stem(request.path).value_or("Untitled Groove");
    // The analysis fills what is left of the bar after decoding.
    const auto sink = [this](JobProgress step) {
      // An analysis that is half done shows as 0.08 + 0.92 * 0.5 = 0.54, and one at zero as 0.08,
      // just above the 0.06 sent for decoding. A NaN passes through the clamp.
      step.fraction = 0.08f + 0.92f * base_core::clamp_propagating_nan(step.fraction, 0.0f, 1.0f);
      progress(std::move(step));
    };
    AnalysisInput input = analysis_input(std::move(audio), request.input_kind, std::move(title),
                                         std::move(request.options), request.cancel, sink);
    finish_analysis(run_analysis(std::move(input), loop.services.analysis), &request.path);
  }

  void operator()(job::Transcribe& request) const {
    // There is no decoding step in this job, so the analysis has the whole bar and its fractions
    // are sent unscaled.
    const auto sink = [this](const JobProgress& step) { progress(step); };
    AnalysisInput input = analysis_input(std::move(request.audio), request.input_kind, std::move(request.title),
                                         std::move(request.options), request.cancel, sink);
    finish_analysis(run_analysis(std::move(input), loop.services.analysis));
  }

  void operator()(job::ImportMidi& request) const {
    progress(0.35f, JobStage::Other, "Parsing General MIDI drum track");
    auto score = import_midi_drums(request.path);
    if (!score) return fail_on("import", request.path, score.error());
    finish(event::MidiImported{std::move(request.path), std::move(*score)});
  }

  void operator()(job::SaveProject& request) const {
    progress(0.35f, JobStage::Other, "Packaging portable .tolv project");
    // Audio held in memory is packaged as a mix under kMemoryAudioName, and request.source is then
    // not used. Only the chosen branch is evaluated, so the project and stems are moved just once.
    auto saved = request.memory_audio
                     ? save_portable_project_with_mix(request.target, std::move(request.project), *request.memory_audio,
                                                      kMemoryAudioName, std::move(request.stems))
                     : save_portable_project(request.target, std::move(request.project),
                                             PortableAudio{std::move(request.stems), std::move(request.source)});
    // The message names the target with the bundle extension applied, which may differ from the
    // path in the request.
    if (!saved) return fail_on("save", with_bundle_extension(request.target), saved.error().user_text());
    finish(event::ProjectSaved{std::move(*saved)});
  }

  void operator()(job::OpenProject& request) const {
    progress(0.15f, JobStage::Other, "Verifying .tolv project bundle");
    auto opened = open_project_file(request.path);
    if (!opened) return fail_on("open", request.path, opened.error().user_text());
    event::ProjectOpened result{std::move(opened->document), std::nullopt, std::move(opened->manifest),
                                std::move(request.path), {}};
    // The manifest decides how strict loading is: with one, audio that cannot be restored fails
    // the whole job; without one, the project still opens and any notices go along with it.
    if (result.manifest) {
      progress(0.55f, JobStage::Decoding, "Decoding embedded audio & stems");
      auto restored = restore_bundle_audio(result.document, result.path, *result.manifest);
      // request.path was moved into result above, so the path must be read from there.
      if (!restored) return fail_on("open", result.path, restored.error());
      result.audio = std::move(*restored);
    } else {
      progress(0.55f, JobStage::Other, "Rehydrating legacy project audio");
      ModelLookup lookup = look_up_model(loop.services);
      auto [audio, notices] = restore_saved_audio(result.document, result.path, lookup.model_path, lookup.runtime,
                                                  &resample_core::resample_buffer);
      result.audio = std::move(audio);
      result.notices = std::move(notices);
    }
    finish(std::move(result));
  }

  void operator()(job::ExportPdf& request) const {
    progress(0.40f, JobStage::Other, "Engraving vector PDF drum sheet");
    auto written = export_pdf(request.score, request.target, request.grid_index);
    if (!written) return fail_on("export", with_forced_extension(request.target, "pdf"), written.error());
    finish(event::Exported{std::move(*written), "PDF"});
  }

  void operator()(job::ExportMidi& request) const {
    progress(0.40f, JobStage::Other, "Rendering General MIDI Channel 10");
    auto written = export_midi(request.score, request.target);
    if (!written) return fail_on("export", with_forced_extension(request.target, "mid"), written.error());
    finish(event::Exported{std::move(*written), "MIDI"});
  }
};

}  // namespace

void run_request(const JobLoop& loop, WorkerRequest request) {
  const RequestRunner runner{loop, request.ticket};
  try {
    // The job is visited as an lvalue, which lets the overloads bind a mutable reference and move
    // its members out. The runner has already copied the ticket it needs for failures.
    std::visit(runner, request.job);
  } catch (const std::bad_alloc&) {
    // A job must never take the worker down with it.
    runner.fail("The job ran out of memory.");
  } catch (const std::exception& error) {
    runner.fail(std::string("The job failed: ") + error.what());
  } catch (...) {
    runner.fail("The job failed with an unknown error.");
  }
}

}  // namespace tolvane_engine::worker_detail
