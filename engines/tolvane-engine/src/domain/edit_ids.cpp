/*
 * Picks ids for new and duplicated hits that do not clash with those in the score, and works out
 * how far a duplicate is shifted in time. Both id functions advance a counter owned by the caller
 * until a candidate is free, so passing the same counter again continues the numbering.
 */
#include <algorithm>
#include <cstdint>
#include <cmath>
#include <string>
#include <unordered_set>

#include "base_core/numeric.hpp"
#include "selection_set.hpp"
#include "tolvane_engine/domain/score_edits.hpp"

namespace tolvane_engine {
namespace {

// The views point into the score's own id strings, so the set must not outlive the score or a
// change to its events.
std::unordered_set<std::string_view> ids_of(const DrumScore& score) {
  std::unordered_set<std::string_view> ids;
  for (const auto& e : score.events) ids.insert(e.id);
  return ids;
}

}  // namespace

std::string fresh_hit_id(const DrumScore& score, std::uint64_t& counter) {
  const auto taken = ids_of(score);
  for (;;) {
    counter = base_core::saturating_add<std::uint64_t>(counter, 1);
    std::string id = "hit-" + std::to_string(counter);
    // With hit-1 taken and the counter at 0, this returns hit-2. A saturated counter cannot
    // advance, so its id is returned regardless to end the loop.
    if (!taken.count(id) || counter == UINT64_MAX) return id;
  }
}

std::string fresh_duplicate_prefix(const DrumScore& score, Selection selection, std::uint64_t& counter) {
  const auto taken = ids_of(score);
  const SelectionSet selected(selection);
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < score.events.size(); ++i) {
    if (selected.contains(score.events[i].id)) positions.push_back(i);
  }
  // A counter restarted with the program can meet copies it made before (dup-1-3 from a saved
  // project), so every id the duplicate would make is checked, not just the prefix.
  for (;;) {
    counter = base_core::saturating_add<std::uint64_t>(counter, 1);
    std::string prefix = "dup-" + std::to_string(counter);
    bool clash = taken.count(prefix) != 0;
    for (std::size_t i = 0; !clash && i < positions.size(); ++i) {
      clash = taken.count(prefix + "-" + std::to_string(positions[i])) != 0;
    }
    if (!clash || counter == UINT64_MAX) return prefix;
  }
}

std::uint64_t duplicate_offset_ms(const DrumScore& score, std::size_t grid_index) {
  const std::uint8_t subdivisions =
      kQuantizationGrids[grid_index < kQuantizationGrids.size() ? grid_index : 3].subdivisions;
  const double step = std::round(score.beat_ms() / static_cast<double>(subdivisions));
  // A 500 ms beat in 4 parts gives 125 ms; a 200 ms beat in 8 gives 25, raised to 40.
  return std::max<std::uint64_t>(base_core::saturating_cast<std::uint64_t>(step), 40);
}

}  // namespace tolvane_engine
