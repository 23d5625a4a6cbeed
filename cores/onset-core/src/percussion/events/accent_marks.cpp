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

// A hit is read against the hits of its own piece around it (this many on each side, with no gap
// wider than this between them): a snare louder than the hats beside it is no accent, and a
// piece's level drifts over a song.
constexpr std::size_t kNeighbours = 4;
constexpr std::uint64_t kNeighbourReachMs = 3000;
// An accent needs a level to stand over: a piece struck now and then (a crash, a hat heard as
// an open one here and there) has none.
constexpr std::size_t kMinAround = 3;
// An accent stands at least this far above the level of those hits, taken as their upper
// quartile: a steady player's strokes spread by up to 15 either way, and drummers' accents are
// 20 and more over the level they play at. Loud strokes that are the pattern's own (loud and soft
// in turn, a ride's 2 and 4, hats loud on every beat) set that level themselves and stay
// unmarked.
constexpr int kAccentMargin = 20;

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

using score_core::is_hat;
using score_core::is_tom;

// Whether `louder`, struck at the onset of a hit of `piece`, fills the band the hit is read in:
// a ride or crash a hat's, a crash a ride's (a crash on one is often also heard as a ride there),
// a snare a tom's.
bool drowns(DrumKitPiece louder, DrumKitPiece piece) {
  if (is_hat(piece)) return louder == DrumKitPiece::Ride || louder == DrumKitPiece::Crash;
  if (piece == DrumKitPiece::Ride) return louder == DrumKitPiece::Crash;
  if (is_tom(piece)) return louder == DrumKitPiece::Snare;
  return false;
}

// Pieces of one onset carry its time; onsets are further apart than this.
constexpr std::uint64_t kSameOnsetMs = 10;
// How long a crash rings loud enough to be heard in a hat.
constexpr std::uint64_t kCrashRingMs = 1000;

// A hit struck with a piece that fills its band (a hat with a cymbal, a ride with a crash, a tom
// with a snare) is read with that piece in it: its level shows no accent of its own. It still
// counts in the level of its piece's hits around it, where a reading too loud can only hide an
// accent.
std::vector<bool> hits_read_with_louder(const std::vector<DrumScoreEvent>& events) {
  std::vector<std::size_t> by_time(events.size());
  for (std::size_t i = 0; i < by_time.size(); ++i) by_time[i] = i;
  std::stable_sort(by_time.begin(), by_time.end(),
                   [&](std::size_t x, std::size_t y) { return events[x].timestamp_ms < events[y].timestamp_ms; });
  std::vector<bool> drowned(events.size(), false);
  for (std::size_t a = 0; a < by_time.size(); ++a) {
    const DrumScoreEvent& e = events[by_time[a]];
    for (std::size_t b = a + 1; b < by_time.size() && events[by_time[b]].timestamp_ms <= e.timestamp_ms + kSameOnsetMs; ++b) {
      const DrumScoreEvent& other = events[by_time[b]];
      if (drowns(other.piece, e.piece)) drowned[by_time[a]] = true;
      if (drowns(e.piece, other.piece)) drowned[by_time[b]] = true;
    }
  }
  // A hat heard as open while a crash rings is most often a closed one the ring was heard with,
  // and read on the open hat's scale: a closed 80 reads 108 there, over the closed 62s heard as
  // open beside it.
  std::uint64_t last_crash = 0;
  bool crashed = false;
  for (const std::size_t i : by_time) {
    const DrumScoreEvent& e = events[i];
    if (e.piece == DrumKitPiece::Crash) {
      last_crash = e.timestamp_ms;
      crashed = true;
    } else if (e.piece == DrumKitPiece::OpenHat && crashed && e.timestamp_ms - last_crash <= kCrashRingMs) {
      drowned[i] = true;
    }
  }
  return drowned;
}

// Whether hit k of `hits` (one piece's, in time order) stands an accent's margin over the level
// of the hits around it.
bool stands_out(const std::vector<DrumScoreEvent>& events, const std::vector<std::size_t>& hits, std::size_t k,
                std::vector<std::uint8_t>& around) {
  const DrumScoreEvent& e = events[hits[k]];
  around.clear();
  // Near the ends of a take the window moves inward: its first and last hits have as many
  // neighbours as any. The piece must keep playing across it: a neighbour counts while no gap
  // wider than the reach lies between it and the hit, so the last kick of a song is read against
  // the kicks before it, not against the few within a fixed time of it.
  const std::size_t span = 2 * kNeighbours + 1;
  const std::size_t lo = std::min(base_core::saturating_sub(k, kNeighbours), base_core::saturating_sub(hits.size(), span));
  const std::size_t hi = std::min(hits.size(), lo + span);
  const auto gap = [&](std::size_t a, std::size_t b) {
    const std::uint64_t x = events[hits[a]].timestamp_ms;
    const std::uint64_t y = events[hits[b]].timestamp_ms;
    return x > y ? x - y : y - x;
  };
  const auto take = [&](std::size_t j) {
    if (events[hits[j]].articulation != DrumArticulation::Ghost) around.push_back(events[hits[j]].velocity);
  };
  for (std::size_t j = k; j > lo && gap(j - 1, j) <= kNeighbourReachMs; --j) take(j - 1);
  for (std::size_t j = k + 1; j < hi && gap(j - 1, j) <= kNeighbourReachMs; ++j) take(j);
  if (around.size() < kMinAround) return false;
  const auto level = around.begin() + static_cast<std::ptrdiff_t>(3 * around.size() / 4);
  std::nth_element(around.begin(), level, around.end());
  return static_cast<int>(e.velocity) >= static_cast<int>(*level) + kAccentMargin;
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
  const std::vector<bool> drowned = hits_read_with_louder(events);
  std::vector<std::uint8_t> around;
  for (const auto& hits : by_piece) {
    for (std::size_t k = 0; k < hits.size(); ++k) {
      DrumScoreEvent& e = events[hits[k]];
      if (e.articulation != DrumArticulation::Normal && e.articulation != DrumArticulation::Accent) continue;
      const bool accent = !drowned[hits[k]] && stands_out(events, hits, k, around);
      e.articulation = accent ? DrumArticulation::Accent : DrumArticulation::Normal;
    }
  }
}

}  // namespace onset_core
