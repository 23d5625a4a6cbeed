/*
 * Applies the user's score edits and keeps undo history, selection, clipboard and playback in step
 * with them. apply_edit_action routes an action to EditHandler, where many edits go through
 * edit(): copy the score, change the copy, then record the old score and install the new one.
 * Whichever path an edit takes, the earlier score must reach record_history before sync_after_edit
 * publishes the new one. Score buffers circulate through spare_score and snapshot_reserve, so
 * repeated edits can reuse storage instead of allocating it.
 */
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base_core/application_limits.hpp"
#include "base_core/numeric.hpp"
#include "tolvane_app_core/app.hpp"
#include "tolvane_app_core/list_builders.hpp"
#include "tolvane_app_core/project_accessors.hpp"
#include "tolvane_engine/domain/score_edits.hpp"

namespace tolvane_app_core {
namespace {

namespace a = ui_action;
using score_core::DrumArticulation;
using score_core::DrumKitPiece;
using score_core::DrumScore;

// Actions carry pieces and articulations as plain numbers that are cast to enums. Handlers compare
// them with these bounds first, so 0 to 9 and 0 to 6 are accepted.
constexpr std::uint8_t kPieceCount = 10;
constexpr std::uint8_t kArticulationCount = 7;

}  // namespace

// The score's limit holds for edits as for imports and transcriptions, so an edited score
// always saves; a refused edit says so and changes nothing.
bool App::score_has_room_for(std::size_t added) {
  // A missing score counts as holding no hits. An addition that lands exactly on the limit is
  // still accepted.
  const std::uint64_t limit = base_core::kApplicationLimits.max_score_events;
  const std::size_t held = project.score ? project.score->events.size() : 0;
  if (held + added <= limit) return true;
  error_text = "A score holds at most " + std::to_string(limit) + " hits, so " +
               (added == 1 ? std::string("the hit was") : std::to_string(added) + " hits were") + " not added.";
  return false;
}

namespace {

// One overload per edit action. It is built for a single call and holds nothing but the reference
// to App, so whatever must outlive the action belongs in App.
struct EditHandler {
  App& app;

  std::set<std::string>& selection() { return app.ui_state().selection; }

  // Works on a copy; only a change is recorded, replaces the score and re-synchronises.
  template <class Op>
  bool edit(Op&& op, std::uint64_t gesture = 0) {
    // The result tells callers whether the score really changed; they touch the selection or play
    // a sound only on true.
    if (!app.project.score) return false;
    DrumScore edited = app.copy_of_score();
    if (!op(edited)) {
      // The unused copy goes back to spare_score so that the next copy_of_score can take over its
      // event storage.
      app.spare_score = std::move(edited);
      return false;
    }
    // The score is moved out here and is unusable until the next line replaces it, so nothing that
    // reads project.score may come between the two.
    app.record_history(std::move(*app.project.score), gesture);
    app.project.score = std::move(edited);
    app.sync_after_edit();
    return true;
  }

  void operator()(const a::QuantizeScore&) {
    if (!app.project.score) return;
    const std::size_t grid = grid_index(app.project.analysis_options);
    // The engine returns a new score rather than changing this one, so no copy is needed and a
    // failure leaves both score and history as they were.
    auto quantized = tolvane_engine::quantize_score_to_grid(*app.project.score, grid,
                                                            app.project.analysis_options.quantize_strength);
    if (!quantized) {
      app.error_text = std::move(quantized).error();
      return;
    }
    app.record_history(std::move(*app.project.score));
    app.project.score = std::move(*quantized);
    app.sync_after_edit();
    app.push_toast("Groove quantized to " + std::string(grid_label(grid)), 2);
  }

  void operator()(const a::AddHit& x) {
    if (x.piece >= kPieceCount || x.articulation >= kArticulationCount) return;
    // Adding a hit with no score open starts a blank one. At 120 bpm in 4/4 a bar lasts 2000 ms,
    // so 8000 ms gives four bars.
    if (!app.project.score) {
      DrumScore blank;
      blank.title = "New Groove";
      blank.tempo_bpm = 120.0f;
      blank.time_signature = {4, 4};
      blank.duration_ms = 8000;
      blank.events.clear();
      app.project.score = std::move(blank);
      app.document_name = "New Groove";
      // A groove written from nothing has no source audio: a save must not ask for one.
      if (!app.decoded_audio && !app.project.source_path && !app.stored_source)
        app.project.input_kind = tolvane_engine::InputKind::RhythmEvents;
    }
    if (!app.score_has_room_for(1)) return;
    std::string id = app.next_hit_id("hit");
    // The hit is added to the live score in place, so history must receive a copy, taken before
    // the change.
    app.record_history(app.copy_of_score());
    tolvane_engine::add_manual_hit(*app.project.score, id, x.time_ms, static_cast<DrumKitPiece>(x.piece),
                                   static_cast<DrumArticulation>(x.articulation), x.velocity, 95);
    selection() = {std::move(id)};
    app.sync_after_edit();
    app.audio->audition(x.articulation, x.piece, x.velocity);
  }

  void operator()(const a::DeleteHits& x) {
    if (x.ids.empty()) return;
    // Ids leave the selection only if something was removed; an edit that matched no hit keeps the
    // selection as it is.
    if (edit([&](DrumScore& s) { return tolvane_engine::remove_events(s, x.ids) > 0; }))
      for (const auto& id : x.ids) selection().erase(id);
  }

  void operator()(const a::MoveHits& x) {
    if (x.moves.empty()) return;
    edit([&](DrumScore& s) {
      // Maps each id to its index so that a long move list does not scan the score for every move.
      // If an id occurs twice, emplace keeps the first.
      std::unordered_map<std::string_view, std::size_t> at;
      at.reserve(s.events.size());
      for (std::size_t i = 0; i < s.events.size(); ++i) at.emplace(s.events[i].id, i);
      bool changed = false;
      for (const auto& move : x.moves) {
        const auto found = at.find(move.id);
        // An unknown id or an invalid piece skips that one move; the remaining moves still apply.
        if (found == at.end() || move.piece >= kPieceCount) continue;
        auto& hit = s.events[found->second];
        const auto piece = static_cast<DrumKitPiece>(move.piece);
        // A hit already in place does not count as a change, so a drag that ends where it began
        // adds no undo step.
        if (hit.timestamp_ms == move.time_ms && hit.piece == piece) continue;
        hit.timestamp_ms = move.time_ms;
        hit.piece = piece;
        hit.confidence = 1.0f;
        changed = true;
      }
      // Normalizing has to wait until the loop is over: the map holds indices into s.events and
      // views of its ids, which moving events would invalidate.
      if (changed) s.normalize();
      return changed;
    });
  }

  void operator()(const a::SetHitPiece& x) {
    if (x.piece >= kPieceCount) return;
    // The sound confirms a real change only. It uses the articulation and velocity set for
    // inserting, not those of the changed hits.
    if (edit([&](DrumScore& s) { return tolvane_engine::set_piece(s, x.ids, static_cast<DrumKitPiece>(x.piece)); }))
      app.audio->audition(app.ui_state().insert_articulation, x.piece, app.ui_state().insert_velocity);
  }

  void operator()(const a::SetHitArticulation& x) {
    if (x.articulation >= kArticulationCount) return;
    edit([&](DrumScore& s) {
      return tolvane_engine::set_hit_articulation(s, x.ids, static_cast<DrumArticulation>(x.articulation));
    });
  }

  void operator()(const a::SetHitVelocity& x) {
    // The gesture number lets record_history fold all the velocity changes of one drag into a
    // single undo step.
    edit([&](DrumScore& s) { return tolvane_engine::set_hit_velocity(s, x.ids, x.velocity); }, x.gesture);
  }

  void operator()(const a::NudgeHits& x) {
    edit([&](DrumScore& s) { return tolvane_engine::nudge_events(s, x.ids, x.delta_ms); });
  }

  void operator()(const a::ShiftHitsAcrossPieces& x) {
    edit([&](DrumScore& s) { return tolvane_engine::shift_pieces(s, x.ids, x.steps); });
  }

  void operator()(const a::ClearBar& x) {
    if (edit([&](DrumScore& s) { return tolvane_engine::clear_measure(s, x.measure) > 0; })) selection().clear();
  }

  void operator()(const a::DuplicateHits& x) {
    // Room is checked for every requested id before anything is copied, so a duplication that
    // might not fit is refused as a whole.
    if (x.ids.empty() || !app.project.score || !app.score_has_room_for(x.ids.size())) return;
    const std::string prefix = tolvane_engine::fresh_duplicate_prefix(*app.project.score, x.ids, app.hit_counter);
    const std::uint64_t offset =
        tolvane_engine::duplicate_offset_ms(*app.project.score, grid_index(app.project.analysis_options));
    std::vector<std::string> copies;
    // The copied ids are kept outside the lambda because the selection may switch to them only
    // after edit() has installed the new score.
    if (edit([&](DrumScore& s) {
          copies = tolvane_engine::duplicate_events(s, x.ids, offset, prefix);
          return !copies.empty();
        }))
      selection() = std::set<std::string>(copies.begin(), copies.end());
  }

  void operator()(const a::CopyHits& x) {
    if (!app.project.score) return;
    // These are views into the action's own strings, which outlive this call. Walking the score
    // rather than the ids puts the clipboard in score order.
    const std::unordered_set<std::string_view> wanted(x.ids.begin(), x.ids.end());
    app.clipboard.clear();
    for (const auto& hit : app.project.score->events) {
      if (wanted.count(hit.id)) app.clipboard.push_back(hit);
    }
    if (!app.clipboard.empty()) app.push_toast("Copied " + std::to_string(app.clipboard.size()) + " hit(s)", 0);
  }

  void operator()(const a::PasteHits&) {
    if (!app.clipboard.empty()) app.paste_hits();
  }

  void operator()(const a::SetTempoAndMeter& x) {
    // A NaN would pass through std::clamp unchanged and end up in every timestamp, so it is
    // refused first.
    if (!app.project.score || !std::isfinite(x.bpm)) return;
    const float tempo = std::clamp(x.bpm, 40.0f, 260.0f);
    // With decoded audio the hits must stay aligned to the recording, so only the tempo and meter
    // change and the times stay put.
    const bool rescale = !app.decoded_audio;
    edit([&](DrumScore& s) {
      if (rescale) {
        // Hits keep their place in the bar: the old tempo as the score model reads it.
        const double factor = static_cast<double>(std::clamp(s.tempo_bpm, 20.0f, 320.0f)) / tempo;
        for (auto& hit : s.events)
          hit.timestamp_ms = base_core::round_saturating<std::uint64_t>(static_cast<double>(hit.timestamp_ms) * factor);
        s.duration_ms = std::max<std::uint64_t>(
            base_core::round_saturating<std::uint64_t>(static_cast<double>(s.duration_ms) * factor), 1000);
      }
      s.tempo_bpm = tempo;
      s.time_signature = {x.numerator, x.denominator};
      s.normalize();
      return true;
    });
  }

  void operator()(const a::Undo&) { app.undo_redo(true); }
  void operator()(const a::Redo&) { app.undo_redo(false); }
  void operator()(const a::SelectAll&) {
    if (!app.project.score) return;
    selection().clear();
    for (const auto& hit : app.project.score->events) selection().insert(hit.id);
  }
};

// Both ends are included, which spans 17 tags, as many as EditHandler has overloads. An action in
// this range without a matching overload does not compile.
template <class T>
concept EditAction = T::kTag >= 39 && T::kTag <= 55;

}  // namespace

// True means that the action belongs to this group, not that the score changed; a refused edit
// also returns true.
bool App::apply_edit_action(const UiAction& action) {
  return std::visit(
      [this](const auto& x) {
        if constexpr (EditAction<std::decay_t<decltype(x)>>) {
          EditHandler{*this}(x);
          return true;
        } else {
          return false;
        }
      },
      action);
}

void App::record_history(DrumScore before, std::uint64_t gesture) {
  // A gesture records every frame (a velocity drag): only its first edit keeps a snapshot,
  // so one drag is one undo step and cannot flush the history.
  if (gesture != 0 && gesture == open_gesture && history.can_undo()) {
    spare_score = std::move(before);
    return;
  }
  if (auto dropped = history.record(std::move(before))) spare_score = std::move(*dropped);
  open_gesture = gesture;
}

DrumScore App::copy_of_score() {
  // Needs a score to be present. Taking the spare empties it, so its storage cannot be handed out
  // twice.
  DrumScore copy = std::exchange(spare_score, {});
  const std::size_t events = project.score->events.size();
  if (copy.events.capacity() < events) copy.events = snapshot_reserve.take(events);
  copy = *project.score;  // assignment keeps the storage's capacity
  return copy;
}

// App::logic runs this every frame, so storage for the next snapshot is prepared ahead of the edit
// that needs it.
void App::keep_snapshot_storage_ready() {
  // Once the history holds its limit, every edit reuses the snapshot it drops; the edit that
  // reaches the limit has none yet.
  const bool reuses_dropped = history.undo_depth() >= tolvane_engine::EditHistory::kMaxUndo &&
                              project.score && spare_score.events.capacity() >= project.score->events.size();
  if (project.score && !reuses_dropped) {
    snapshot_reserve.prepare(project.score->events.size());
  } else {
    snapshot_reserve.release();
  }
}

void App::clear_history() {
  history.clear();
  open_gesture = 0;
}

void App::sync_after_edit() {
  // The revision restarts at 1 after the largest value, so this step never produces 0.
  score_revision = score_revision == UINT64_MAX ? 1 : score_revision + 1;
  project.score_revision = score_revision;
  dirty = true;
  load_synth_score();
  // Playback that is running is started again with the edited score, and the position and state it
  // reports replace those in project.
  if (audio->is_playing()) {
    const auto pos = audio->play(project, decoded_audio, stems, document_generation);
    project.playback_position_ms = pos.position_ms;
    project.playing = pos.playing;
  }
}

void App::undo_redo(bool undo) {
  // This check also guarantees that the restored score dereferenced below exists.
  if (!project.score || !(undo ? history.can_undo() : history.can_redo())) return;
  // The current score moves to the other stack: no whole-score copy.
  auto restored = undo ? history.undo(std::move(*project.score)) : history.redo(std::move(*project.score));
  open_gesture = 0;
  project.score = std::move(*restored);
  // Selected ids may not exist in the restored score.
  ui_state().selection.clear();
  sync_after_edit();
}

void App::paste_hits() {
  if (!project.score || !score_has_room_for(clipboard.size())) return;
  // Pasting keeps the spacing between hits. With an origin of 1000 ms and the playhead at 4000 ms,
  // a hit copied at 1500 ms lands at 4500 ms.
  const std::uint64_t earliest = paste_origin(clipboard, UINT64_MAX);
  const std::uint64_t anchor = project.playback_position_ms;
  record_history(copy_of_score());
  std::vector<std::string> pasted;
  pasted.reserve(clipboard.size());
  for (const auto& hit : clipboard) {
    score_core::DrumScoreEvent copy = hit;
    copy.id = next_hit_id("paste");
    copy.timestamp_ms = base_core::saturating_add<std::uint64_t>(anchor, hit.timestamp_ms - earliest);
    copy.confidence = 1.0f;
    // The id is noted before the hit is moved into the score, because copy no longer holds it
    // afterwards.
    pasted.push_back(copy.id);
    project.score->events.push_back(std::move(copy));
  }
  project.score->normalize();
  ui_state().selection = std::set<std::string>(pasted.begin(), pasted.end());
  sync_after_edit();
}

}  // namespace tolvane_app_core
