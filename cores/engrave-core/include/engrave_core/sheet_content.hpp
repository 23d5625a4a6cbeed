#pragma once
// The spelled content of one sheet measure, as the score view spells it: note heads, stems, beams,
// flags, rests, articulation signs and tuplets placed in the measure's frame, and where the
// measures stand on the sheet's systems. PDF points; y is the height above the staff's bottom
// line (staff space 8, top line at 32).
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
  std::uint8_t dots = 0;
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
  std::uint8_t dots = 0;
};

struct SheetSign {
  std::uint8_t kind = 0;  // 0 accent, 2 open hi-hat, 6 choke
  float x = 0.0f;
  float y = 0.0f;  // centre
};

// A tuplet's number centred at (x1 + x2) / 2, y, on a bracket from x1 to x2 when it has one.
struct SheetTuplet {
  float x1 = 0.0f;
  float x2 = 0.0f;
  float y = 0.0f;
  std::uint8_t number = 3;
  bool bracket = true;
  bool below = false;  // the hooks point up
};

// A music-font glyph by its SMuFL code, its origin at x, y on an em of `em` points; and a
// straight stroke. The swing mark is drawn from them.
struct SheetGlyph {
  char32_t code = 0;
  float x = 0.0f;
  float y = 0.0f;
  float em = 0.0f;
};

struct SheetStroke {
  float x1 = 0.0f;
  float y1 = 0.0f;
  float x2 = 0.0f;
  float y2 = 0.0f;
  float width = 1.0f;
};

struct SheetMeasure {
  std::vector<SheetNote> notes;
  std::vector<SheetStem> stems;
  std::vector<SheetBeam> beams;
  std::vector<SheetFlag> flags;
  std::vector<SheetRest> rests;
  std::vector<SheetSign> signs;
  std::vector<SheetTuplet> tuplets;
  std::vector<SheetGlyph> glyphs;
  std::vector<SheetStroke> strokes;
};

// Where a measure's notes go on the page, handed to the speller.
struct SheetMeasureFrame {
  std::uint64_t index = 0;
  float content_left = 0.0f;   // x of the measure's first slot
  float content_right = 0.0f;  // end of the note area
};

// Spells one measure of the normalized score into its frame.
using SheetSpeller = std::function<SheetMeasure(const SheetMeasureFrame&)>;

// The systems are drawn in their own units, kSheetScale page points each: a staff space of 8 is
// 4 points on the page (a staff 5.6 mm high, as drum charts are engraved), so that four bars of
// sixteenths fit a line. In those units a system's staff runs from x = 42 to 1076 and its
// measures from 88 (after the clef) to 1076, and a page holds ten systems; a measure's note area
// lies 1.45 staff spaces in from its opening bar line and 1.15 from its closing one.
inline constexpr float kSheetScale = 0.5f;
inline constexpr float kSheetStaffLeft = 42.0f;
inline constexpr float kSheetSystemLeft = 88.0f;
inline constexpr float kSheetSystemWidth = 988.0f;
inline constexpr float kSheetStaffSpace = 8.0f;
inline constexpr float kSheetContentInset = 1.45f * kSheetStaffSpace;
inline constexpr float kSheetContentEndInset = 1.15f * kSheetStaffSpace;
inline constexpr std::uint64_t kSheetSystemsPerPage = 10;

// Where one measure stands on its system, from the system's opening bar line.
struct SheetPlacement {
  std::uint64_t index = 0;   // the measure the speller spells
  std::uint64_t number = 0;  // printed over it, unless 0 (a pickup bar)
  float x_start = 0.0f;
  float x_end = 0.0f;
};

struct SheetSystem {
  std::vector<SheetPlacement> measures;
};

// The measures of a sheet on their systems, and their speller.
struct SheetLayout {
  std::uint64_t measure_count = 1;  // measures the score spans, more than the systems hold when too long
  std::vector<SheetSystem> systems;
  SheetSpeller speller;
};

}  // namespace engrave_core
