#pragma once
// What the GUI posts to the background worker and what comes back. Every request and every
// event carries the poster's ticket, so events of a stale job can be told apart.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base_core/cancel_token.hpp"
#include "pcm_core/audio_buffer.hpp"
#include "score_core/drum_score.hpp"
#include "tolvane_engine/audio/audio_source.hpp"
#include "tolvane_engine/domain/job_progress.hpp"
#include "tolvane_engine/domain/session_records.hpp"
#include "tolvane_engine/project/bundle_open.hpp"
#include "tolvane_engine/project/bundle_save.hpp"
#include "tolvane_engine/project/portable_source.hpp"
#include "tolvane_engine/project/project_document.hpp"
#include "tolvane_engine/separate/restore_audio.hpp"
#include "tolvane_engine/domain/stem_track.hpp"
#include "tolvane_engine/worker/analysis_pipeline.hpp"

namespace tolvane_engine {

// Chosen by the poster (document generation, job serial); the worker only echoes it.
struct JobTicket {
  std::uint64_t generation = 0;
  std::uint64_t serial = 0;
  bool operator==(const JobTicket&) const = default;
};

namespace job {
struct DecodeAudio {
  std::filesystem::path path;
  AnalysisOptions options;
  base_core::CancelToken cancel;
  bool analyse = false;  // transcribe right after decoding
  InputKind input_kind = InputKind::AudioMix;
};
struct Transcribe {
  SharedAudio audio;  // the document's audio, shared, never null
  std::string title;
  AnalysisOptions options;
  base_core::CancelToken cancel;
  InputKind input_kind = InputKind::AudioMix;
};
struct ImportMidi {
  std::filesystem::path path;
};
struct SaveProject {
  TolvaneProjectDocument project;
  SharedAudio memory_audio;  // set for a document whose audio exists only in memory
  std::filesystem::path target;
  std::vector<StemTrack> stems;
  PortableSource source;
};
struct OpenProject {
  std::filesystem::path path;
};
struct ExportPdf {
  score_core::DrumScore score;
  std::filesystem::path target;
  std::uint8_t grid_index = 3;  // the score view's grid, so the sheet spells as the view does
};
struct ExportMidi {
  score_core::DrumScore score;
  std::filesystem::path target;
};
}  // namespace job

struct WorkerRequest {
  JobTicket ticket;
  std::variant<job::DecodeAudio, job::ImportMidi, job::Transcribe, job::SaveProject, job::OpenProject,
               job::ExportPdf, job::ExportMidi> job;
};

namespace event {
// The stage as data beside its words; the fraction is of the whole job.
using Progress = JobProgress;
struct AudioDecoded {
  DecodedAudio decoded;
  InputKind input_kind = InputKind::AudioMix;
  // The file decoded, as named; the metadata's path is text for display, lossy when the name is
  // not UTF-8.
  std::filesystem::path path;
};
struct Finished {};
struct MidiImported {
  std::filesystem::path path;
  score_core::DrumScore score;
};
struct Transcribed {
  AnalysisResult result;
};
struct Cancelled {};
struct ProjectSaved {
  SavedPortableProject saved;
};
struct ProjectOpened {
  TolvaneProjectDocument document;
  std::optional<RestoredProjectAudio> audio;
  std::optional<TolvaneBundleManifest> manifest;  // absent for a legacy JSON project
  std::filesystem::path path;
  std::vector<std::string> notices;
};
struct Exported {
  std::filesystem::path path;
  std::string kind;  // "PDF" or "MIDI"
};
struct Failed {
  std::string message;
};
}  // namespace event

struct WorkerEvent {
  JobTicket ticket;
  std::variant<event::Progress, event::AudioDecoded, event::Finished, event::MidiImported, event::Transcribed, event::Cancelled,
               event::ProjectSaved, event::ProjectOpened, event::Exported, event::Failed>
      body;
};

// Decode and transcription jobs carry a token; the rest always run to their end.
const base_core::CancelToken* job_cancel_token(const WorkerRequest& request);

}  // namespace tolvane_engine
