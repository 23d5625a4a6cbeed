// transcribe, open and save: the background worker's real jobs from the command line, every
// event printed as one JSON line.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "command.hpp"
#include "json_text.hpp"
#include "tolvane_app_core/list_builders.hpp"
#include "tolvane_engine/project/document_from_state.hpp"
#include "tolvane_engine/worker/background_worker.hpp"
#include "worker_job.hpp"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace tolvane_engine;
using tolvane_dev::ends_job;

// Returns 2 for wrong arguments, apart from the 1 that a failed job gives.
int usage(const char* text) {
  std::cout << tolvane_dev::json_text(json{{"error", std::string("usage: ") + text}}) << "\n";
  return 2;
}

json status_json(const AnalysisModelStatus& status) {
  return {{"backend", status.backend},
          {"modelName", status.model_name},
          {"available", status.available},
          {"detail", status.detail}};
}

// A summary, not the score itself: events and measures are given as counts, and the time signature
// as text such as "4/4".
json score_json(const score_core::DrumScore& score) {
  return {{"title", score.title},
          {"tempoBpm", score.tempo_bpm},
          {"timeSignature", std::to_string(score.time_signature.numerator) + "/" + std::to_string(score.time_signature.denominator)},
          {"events", score.events.size()},
          {"measures", score.measure_count()},
          {"barOneMs", score.bar_one_ms},
          {"durationMs", score.duration_ms}};
}

const char* job_stage_name(JobStage stage) {
  // There is no default case, so a compiler that warns about switches can point out a stage added
  // later; the return below covers a value outside the list.
  switch (stage) {
    case JobStage::Decoding: return "decoding";
    case JobStage::LoadingModel: return "loading_model";
    case JobStage::Separating: return "separating";
    case JobStage::SeparationUnavailable: return "separation_unavailable";
    case JobStage::Detecting: return "detecting";
    case JobStage::Spelling: return "spelling";
    case JobStage::Other: return "other";
  }
  return "other";
}

json stems_json(const std::vector<StemTrack>& stems) {
  // Starts as an array, so an empty list prints as [] and not as null.
  json out = json::array();
  for (const auto& stem : stems) out.push_back({{"id", stem.id}, {"durationMs", stem.duration_ms}});
  return out;
}

// The visitor follow_job applies to an event's body: the overload for the body's type builds the
// JSON line, and follow_job then adds the timing fields.
struct EventPrinter {
  // The fraction is scaled, rounded and scaled back: 0.123456 becomes 1234.56, then 1235, and
  // prints as 0.1235.
  json operator()(const event::Progress& e) const {
    // Four decimals are what a progress bar can show; the float's binary tail is noise.
    json out{{"event", "progress"},
             {"stage", e.text},
             {"jobStage", job_stage_name(e.stage)},
             {"fraction", std::round(e.fraction * 1e4) / 1e4}};
    // The window fields appear only when the stage reports windows, so a reader must not expect
    // them on every progress line.
    if (e.windows > 0) {
      out["window"] = e.window;
      out["windows"] = e.windows;
    }
    return out;
  }
  json operator()(const event::AudioDecoded& e) const {
    const auto& m = e.decoded.metadata;
    // inputKind is printed as the enumerator's number, so reordering that enum changes the output.
    return {{"event", "audio_decoded"},   {"durationMs", m.duration_ms}, {"sampleRate", m.sample_rate},
            {"channels", m.channels},      {"format", m.format},          {"waveformPoints", e.decoded.waveform.size()},
            {"inputKind", static_cast<int>(e.input_kind)}};
  }
  json operator()(const event::Finished&) const { return {{"event", "finished"}}; }
  json operator()(const event::MidiImported& e) const {
    return {{"event", "midi_imported"}, {"path", e.path.string()}, {"score", score_json(e.score)}};
  }
  json operator()(const event::Transcribed& e) const {
    json out{{"event", "transcribed"}, {"score", score_json(e.result.score)}, {"grid", e.result.quantization},
             {"modelStatus", status_json(e.result.model_status)}};
    // null says the result carried no stems at all, which differs from an empty list.
    out["stems"] = e.result.stems ? stems_json(*e.result.stems) : json(nullptr);
    return out;
  }
  json operator()(const event::Cancelled&) const { return {{"event", "cancelled"}}; }
  json operator()(const event::ProjectSaved& e) const {
    return {{"event", "project_saved"}, {"path", e.saved.path.string()}, {"stems", e.saved.manifest.stems.size()},
            {"source", e.saved.manifest.source ? json(e.saved.manifest.source->entry) : json(nullptr)}};
  }
  json operator()(const event::ProjectOpened& e) const {
    json out{{"event", "project_opened"}, {"path", e.path.string()}, {"bundle", e.manifest.has_value()},
             {"notices", e.notices}};
    // A project may hold no score, and below no audio; both keys are still printed, with null, so
    // the line keeps the same shape.
    out["score"] = e.document.project.session.score ? score_json(*e.document.project.session.score) : json(nullptr);
    out["audio"] = e.audio ? json{{"durationMs", e.audio->decoded.metadata.duration_ms}, {"stems", stems_json(e.audio->stems)}}
                           : json(nullptr);
    return out;
  }
  json operator()(const event::Exported& e) const {
    return {{"event", "exported"}, {"path", e.path.string()}, {"kind", e.kind}};
  }
  json operator()(const event::Failed& e) const { return {{"event", "failed"}, {"message", e.message}}; }
};

// Prints every event of one job until the one that ends it and returns the events that are not
// progress; cancels the token `cancel_after` past the decoded-audio event when given (so the
// cancel lands in the analysis however long decoding took) and reports how long the worker took
// to answer.
std::vector<WorkerEvent> follow_job(BackgroundWorker& worker, const base_core::CancelToken* token,
                                      std::optional<std::chrono::milliseconds> cancel_after) {
  const auto start = Clock::now();
  std::optional<Clock::time_point> decoded_at;
  std::optional<Clock::time_point> cancelled_at;
  std::vector<WorkerEvent> kept;
  while (true) {
    // Cancels at most once, and only when both a token and a delay were given. With a delay of 200
    // and decoding seen at 1000 ms, the cancel goes out at the first pass from 1200 ms on.
    if (token && cancel_after && decoded_at && !cancelled_at && Clock::now() - *decoded_at >= *cancel_after) {
      cancelled_at = Clock::now();
      token->cancel();
    }
    // Empties the queue before sleeping, so a burst of events is not slowed to one per pass.
    while (auto next = worker.try_recv_event()) {
      json line = std::visit(EventPrinter{}, next->body);
      line["elapsedMs"] = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      // Added only to the event that ends the job, whichever kind it is; a job that finishes
      // before noticing the cancel carries it too.
      if (cancelled_at && ends_job(*next)) {
        line["sinceCancelMs"] = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *cancelled_at).count();
      }
      std::cout << tolvane_dev::json_text(line) << "\n" << std::flush;
      // The moment this loop read the event, not the moment the worker sent it; the cancel delay
      // counts from here.
      if (std::holds_alternative<event::AudioDecoded>(next->body)) decoded_at = Clock::now();
      // Decided before the move below, because the event must not be read once it has been moved
      // into kept.
      const bool last = ends_job(*next);
      if (!std::holds_alternative<event::Progress>(next->body)) kept.push_back(std::move(*next));
      // The only way out of the loop. An ending event other than progress has just been kept, so
      // it is the last element, which exit_code relies on.
      if (last) return kept;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Prints the failure itself, as the same kind of line a failed job gives, so callers only have to
// return 1.
std::optional<BackgroundWorker> start_worker() {
  auto worker = spawn_worker({});
  if (!worker) {
    std::cout << tolvane_dev::json_text(json{{"event", "failed"}, {"message", worker.error()}}) << "\n";
    return std::nullopt;
  }
  return std::move(*worker);
}

std::vector<WorkerEvent> post(BackgroundWorker& worker, WorkerRequest request,
                                std::optional<std::chrono::milliseconds> cancel_after = std::nullopt) {
  const base_core::CancelToken* token = job_cancel_token(request);
  std::optional<base_core::CancelToken> kept;
  // The token pointer leads into the request, which submit takes over by move. A copy is made
  // first so that follow_job still has a token to cancel.
  if (token) kept = *token;
  if (auto posted = worker.submit(std::move(request)); !posted) {
    std::cout << tolvane_dev::json_text(json{{"event", "failed"}, {"message", posted.error()}}) << "\n";
    // An empty list stands for a job that was never accepted; exit_code turns it into 1, and
    // find_event finds nothing in it.
    return {};
  }
  return follow_job(worker, kept ? &*kept : nullptr, cancel_after);
}

int exit_code(const std::vector<WorkerEvent>& events) {
  // Only the last event counts. The test for an empty list must come first, since back() on an
  // empty vector is undefined.
  return !events.empty() && !std::holds_alternative<event::Failed>(events.back().body) &&
                 !std::holds_alternative<event::Cancelled>(events.back().body)
             ? 0
             : 1;
}

// Gives the first event of type T, or null. The pointer leads into the vector, so the vector must
// outlive it and not grow meanwhile; callers may move data out through it.
template <class T>
T* find_event(std::vector<WorkerEvent>& events) {
  for (auto& e : events) {
    if (auto* found = std::get_if<T>(&e.body)) return found;
  }
  return nullptr;
}

int transcribe_command(std::span<const std::string> args) {
  constexpr const char* kUsage = "transcribe FILE [--stem] [--cancel-after-ms N]";
  if (args.empty()) return usage(kUsage);
  job::DecodeAudio job;
  job.path = args[0];
  job.analyse = true;
  std::optional<std::chrono::milliseconds> cancel_after;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--stem") {
      job.input_kind = InputKind::DrumStem;
    } else if (args[i] == "--cancel-after-ms" && i + 1 < args.size()) {
      cancel_after = std::chrono::milliseconds(std::stoll(args[++i]));
    } else {
      // Also reached by --cancel-after-ms as the last argument, because its branch requires a
      // value to follow.
      return usage(kUsage);
    }
  }
  auto worker = start_worker();
  if (!worker) return 1;
  // The exit code comes from the job's last event, so a run stopped by --cancel-after-ms that ends
  // as cancelled returns 1.
  return exit_code(post(*worker, WorkerRequest{{1, 1}, std::move(job)}, cancel_after));
}

int open_command(std::span<const std::string> args) {
  if (args.size() != 1) return usage("open FILE");
  auto worker = start_worker();
  if (!worker) return 1;
  return exit_code(post(*worker, WorkerRequest{{1, 1}, job::OpenProject{args[0]}}));
}

// The stems a save keeps, with mixer channels named after them.
MixerState mixer_for(const std::vector<StemTrack>& stems) {
  MixerState mixer;
  for (const auto& stem : stems) {
    // The values are matched by position, so their order has to follow the fields of
    // MixerStemState.
    mixer.stems.push_back(MixerStemState{stem.id, stem.kind, stem.label, stem.volume, stem.muted, stem.solo,
                                         stem.duration_ms, stem.confidence});
  }
  return mixer;
}

// A project file is opened and saved again; an audio file is transcribed and saved as a new project.
int save_command(std::span<const std::string> args) {
  if (args.size() != 2) return usage("save FILE OUT.tolv");
  const fs::path file = args[0];
  auto worker = start_worker();
  if (!worker) return 1;
  job::SaveProject save;
  save.target = args[1];
  const std::string extension = file.extension().string();
  // The extension alone picks the path: anything other than these two is decoded as audio.
  if (extension == ".tolv" || extension == ".json") {
    auto opened = post(*worker, WorkerRequest{{1, 1}, job::OpenProject{file}});
    auto* project = find_event<event::ProjectOpened>(opened);
    // Nothing is printed here, since post has already printed why the job failed.
    if (!project) return 1;
    // Only the document is moved out; the event's manifest and audio are still read below.
    save.project = std::move(project->document);
    // As the window's Save As: only separated stems are embedded, never the full-mix track.
    if (project->audio) save.stems = tolvane_app_core::stems_to_save(project->audio->stems);
    if (project->manifest && project->manifest->source) {
      // A source held inside the opened bundle is preferred, named by the bundle's path and its
      // entry. Failing that, the recorded path of the audio is used, and with neither the save has
      // no source.
      const auto& source = *project->manifest->source;
      save.source = PortableSourceBundle{file, source.entry, source.original_name, source.sha256, source.size_bytes};
    } else if (project->audio && project->audio->source_path) {
      save.source = PortableSourceFile{*project->audio->source_path, SourceOrigin::recorded, std::nullopt};
    }
  } else {
    job::DecodeAudio decode;
    decode.path = file;
    decode.analyse = true;
    auto events = post(*worker, WorkerRequest{{1, 1}, std::move(decode)});
    auto* decoded = find_event<event::AudioDecoded>(events);
    auto* transcribed = find_event<event::Transcribed>(events);
    // Both events are needed: the first brings metadata and waveform, the second score and stems.
    // A job that fails after decoding has only the first.
    if (!decoded || !transcribed) return 1;
    ProjectState state = default_project_state();
    state.audio_metadata = decoded->decoded.metadata;
    state.waveform = decoded->decoded.waveform;
    state.waveform_levels = decoded->decoded.waveform_levels;
    state.input_kind = InputKind::AudioMix;
    state.source_name = file.filename().string();
    // Made absolute, so the stored path does not depend on the folder the command was run from.
    state.source_path = fs::absolute(file).string();
    state.model_status = transcribed->result.model_status;
    state.score = transcribed->result.score;
    if (transcribed->result.stems) save.stems = std::move(*transcribed->result.stems);
    // Order matters here: the stems must already be in save.stems for the mixer to get its
    // channels, and the mixer must be set before the document is built from the state.
    state.mixer = mixer_for(save.stems);
    save.project = project_document_from_state(state);
    save.source = PortableSourceFile{file, SourceOrigin::opened_by_user, std::nullopt};
  }
  // The same worker runs the save as a second job, and only that job's events decide the exit
  // code.
  return exit_code(post(*worker, WorkerRequest{{1, 2}, std::move(save)}));
}

const tolvane_dev::Registration transcribe_reg{"transcribe", "transcribe FILE [--stem] [--cancel-after-ms N]",
                                               &transcribe_command};
const tolvane_dev::Registration open_reg{"open", "open FILE", &open_command};
const tolvane_dev::Registration save_reg{"save", "save FILE OUT.tolv", &save_command};

}  // namespace
