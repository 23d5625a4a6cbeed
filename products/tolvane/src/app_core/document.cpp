/*
 * Holds the open document: its project, audio, source, undo history and dirty flag. Two counters
 * let others notice change: the generation moves on when a document is started or replaced, the
 * score revision also with each reported score change. Edits take a copy of the score, record the
 * old one and then report the change. Snapshot memory is passed round between the history, a spare
 * score and a reserve so that edits can reuse it. Saving builds a separate job from the current
 * state.
 */
#include "tolvane_app_core/document.hpp"

#include <algorithm>
#include <utility>

#include "base_core/numeric.hpp"
#include "tolvane_app_core/list_builders.hpp"
#include "tolvane_engine/domain/score_edits.hpp"
#include "tolvane_engine/project/bundle_open.hpp"
#include "tolvane_engine/project/document_from_state.hpp"

namespace tolvane_app_core {
namespace {

// Wraps to 1, so a revision that has moved on is never 0.
std::uint64_t next_revision(std::uint64_t r) { return r == UINT64_MAX ? 1 : r + 1; }

}  // namespace

// Resets what surrounds the project, but leaves the project object itself alone; replace is what
// installs a new one.
void Document::start_new() {
  score_revision_ = next_revision(score_revision_);
  generation_ = base_core::saturating_add<std::uint64_t>(generation_, 1);
  decoded_audio_.reset();
  stems_.clear();
  stored_source_.reset();
  path_.reset();
  set_source_origin(tolvane_engine::SourceOrigin::recorded);
  full_mix_notice_.reset();
  clear_history();
  dirty_ = false;
}

// Audio, stems, path and stored source stay as they are; start_new and clear_audio are the calls
// that drop them.
void Document::replace(ProjectState next) {
  generation_ = base_core::saturating_add<std::uint64_t>(generation_, 1);
  score_revision_ = next_revision(score_revision_);
  // The incoming project may carry a revision of its own. It is overwritten so that project and
  // document agree.
  next.score_revision = score_revision_;
  project_ = std::move(next);
  full_mix_notice_.reset();
  clear_history();
  dirty_ = false;
}

// Call this after the score has changed and before the score is handed on, so that receivers get
// the new revision.
void Document::score_changed() {
  score_revision_ = next_revision(score_revision_);
  project_.score_revision = score_revision_;
  dirty_ = true;
}

void Document::set_audio(tolvane_engine::SharedAudio audio, std::vector<StemTrack> stems) {
  decoded_audio_ = std::move(audio);
  stems_ = std::move(stems);
}

void Document::clear_audio() {
  decoded_audio_.reset();
  stems_.clear();
  stored_source_.reset();
  path_.reset();
  set_source_origin(tolvane_engine::SourceOrigin::recorded);
}

void Document::set_source_origin(tolvane_engine::SourceOrigin origin,
                                 std::optional<tolvane_engine::SourceFingerprint> recorded) {
  source_origin_ = origin;
  recorded_fingerprint_ = std::move(recorded);
}

void Document::record_history(score_core::DrumScore before, std::uint64_t gesture) {
  // A gesture records every frame (a velocity drag): only its first edit keeps a snapshot,
  // so one drag is one undo step and cannot flush the history.
  if (gesture != 0 && gesture == open_gesture_ && history_.can_undo()) {
    // The unwanted snapshot is kept for its storage, which copy_of_score reuses. In a drag of
    // three frames with gesture 7, the first snapshot is recorded and the next two end here.
    spare_score_ = std::move(before);
    return;
  }
  // A full history gives back the snapshot it pushed out, and that memory becomes the spare.
  // Gesture 0 means no gesture, so such edits are separate undo steps.
  if (auto dropped = history_.record(std::move(before))) spare_score_ = std::move(*dropped);
  open_gesture_ = gesture;
}

// Needs a score. The spare's storage is used if it is large enough, otherwise the reserve supplies
// some.
score_core::DrumScore Document::copy_of_score() {
  score_core::DrumScore copy = std::exchange(spare_score_, {});
  const std::size_t events = project_.score->events.size();
  if (copy.events.capacity() < events) copy.events = snapshot_reserve_.take(events);
  copy = *project_.score;  // assignment keeps the storage's capacity
  return copy;
}

void Document::keep_snapshot_storage_ready() {
  // Once the history holds its limit, every edit reuses the snapshot it drops; the edit that
  // reaches the limit has none yet.
  const bool reuses_dropped = history_.undo_depth() >= tolvane_engine::EditHistory::kMaxUndo && project_.score &&
                              spare_score_.events.capacity() >= project_.score->events.size();
  if (project_.score && !reuses_dropped) {
    // Done ahead of the next edit, so the storage for its copy is at hand when the edit comes.
    snapshot_reserve_.prepare(project_.score->events.size());
  } else {
    snapshot_reserve_.release();
  }
}

void Document::clear_history() {
  history_.clear();
  // Without this, a gesture still running would be taken as already recorded.
  open_gesture_ = 0;
}

bool Document::undo_redo(bool undo) {
  if (!project_.score || !(undo ? history_.can_undo() : history_.can_redo())) return false;
  // The current score moves into the history in exchange for the other one. The check above must
  // come first, since a refusal after the move would lose the score.
  auto restored = undo ? history_.undo(std::move(*project_.score)) : history_.redo(std::move(*project_.score));
  open_gesture_ = 0;
  project_.score = std::move(*restored);
  return true;
}

// Counts up until the id is unused: if the counter is at 4 and hit-5 exists, the result is hit-6.
// A saturated counter returns at once, as it would otherwise try the same id for ever.
std::string Document::next_hit_id(std::string_view prefix) {
  for (;;) {
    hit_counter_ = base_core::saturating_add<std::uint64_t>(hit_counter_, 1);
    std::string id = std::string(prefix) + "-" + std::to_string(hit_counter_);
    if (!project_.score || hit_counter_ == UINT64_MAX) return id;
    const auto& events = project_.score->events;
    if (std::none_of(events.begin(), events.end(), [&](const auto& e) { return e.id == id; })) return id;
  }
}

std::string Document::duplicate_prefix(std::span<const std::string> ids) {
  return tolvane_engine::fresh_duplicate_prefix(*project_.score, ids, hit_counter_);
}

tolvane_engine::TolvaneProjectDocument Document::snapshot(bool auto_scroll) const {
  auto document = tolvane_engine::project_document_from_state(project_);
  document.project.session.source_relative_path.reset();
  // The identity the opened document recorded is what a path it names is checked against.
  document.project.session.source_fingerprint = recorded_fingerprint_;
  // Auto-scroll is a user setting and not part of the project state, so the caller passes it in.
  document.project.workspace.auto_scroll = auto_scroll;
  return document;
}

tolvane_engine::job::SaveProject Document::save_job(std::filesystem::path target, bool auto_scroll) const {
  tolvane_engine::PortableSource source;
  // The stored source comes first, then the file the project names. If neither applies the source
  // stays empty.
  if (stored_source_) {
    source = *stored_source_;
  } else if (project_.source_path && tolvane_engine::input_kind_has_source(project_.input_kind)) {
    // A MIDI or rhythm document has no source audio to embed, whatever path it names.
    source = tolvane_engine::PortableSourceFile{*project_.source_path, source_origin_, std::nullopt};
  }
  tolvane_engine::job::SaveProject save;
  save.project = snapshot(auto_scroll);
  // Decoded audio goes along only when there is no other source. This has to be tested before the
  // source is moved into the job.
  if (project_.source_audio_loaded && std::holds_alternative<std::monostate>(source) && decoded_audio_)
    save.memory_audio = decoded_audio_;
  save.stems = stems_to_save(stems_);
  save.source = std::move(source);
  save.target = std::move(target);
  return save;
}

}  // namespace tolvane_app_core
