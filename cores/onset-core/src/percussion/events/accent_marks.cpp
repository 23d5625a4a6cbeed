#include <algorithm>
#include <array>
#include <vector>

#include "base_core/numeric.hpp"
#include "onset_core/hit_velocity.hpp"

namespace onset_core {

using score_core::DrumArticulation;
using score_core::DrumKitPiece;
using score_core::DrumScoreEvent;

namespace {

// A hit is read against the hits of its own piece around it (this many on each side): a snare
// louder than the hats beside it is no accent, and a piece's level drifts over a song.
constexpr std::size_t kNeighbours = 4;
// An accent stands at least this far above the median of those hits (itself among them). A
// steady player's strokes spread by up to 15 either way, so two played alike can lie 30 apart;
// drummers' accents are 20 and more over the level they play at. Loud and soft strokes in turn
// set their own median and stay unmarked.
constexpr int kAccentMargin = 20;
// And it is an exception: when more than a quarter of the hits around play that loud (within
// this much), the loud strokes are the pattern's own (a ride's 2 and 4, hats loud on every beat),
// not accents.
constexpr int kAsLoud = 10;
// A ghost is a soft stroke of a piece that is playing: a snare read this soft, with louder
// strokes of the snare around it. Without them it is the snare played softly (a jazz comp), or
// another piece heard in the snare's band, and stays a plain hit.
constexpr int kGhostCeiling = 48;
constexpr int kLouderBy = 30;
constexpr std::size_t kMinLouder = 2;

std::array<std::vector<std::size_t>, 10> hits_by_piece(const std::vector<DrumScoreEvent>& events) {
  std::array<std::vector<std::size_t>, 10> by_piece;
  for (std::size_t i = 0; i < events.size(); ++i) by_piece[static_cast<std::size_t>(events[i].piece)].push_back(i);
  return by_piece;
}

void mark_ghosts(std::vector<DrumScoreEvent>& events, const std::vector<std::size_t>& snares) {
  for (std::size_t k = 0; k < snares.size(); ++k) {
    DrumScoreEvent& e = events[snares[k]];
    if (e.articulation != DrumArticulation::Normal && e.articulation != DrumArticulation::Ghost &&
        e.articulation != DrumArticulation::Accent) {
      continue;
    }
    std::size_t louder = 0;
    for (std::size_t j = base_core::saturating_sub(k, kNeighbours); j < std::min(snares.size(), k + kNeighbours + 1); ++j) {
      louder += j != k && static_cast<int>(events[snares[j]].velocity) >= static_cast<int>(e.velocity) + kLouderBy;
    }
    const bool ghost = e.velocity <= kGhostCeiling && louder >= kMinLouder;
    if (ghost) e.articulation = DrumArticulation::Ghost;
    else if (e.articulation == DrumArticulation::Ghost) e.articulation = DrumArticulation::Normal;
  }
}

}  // namespace

void mark_accents(std::vector<DrumScoreEvent>& events) {
  const auto by_piece = hits_by_piece(events);
  mark_ghosts(events, by_piece[static_cast<std::size_t>(DrumKitPiece::Snare)]);
  std::vector<std::uint8_t> around;
  for (const auto& hits : by_piece) {
    for (std::size_t k = 0; k < hits.size(); ++k) {
      DrumScoreEvent& e = events[hits[k]];
      if (e.articulation != DrumArticulation::Normal && e.articulation != DrumArticulation::Accent) continue;
      around.clear();
      for (std::size_t j = base_core::saturating_sub(k, kNeighbours); j < std::min(hits.size(), k + kNeighbours + 1); ++j) {
        const DrumScoreEvent& other = events[hits[j]];
        if (other.articulation != DrumArticulation::Ghost) around.push_back(other.velocity);
      }
      const auto as_loud = std::count_if(around.begin(), around.end(), [&](std::uint8_t v) {
        return static_cast<int>(v) >= static_cast<int>(e.velocity) - kAsLoud;
      });
      const auto middle = around.begin() + static_cast<std::ptrdiff_t>(around.size() / 2);
      std::nth_element(around.begin(), middle, around.end());
      const bool accent = around.size() > 1 && static_cast<int>(e.velocity) >= static_cast<int>(*middle) + kAccentMargin &&
                          4 * static_cast<std::size_t>(as_loud) <= around.size();
      e.articulation = accent ? DrumArticulation::Accent : DrumArticulation::Normal;
    }
  }
}

}  // namespace onset_core
