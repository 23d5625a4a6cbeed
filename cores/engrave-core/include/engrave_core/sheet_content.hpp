#pragma once
// The spelled content of one sheet measure, as the score view spells it: note heads, stems, beams,
// flags, rests and articulation signs placed in the measure's frame. PDF points; y is the height
// above the staff's bottom line (staff space 8, top line at 32).
#include <cstdint>
#include <functional>
#include <vector>

namespace engrave_core {

struct SheetNote {
  float x = 0.0f;
  float y = 0.0f;
  std::uint8_t head = 0;  // 0 oval, 1 cross, 2 diamond
  bool filled = true;     // quarter note or shorter
  bool ghost = false;     // in parentheses
  bool rimshot = false;   // a slash through the head
  bool side_stick = false;  // a circle around the head
};

struct SheetStem {
  float x = 0.0f;
  float base_y = 0.0f;  // where it leaves the chord
  float end_y = 0.0f;   // its free end, on the beam when beamed
  bool down = false;
};

struct SheetBeam {
  float x1 = 0.0f;
  float y1 = 0.0f;
  float x2 = 0.0f;
  float y2 = 0.0f;
  std::uint8_t level = 1;  // 1 eighth, 2 sixteenth, 3 thirty-second
  bool down = false;
};

struct SheetFlag {
  float x = 0.0f;  // the stem's x
  float y = 0.0f;  // the stem's free end
  std::uint8_t count = 1;
  bool down = false;
};

struct SheetRest {
  float x = 0.0f;  // centre
  float y = 0.0f;
  std::uint8_t value = 0;  // 0 whole, 1 half, 2 quarter, 3 eighth, 4 sixteenth, 5 thirty-second
  bool whole_measure = false;
};

struct SheetSign {
  std::uint8_t kind = 0;  // 0 accent, 2 open hi-hat, 6 choke
  float x = 0.0f;
  float y = 0.0f;  // centre
};

struct SheetMeasure {
  std::vector<SheetNote> notes;
  std::vector<SheetStem> stems;
  std::vector<SheetBeam> beams;
  std::vector<SheetFlag> flags;
  std::vector<SheetRest> rests;
  std::vector<SheetSign> signs;
};

// Where a measure's notes go on the page, handed to the speller.
struct SheetMeasureFrame {
  std::uint64_t index = 0;
  float content_left = 0.0f;   // x of the measure's first slot
  float content_right = 0.0f;  // end of the note area
};

// Spells one measure of the normalized score into its frame.
using SheetSpeller = std::function<SheetMeasure(const SheetMeasureFrame&)>;

}  // namespace engrave_core
