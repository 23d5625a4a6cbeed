#pragma once
// Where each kit piece sits on the percussion staff.
#include <array>
#include <cstdint>

#include "score_core/drum_kinds.hpp"

namespace tolvane_engine {

struct StaffPiece {
  std::uint8_t voice;     // 1: the feet, stems down; 0: the hands, stems up
  std::uint8_t head;      // 0 ordinary, 1 cymbal style
  std::int8_t position;   // half spaces above the bottom line
};

inline const StaffPiece& staff_piece(score_core::DrumKitPiece piece) {
  static constexpr std::array<StaffPiece, 10> kTable = {{
      {1, 0, 1},   // kick: first space
      {0, 0, 5},   // snare: third space
      {0, 1, 9},   // closed hi-hat: space above the staff
      {0, 1, 9},   // open hi-hat
      {1, 1, -1},  // pedal hi-hat: space below the staff
      {0, 1, 8},   // ride: top line
      {0, 1, 10},  // crash: first ledger line above
      {0, 0, 3},   // low tom: second space
      {0, 0, 6},   // mid tom: fourth line
      {0, 0, 7},   // high tom: fourth space
  }};
  return kTable[static_cast<std::size_t>(piece)];
}

}  // namespace tolvane_engine
