/*
 * Carries out the actions that edit the score, along with copying and selecting. Most edits run
 * through one helper: it changes a copy, and only if something changed does it record the old
 * score, install the new one and synchronise. Adding and pasting change the score in place after
 * recording a copy, and quantizing installs a finished result. Each successful edit ends in the
 * same synchronisation, which raises the revision, updates the synth and refreshes running
 * playback.
 */
#include "edit_handler.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base_core/application_limits.hpp"
#include "base_core/numeric.hpp"
#include "tolvane_app_core/list_builders.hpp"
#include "tolvane_app_core/project_accessors.hpp"
#include "tolvane_engine/domain/score_edits.hpp"

namespace tolvane_app_core {
namespace {

namespace a = ui_action;
using score_core::DrumScore;
using score_core::is_valid;

}  // namespace

// The score's limit holds for edits as for imports and transcriptions, so an edited score
// always saves; a refused edit says so and changes nothing.
bool EditHandler::has_room_for(std::size_t added) {
  const std::uint64_t limit = base_core::kApplicationLimits.max_score_events;
  const std::size_t held = p.score ? p.score->events.size() : 0;
  // Reaching the limit exactly is allowed: one hit below it, a single hit fits and two are refused
  // together.
  if (held + added <= limit) return true;
  app.show_error("A score holds at most " + std::to_string(limit) + " hits, so " +
                 (added == 1 ? std::string("the hit was") : std::to_string(added) + " hits were") + " not added.");
  return false;
}

// The revision must rise first, because load_synth_score sends it along with the score. If sound
// is running, play is called again with the edited project and the answer updates the playhead.
void EditHandler::sync_after_edit() {
  doc.score_changed();
  app.load_synth_score();
  AudioPort& audio = app.audio();
  if (audio.is_playing()) {
    const auto pos = audio.play(p, doc.decoded_audio(), doc.stems(), doc.generation());
    p.playback_position_ms = pos.position_ms;
    p.playing = pos.playing;
  }
}

void EditHandler::undo_redo(bool undo) {
  if (!doc.undo_redo(undo)) return;
  // Selected ids may not exist in the restored score.
  selection().clear();
  sync_after_edit();
}

// Works on a copy; only a change is recorded, replaces the score and re-synchronises.
template <class Op>
bool EditHandler::edit(Op&& op, std::uint64_t gesture) {
  if (!p.score) return false;
  DrumScore edited = doc.copy_of_score();
  if (!op(edited)) {
    // Nothing changed, so the copy is handed back to the document and no undo step appears.
    doc.recycle(std::move(edited));
    return false;
  }
  // The old score is moved into the history, so this must come before the edited one takes its
  // place.
  doc.record_history(std::move(*p.score), gesture);
  p.score = std::move(edited);
  sync_after_edit();
  return true;
}

void EditHandler::operator()(const a::QuantizeScore&) {
  if (!p.score) return;
  const QuantizeGrid grid = grid_index(p.analysis_options);
  // The result is a separate score, so on failure the current one is untouched and only the
  // message appears.
  auto quantized =
      tolvane_engine::quantize_score_to_grid(*p.score, grid_table_index(grid), p.analysis_options.quantize_strength);
  if (!quantized) {
    app.show_error(std::move(quantized).error());
    return;
  }
  doc.record_history(std::move(*p.score));
  p.score = std::move(*quantized);
  sync_after_edit();
  app.push_toast("Groove quantized to " + std::string(grid_label(grid)), ToastLevel::Success);
}

void EditHandler::operator()(const a::AddHit& x) {
  if (!is_valid(x.piece) || !is_valid(x.articulation)) return;
  if (!p.score) {
    DrumScore blank;
    blank.title = "New Groove";
    blank.tempo_bpm = 120.0f;
    blank.time_signature = {4, 4};
    // Four bars: at 120 beats a minute a beat lasts 500 ms, a 4/4 bar 2000 ms.
    blank.duration_ms = 8000;
    blank.events.clear();
    p.score = std::move(blank);
    doc.set_name("New Groove");
    // A groove written from nothing has no source audio: a save must not ask for one.
    if (!doc.decoded_audio() && !p.source_path && !doc.has_stored_source())
      p.input_kind = tolvane_engine::InputKind::RhythmEvents;
  }
  if (!has_room_for(1)) return;
  std::string id = doc.next_hit_id("hit");
  // A copy is recorded here because the hit is added to the score in place; moving the score out
  // would leave nothing to add to.
  doc.record_history(doc.copy_of_score());
  tolvane_engine::add_manual_hit(*p.score, id, x.time_ms, x.piece, x.articulation, x.velocity, 95);
  selection() = {std::move(id)};
  sync_after_edit();
  app.audio().audition(x.piece, x.articulation, x.velocity);
}

void EditHandler::operator()(const a::DeleteHits& x) {
  if (x.ids.empty()) return;
  if (edit([&](DrumScore& s) { return tolvane_engine::remove_events(s, x.ids) > 0; }))
    for (const auto& id : x.ids) selection().erase(id);
}

void EditHandler::operator()(const a::MoveHits& x) {
  if (x.moves.empty()) return;
  edit([&](DrumScore& s) {
    // Maps each id to its index, so a move need not search the whole score. The keys are views
    // into the hits' own ids, so the hits must not be reordered until the loop is done.
    std::unordered_map<std::string_view, std::size_t> at;
    at.reserve(s.events.size());
    for (std::size_t i = 0; i < s.events.size(); ++i) at.emplace(s.events[i].id, i);
    bool changed = false;
    for (const auto& move : x.moves) {
      const auto found = at.find(move.id);
      if (found == at.end() || !is_valid(move.piece)) continue;
      auto& hit = s.events[found->second];
      // A hit dropped back where it was does not count as a change, so such a drag leaves no undo
      // step.
      if (hit.timestamp_ms == move.time_ms && hit.piece == move.piece) continue;
      hit.timestamp_ms = move.time_ms;
      hit.piece = move.piece;
      hit.confidence = 1.0f;
      changed = true;
    }
    // Runs once after the moves: doing it inside the loop could make the stored indices point at
    // other hits.
    if (changed) s.normalize();
    return changed;
  });
}

void EditHandler::operator()(const a::SetHitPiece& x) {
  if (!is_valid(x.piece)) return;
  // The sound is played only if a piece changed, and it uses the insert tool's articulation and
  // velocity, not those of the edited hits.
  if (edit([&](DrumScore& s) { return tolvane_engine::set_piece(s, x.ids, x.piece); }))
    app.audio().audition(x.piece, app.ui_state().insert_articulation, app.ui_state().insert_velocity);
}

void EditHandler::operator()(const a::SetHitArticulation& x) {
  if (!is_valid(x.articulation)) return;
  edit([&](DrumScore& s) { return tolvane_engine::set_hit_articulation(s, x.ids, x.articulation); });
}

void EditHandler::operator()(const a::SetHitVelocity& x) {
  // Passing the gesture on makes the frames of one drag a single undo step.
  edit([&](DrumScore& s) { return tolvane_engine::set_hit_velocity(s, x.ids, x.velocity); }, x.gesture);
}

void EditHandler::operator()(const a::NudgeHits& x) {
  edit([&](DrumScore& s) { return tolvane_engine::nudge_events(s, x.ids, x.delta_ms); });
}

void EditHandler::operator()(const a::ShiftHitsAcrossPieces& x) {
  edit([&](DrumScore& s) { return tolvane_engine::shift_pieces(s, x.ids, x.steps); });
}

void EditHandler::operator()(const a::ClearBar& x) {
  // Read from the project beforehand, as the edit itself sees just the score.
  const double lead = downbeat_lead_ms(p);
  if (edit([&](DrumScore& s) { return tolvane_engine::clear_measure(s, x.measure, lead) > 0; })) selection().clear();
}

void EditHandler::operator()(const a::DuplicateHits& x) {
  // Room is checked for one copy per id before anything is prepared.
  if (x.ids.empty() || !p.score || !has_room_for(x.ids.size())) return;
  const std::string prefix = doc.duplicate_prefix(x.ids);
  const std::uint64_t offset =
      tolvane_engine::duplicate_offset_ms(*p.score, grid_table_index(grid_index(p.analysis_options)));
  std::vector<std::string> copies;
  if (edit([&](DrumScore& s) {
        // The ids of the copies are kept outside the edit so that the copies can become the new
        // selection. An empty result counts as no change.
        copies = tolvane_engine::duplicate_events(s, x.ids, offset, prefix);
        return !copies.empty();
      }))
    selection() = std::set<std::string>(copies.begin(), copies.end());
}

void EditHandler::operator()(const a::CopyHits& x) {
  if (!p.score) return;
  // Hits are gathered in score order, whatever the order of the ids. If none match, the clipboard
  // ends up empty and no toast appears.
  const std::unordered_set<std::string_view> wanted(x.ids.begin(), x.ids.end());
  std::vector<score_core::DrumScoreEvent> copied;
  for (const auto& hit : p.score->events) {
    if (wanted.count(hit.id)) copied.push_back(hit);
  }
  doc.set_clipboard(std::move(copied));
  if (!doc.clipboard().empty()) app.push_toast("Copied " + std::to_string(doc.clipboard().size()) + " hit(s)", ToastLevel::Neutral);
}

void EditHandler::operator()(const a::PasteHits&) {
  const auto& clipboard = doc.clipboard();
  if (clipboard.empty() || !p.score || !has_room_for(clipboard.size())) return;
  // The paste keeps the hits' spacing and puts the first at the playhead: hits at 1000 and 1500
  // pasted at 4000 land on 4000 and 4500.
  const std::uint64_t earliest = paste_origin(clipboard, UINT64_MAX);
  const std::uint64_t anchor = p.playback_position_ms;
  doc.record_history(doc.copy_of_score());
  std::vector<std::string> pasted;
  pasted.reserve(clipboard.size());
  for (const auto& hit : clipboard) {
    score_core::DrumScoreEvent copy = hit;
    // Copies need new ids, as the originals may still be in the score. Each copy is added before
    // the next id is chosen, so the search for a free id sees it.
    copy.id = doc.next_hit_id("paste");
    copy.timestamp_ms = base_core::saturating_add<std::uint64_t>(anchor, hit.timestamp_ms - earliest);
    copy.confidence = 1.0f;
    pasted.push_back(copy.id);
    p.score->events.push_back(std::move(copy));
  }
  p.score->normalize();
  selection() = std::set<std::string>(pasted.begin(), pasted.end());
  sync_after_edit();
}

void EditHandler::operator()(const a::SetTempoAndMeter& x) {
  // The finite check comes first because a clamp lets NaN through. A tempo of 300 is then cut to
  // 260.
  if (!p.score || !std::isfinite(x.bpm)) return;
  const float tempo = std::clamp(x.bpm, 40.0f, 260.0f);
  // Without audio nothing fixes the hits' times: they keep their place in the bar instead.
  const bool rescale = !doc.decoded_audio();
  edit([&](DrumScore& s) {
    return tolvane_engine::set_tempo_and_meter(s, tempo, {x.numerator, x.denominator}, x.bar_one_ms, rescale);
  });
}

void EditHandler::operator()(const a::Undo&) { undo_redo(true); }

void EditHandler::operator()(const a::Redo&) { undo_redo(false); }

// Selecting changes no score data, so there is no undo step and no synchronisation.
void EditHandler::operator()(const a::SelectAll&) {
  if (!p.score) return;
  selection().clear();
  for (const auto& hit : p.score->events) selection().insert(hit.id);
}

}  // namespace tolvane_app_core
