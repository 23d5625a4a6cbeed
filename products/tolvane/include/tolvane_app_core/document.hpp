#pragma once
// The open document: its project, the audio and stems it plays, the file it was read from or
// saved to and the source it names, its undo history, whether it holds unsaved changes and
// the numbers that tell one document, and one score of it, from the next.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tolvane_app_core/snapshot_reserve.hpp"
#include "tolvane_engine/domain/edit_history.hpp"
#include "tolvane_engine/domain/project_state.hpp"
#include "tolvane_engine/project/portable_source.hpp"
#include "tolvane_engine/worker/worker_messages.hpp"

namespace tolvane_app_core {

using tolvane_engine::ProjectState;
using tolvane_engine::StemTrack;

class Document {
 public:
  ProjectState& project() { return project_; }
  const ProjectState& project() const { return project_; }

  // The name the window title and the status line show.
  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  bool dirty() const { return dirty_; }
  void set_dirty(bool dirty) { dirty_ = dirty; }
  // Tells the jobs and the audio thread of one document from those of the next.
  std::uint64_t generation() const { return generation_; }
  // Tells one score of the document from the next.
  std::uint64_t score_revision() const { return score_revision_; }

  // Drops what belonged to the document before, for one the caller fills: a new generation
  // and score revision, no audio, stems, file or source, no notice, an empty history and no
  // unsaved changes.
  void start_new();
  // The project of a document read or made by the worker replaces the open one: a new
  // generation and score revision, no notice, an empty history and no unsaved changes. Its
  // audio, stems, file and source are the caller's to set.
  void replace(ProjectState next);
  // The score changed: its next revision, and unsaved.
  void score_changed();

  const tolvane_engine::SharedAudio& decoded_audio() const { return decoded_audio_; }
  const std::vector<StemTrack>& stems() const { return stems_; }
  // The practice mix sets the tracks' gains in place.
  std::vector<StemTrack>& stems() { return stems_; }
  void set_audio(tolvane_engine::SharedAudio audio, std::vector<StemTrack> stems);
  void set_stems(std::vector<StemTrack> stems) { stems_ = std::move(stems); }
  // No audio, no stems, no file and a source of recorded identity.
  void clear_audio();

  // The file the document was read from or last saved to.
  const std::optional<std::filesystem::path>& path() const { return path_; }
  void set_path(std::optional<std::filesystem::path> path) { path_ = std::move(path); }
  // The source audio a saved bundle holds.
  void set_stored_source(std::optional<tolvane_engine::PortableSourceBundle> source) {
    stored_source_ = std::move(source);
  }
  bool has_stored_source() const { return stored_source_.has_value(); }
  // How the source file came to us: a file the user chose in this run is checked against the
  // document's facts; a path only a document names needs the identity it recorded.
  void set_source_origin(tolvane_engine::SourceOrigin origin,
                         std::optional<tolvane_engine::SourceFingerprint> recorded = std::nullopt);

  // Set when the transcription wanted a separation that could not run: the place the model
  // file goes, for the warning the workspace shows until dismissed or replaced.
  const std::optional<std::string>& full_mix_notice() const { return full_mix_notice_; }
  void set_full_mix_notice(std::optional<std::string> notice) { full_mix_notice_ = std::move(notice); }

  // --- undo ---
  const tolvane_engine::EditHistory& history() const { return history_; }
  const SnapshotReserve& snapshot_reserve() const { return snapshot_reserve_; }
  // Keeps the score as it was before an edit for undo. The edits of one press-to-release
  // gesture (its number, 0 for none) share the entry of the first.
  void record_history(score_core::DrumScore before, std::uint64_t gesture = 0);
  // A copy of the score, built in the storage of the last snapshot the history let go, else in
  // storage the reserve made ready.
  score_core::DrumScore copy_of_score();
  // Takes back a copy an edit did not use, for the next copy's storage.
  void recycle(score_core::DrumScore unused) { spare_score_ = std::move(unused); }
  // Once a frame: has the reserve make storage ready while the history still grows.
  void keep_snapshot_storage_ready();
  // Empties undo and redo; the next gesture edit starts an entry of its own.
  void clear_history();
  // Puts back the score before the last edit (or after the last undone one); false when there
  // is none. The current score moves to the other stack: no whole-score copy.
  bool undo_redo(bool undo);

  // --- hits ---
  // "prefix-N" with N past every id handed out, skipping ids the score already has.
  std::string next_hit_id(std::string_view prefix);
  // The prefix of the copies a duplication of `ids` makes, counted on with the hit ids.
  std::string duplicate_prefix(std::span<const std::string> ids);
  // The hits copied last; a new document keeps them.
  const std::vector<score_core::DrumScoreEvent>& clipboard() const { return clipboard_; }
  void set_clipboard(std::vector<score_core::DrumScoreEvent> hits) { clipboard_ = std::move(hits); }

  // --- saving ---
  // The project file's record of the document; `auto_scroll` is the setting it keeps.
  tolvane_engine::TolvaneProjectDocument snapshot(bool auto_scroll) const;
  // What a save to `target` posts: the snapshot, the source to embed, in-memory audio, stems.
  tolvane_engine::job::SaveProject save_job(std::filesystem::path target, bool auto_scroll) const;

 private:
  ProjectState project_;
  tolvane_engine::SharedAudio decoded_audio_;
  std::vector<StemTrack> stems_;
  tolvane_engine::EditHistory history_;
  // The gesture whose edits the newest undo entry holds (0: none is open).
  std::uint64_t open_gesture_ = 0;
  // A whole-score copy per edit in fresh memory costs page faults that outweigh the edit on a
  // large score; the snapshot dropped past the history's limit is reused for the next copy.
  score_core::DrumScore spare_score_;
  // Until the history holds its limit, there is no dropped snapshot: the copies go to storage
  // written ahead of time off the GUI thread.
  SnapshotReserve snapshot_reserve_;
  std::vector<score_core::DrumScoreEvent> clipboard_;
  std::optional<tolvane_engine::PortableSourceBundle> stored_source_;
  std::optional<std::filesystem::path> path_;
  std::string name_;
  std::optional<std::string> full_mix_notice_;
  bool dirty_ = false;
  std::uint64_t generation_ = 1;
  std::uint64_t score_revision_ = 1;
  std::uint64_t hit_counter_ = 1;
  tolvane_engine::SourceOrigin source_origin_ = tolvane_engine::SourceOrigin::recorded;
  std::optional<tolvane_engine::SourceFingerprint> recorded_fingerprint_;
};

}  // namespace tolvane_app_core
