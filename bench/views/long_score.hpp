#pragma once
// The long score both views are measured on: 500 measures of 4/4 at 120 BPM, eighth hi-hats with
// kick and snare on the quarters, 6,000 hits; playing.
#include <cstdint>
#include <string>

#include "tolvane_engine/domain/project_state.hpp"

namespace bench_views {

inline constexpr std::uint64_t kMeasures = 500;

inline tolvane_engine::ProjectState long_project() {
  tolvane_engine::ProjectState p;
  score_core::DrumScore s = score_core::DrumScore::new_empty("Long", 120.0f, kMeasures);
  for (std::uint64_t bar = 0; bar < kMeasures; ++bar) {
    const std::uint64_t t0 = bar * 2000;
    for (std::uint64_t i = 0; i < 8; ++i) {
      score_core::DrumScoreEvent hat;
      hat.id = "h" + std::to_string(bar * 8 + i);
      hat.timestamp_ms = t0 + i * 250;
      hat.piece = score_core::DrumKitPiece::ClosedHat;
      hat.velocity = static_cast<std::uint8_t>(60 + 8 * i);
      s.events.push_back(hat);
      if (i % 2 == 0) {
        score_core::DrumScoreEvent low = hat;
        low.id = (i % 4 == 0 ? "k" : "s") + std::to_string(bar * 8 + i);
        low.piece = i % 4 == 0 ? score_core::DrumKitPiece::Kick : score_core::DrumKitPiece::Snare;
        s.events.push_back(low);
      }
    }
  }
  s.normalize();
  p.score = std::move(s);
  p.playing = true;
  return p;
}

}  // namespace bench_views
