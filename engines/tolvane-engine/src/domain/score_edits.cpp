/*
 * Applies edits to a DrumScore in place, except quantizing, which leaves its input alone and
 * returns a new score. Edits on a selection build a SelectionSet once, then walk the events and
 * test each id against it. Edits that add, remove, move or re-piece hits finish with normalize(),
 * so positions in score.events may not be relied on across a call. Velocity and articulation edits
 * skip that step. Results tell the caller what happened: a count removed, the new ids, or whether
 * anything changed.
 */
#include "tolvane_engine/domain/score_edits.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base_core/numeric.hpp"
#include "selection_set.hpp"

namespace tolvane_engine {
namespace {

// A piece missing from kStaffLaneOrder gives the table's size, one past the last lane, so the
// result must be clamped before it is used as an index.
std::size_t lane_of(DrumKitPiece piece) {
  const auto it = std::find(kStaffLaneOrder.begin(), kStaffLaneOrder.end(), piece);
  return static_cast<std::size_t>(it - kStaffLaneOrder.begin());
}

// 0 becomes 1 and 200 becomes 127.
std::uint8_t limit_velocity(std::uint8_t velocity) { return std::clamp<std::uint8_t>(velocity, 1, 127); }

}  // namespace

// The count is the size difference taken after normalize(), so it would include any event dropped
// there too.
std::uint64_t remove_events(DrumScore& score, Selection selection) {
  const SelectionSet selected(selection);
  const std::size_t before = score.events.size();
  std::erase_if(score.events, [&](const auto& e) { return selected.contains(e.id); });
  score.normalize();
  return before - score.events.size();
}

// The index counts from the score's first bar, not from bar zero: with first_bar() at 1, index 2
// clears bar 3. A hit belongs to the bar its timestamp falls in, however long it lasts.
std::uint64_t clear_measure(DrumScore& score, std::uint64_t index, double lead_ms) {
  const std::size_t before = score.events.size();
  const std::int64_t first = score.first_bar(lead_ms);
  if (index < static_cast<std::uint64_t>(INT64_MAX - first)) {
    const std::int64_t bar = first + static_cast<std::int64_t>(index);
    std::erase_if(score.events,
                  [&](const auto& e) { return score.bar_at(static_cast<double>(e.timestamp_ms), lead_ms) == bar; });
  }
  score.normalize();
  return before - score.events.size();
}

// Copies are gathered apart and appended after the loop; inserting inside it could reallocate
// score.events and leave the reference to the original dangling.
std::vector<std::string> duplicate_events(DrumScore& score, Selection selection, std::uint64_t offset_ms,
                                          std::string_view prefix) {
  const SelectionSet selected(selection);
  std::vector<score_core::DrumScoreEvent> copies;
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < score.events.size(); ++i) {
    const auto& original = score.events[i];
    if (!selected.contains(original.id)) continue;
    auto copy = original;
    // The number is the original's position before the insertion: prefix "dup" with events 0 and 3
    // selected gives "dup-0" and "dup-3". The same prefix can give the same ids again on a later
    // call, so callers need a fresh one.
    copy.id = std::string(prefix) + "-" + std::to_string(i);
    copy.timestamp_ms = base_core::saturating_add(original.timestamp_ms, offset_ms);
    // A copy counts as entered by hand with full confidence, whatever its original carried.
    copy.confidence = 1.0f;
    copy.source = score_core::DrumEventSource::Manual;
    ids.push_back(copy.id);
    copies.push_back(std::move(copy));
  }
  if (copies.empty()) return ids;
  score.events.insert(score.events.end(), std::make_move_iterator(copies.begin()),
                      std::make_move_iterator(copies.end()));
  score.normalize();
  return ids;
}

bool set_piece(DrumScore& score, Selection selection, DrumKitPiece piece) {
  const SelectionSet selected(selection);
  bool changed = false;
  for (auto& e : score.events) {
    if (selected.contains(e.id) && e.piece != piece) {
      e.piece = piece;
      changed = true;
    }
  }
  if (changed) score.normalize();
  return changed;
}

bool nudge_events(DrumScore& score, Selection selection, std::int64_t delta_ms) {
  const SelectionSet selected(selection);
  if (selected.empty() || delta_ms == 0) return false;
  bool changed = false;
  for (auto& e : score.events) {
    if (!selected.contains(e.id)) continue;
    std::uint64_t moved = 0;
    if (delta_ms > 0) {
      moved = base_core::saturating_add(e.timestamp_ms, static_cast<std::uint64_t>(delta_ms));
    } else {
      // The magnitude of INT64_MIN does not fit a signed value; take it unsigned.
      const std::uint64_t back = static_cast<std::uint64_t>(-(delta_ms + 1)) + 1;
      // Stops at zero instead of wrapping: with a delta of -50, hits at 10 and 30 both land on 0
      // and lose their spacing. A hit already at 0 does not count as changed.
      moved = e.timestamp_ms > back ? e.timestamp_ms - back : 0;
    }
    if (moved != e.timestamp_ms) {
      e.timestamp_ms = moved;
      changed = true;
    }
  }
  if (changed) score.normalize();
  return changed;
}

bool shift_pieces(DrumScore& score, Selection selection, std::int32_t steps) {
  const SelectionSet selected(selection);
  if (selected.empty() || steps == 0) return false;
  bool changed = false;
  for (auto& e : score.events) {
    if (!selected.contains(e.id)) continue;
    // Positive steps go toward the start of kStaffLaneOrder: lane 4 with 2 steps becomes lane 2.
    // The 64-bit subtraction cannot overflow for any 32-bit step count, and the clamp below holds
    // hits at the end lanes.
    const std::int64_t lane = static_cast<std::int64_t>(lane_of(e.piece)) - steps;
    const auto target = kStaffLaneOrder[static_cast<std::size_t>(std::clamp<std::int64_t>(lane, 0, 9))];
    if (target != e.piece) {
      e.piece = target;
      changed = true;
    }
  }
  if (changed) score.normalize();
  return changed;
}

bool set_hit_velocity(DrumScore& score, Selection selection, std::uint8_t velocity) {
  const SelectionSet selected(selection);
  const std::uint8_t limited = limit_velocity(velocity);
  bool changed = false;
  for (auto& e : score.events) {
    // Compared with the limited value, so asking for 0 on a hit already at 1 reports no change.
    if (selected.contains(e.id) && e.velocity != limited) {
      e.velocity = limited;
      changed = true;
    }
  }
  return changed;
}

bool set_hit_articulation(DrumScore& score, Selection selection, DrumArticulation articulation) {
  const SelectionSet selected(selection);
  bool changed = false;
  for (auto& e : score.events) {
    // A hit that already has the articulation is skipped whole, so applying Accent again does not
    // restore a velocity lowered since.
    if (!selected.contains(e.id) || e.articulation == articulation) continue;
    e.articulation = articulation;
    // Accent and Ghost pull the velocity along only when it lies outside their range: for Accent
    // 107 becomes 118 but 108 stays, for Ghost 59 becomes 44 but 58 stays. Other articulations
    // leave it alone.
    if (articulation == DrumArticulation::Accent && e.velocity <= 107) e.velocity = 118;
    if (articulation == DrumArticulation::Ghost && e.velocity > 58) e.velocity = 44;
    changed = true;
  }
  return changed;
}

bool set_tempo_and_meter(DrumScore& score, float tempo_bpm, score_core::TimeSignature meter,
                         std::optional<std::uint64_t> bar_one_ms, bool keep_place_in_bar) {
  // The whole score is kept for the comparison at the end, so a difference made by normalize()
  // alone also returns true.
  const DrumScore before = score;
  // Set before the scaling, so a given bar_one_ms is read in the old tempo's time and stretched
  // with the hits.
  if (bar_one_ms) score.bar_one_ms = *bar_one_ms;
  if (keep_place_in_bar) {
    // The old tempo as the score model reads it.
    const double factor = static_cast<double>(std::clamp(score.tempo_bpm, 20.0f, 320.0f)) / tempo_bpm;
    // Going from 120 to 60 bpm gives a factor of 2, so a hit at 1000 ms moves to 2000 ms and keeps
    // its beat.
    const auto scaled = [&](std::uint64_t ms) {
      return base_core::round_saturating<std::uint64_t>(static_cast<double>(ms) * factor);
    };
    for (auto& hit : score.events) hit.timestamp_ms = scaled(hit.timestamp_ms);
    score.bar_one_ms = scaled(score.bar_one_ms);
    score.duration_ms = std::max<std::uint64_t>(scaled(score.duration_ms), 1000);
  }
  score.tempo_bpm = tempo_bpm;
  score.time_signature = meter;
  score.normalize();
  return score != before;
}

base_core::expected<DrumScore, std::string> quantize_score_to_grid(const DrumScore& score, std::size_t grid_index,
                                                                    float strength) {
  // Past the table: 0 subdivisions, which quantized() refuses with its own text.
  const std::uint8_t subdivisions = grid_index < kQuantizationGrids.size() ? kQuantizationGrids[grid_index].subdivisions : 0;
  auto result = score.quantized(subdivisions, strength);
  if (!result) return base_core::unexpected(score_core::to_string(result.error()));
  // Moves the score out of the result instead of copying its events.
  return std::move(result).value();
}

std::string add_manual_hit(DrumScore& score, std::string id, std::uint64_t timestamp_ms, DrumKitPiece piece,
                           DrumArticulation articulation, std::uint8_t velocity, std::uint64_t duration_ms) {
  score_core::DrumScoreEvent hit;
  // Copied, not moved, because id is also the return value once the hit has gone into the score.
  hit.id = id;
  hit.timestamp_ms = timestamp_ms;
  hit.duration_ms = std::max<std::uint64_t>(duration_ms, 40);
  hit.piece = piece;
  hit.articulation = articulation;
  hit.velocity = limit_velocity(velocity);
  hit.confidence = 1.0f;
  hit.source = score_core::DrumEventSource::Manual;
  score.events.push_back(std::move(hit));
  score.normalize();
  return id;
}

}  // namespace tolvane_engine
