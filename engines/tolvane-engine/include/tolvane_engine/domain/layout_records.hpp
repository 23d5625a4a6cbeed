#pragma once
// One measure of the laid-out score: its frame (filled by the layout) and the note heads, stems,
// beams, flags, rests, signs and tuplets that rhythm spelling appends.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "score_core/drum_kinds.hpp"

namespace tolvane_engine {

struct LayoutNote {
  std::string id;
  // 0 accent, 1 ghost, 2 open, 3 rimshot, 4 side stick, 5 bell, 6 choke; the signs 0, 2 and 6 are
  // drawn once per chord, from the measure's marks.
  std::vector<std::uint8_t> marks;
  float x = 0.0f;                   // the chord's, or a head further for the upper note of a second
  float y = 0.0f;
  float confidence = 0.0f;
  bool stem_down = false;
  bool filled = true;               // quarter note or shorter
  std::uint8_t head = 0;            // 0 ordinary, 1 cymbal style, 2 ride bell
  score_core::DrumArticulation articulation = score_core::DrumArticulation::Normal;
  score_core::DrumKitPiece piece = score_core::DrumKitPiece::Kick;
  std::int8_t staff_position = 0;   // half spaces above the bottom line
  std::uint8_t velocity = 0;
  std::uint8_t dots = 0;            // augmentation dots after the head
  bool operator==(const LayoutNote&) const = default;
};

struct LayoutStem {
  std::vector<std::string> hit_ids;  // top of the staff first
  float x = 0.0f;
  float base_y = 0.0f;               // where the stem leaves the chord
  float end_y = 0.0f;                // free end, on the beam when beamed
  std::uint8_t voice = 0;            // 1 lower (feet), 0 upper
  bool stem_down = false;
  bool beamed = false;
  std::uint8_t flag_count = 0;       // 0..3
  bool operator==(const LayoutStem&) const = default;
};

struct LayoutBeam {
  float x1 = 0.0f;
  float y1 = 0.0f;
  float x2 = 0.0f;
  float y2 = 0.0f;
  std::uint8_t level = 1;  // 1 primary, 2 and 3 secondary
  bool stem_down = false;
  bool operator==(const LayoutBeam&) const = default;
};

struct LayoutFlag {
  float x = 0.0f;  // the stem's x
  float y = 0.0f;  // the stem's free end
  std::uint8_t count = 1;
  bool stem_down = false;
  bool operator==(const LayoutFlag&) const = default;
};

// An articulation sign of a chord (accent, open, choke), beyond its stem's free end so that it
// clears the stem, beams and flags; signs of one chord stack outward.
struct LayoutMark {
  std::uint8_t kind = 0;  // the note mark codes: 0 accent, 2 open hi-hat, 6 choke
  float x = 0.0f;         // the chord's notehead x
  float y = 0.0f;         // centre of the sign
  bool stem_down = false;
  bool operator==(const LayoutMark&) const = default;
};

struct LayoutRest {
  float x = 0.0f;  // centre
  float y = 0.0f;
  std::uint8_t value = 0;  // 0 whole, 1 half, 2 quarter, 3 eighth, 4 sixteenth, 5 thirty-second
  bool whole_measure = false;
  std::uint8_t dots = 0;
  bool operator==(const LayoutRest&) const = default;
};

// A tuplet's number, over the beam that joins all of its notes or else centred on a bracket from
// its first to its last note or rest; above the hands' stems, below the feet's.
struct LayoutTuplet {
  float x1 = 0.0f;  // the bracket's ends, or the beam's
  float x2 = 0.0f;
  float y = 0.0f;   // centre of the number, on the bracket's line
  std::uint8_t number = 3;
  bool bracket = true;
  bool below = false;  // the bracket's hooks point up, toward stems down
  bool operator==(const LayoutTuplet&) const = default;
};

// A music-font glyph (SMuFL) with its origin at x, y (the baseline), at an em of `em`.
struct LayoutGlyph {
  char32_t code = 0;
  float x = 0.0f;
  float y = 0.0f;
  float em = 0.0f;
  bool operator==(const LayoutGlyph&) const = default;
};

struct LayoutStroke {
  float x1 = 0.0f;
  float y1 = 0.0f;
  float x2 = 0.0f;
  float y2 = 0.0f;
  float width = 1.0f;
  bool operator==(const LayoutStroke&) const = default;
};

// The swing mark over the first measure of a swung passage: two eighths = a quarter and an
// eighth under a triplet bracket; the equals sign and the bracket are strokes.
struct LayoutSwingMark {
  std::vector<LayoutGlyph> glyphs;
  std::vector<LayoutStroke> strokes;
  bool operator==(const LayoutSwingMark&) const = default;
};

struct MeasureLayout {
  // Frame, set by the layout.
  std::uint64_t index = 0;   // its place among the laid-out measures, from 0
  std::uint64_t number = 0;  // the bar number, counted from bar 1; 0 is the pickup bar, unnumbered
  std::uint64_t system = 0;
  double start_ms = 0.0;
  double end_ms = 0.0;
  float top = 0.0f;
  float bottom = 0.0f;
  float staff_top = 0.0f;
  float staff_bottom = 0.0f;  // y of the bottom staff line, y growing downward
  float x_start = 0.0f;
  float x_end = 0.0f;
  float content_left = 0.0f;   // x of the measure's first tick
  float content_right = 0.0f;  // end of the note area
  bool first_in_system = false;
  bool first_of_score = false;
  // Where each beat begins, and then content_right, at the times beginning with start_ms and
  // ending with end_ms: time runs evenly within a beat, and a beat of denser notes is wider.
  // Filled by spell_rhythm.
  std::vector<float> beat_x;
  std::vector<double> beat_ms;

  // Filled by spell_rhythm.
  std::vector<LayoutNote> notes;
  std::vector<LayoutStem> stems;
  std::vector<LayoutBeam> beams;
  std::vector<LayoutFlag> flags;
  std::vector<LayoutRest> rests;
  std::vector<LayoutMark> marks;
  std::vector<LayoutTuplet> tuplets;
  std::optional<LayoutSwingMark> swing_mark;
  bool operator==(const MeasureLayout&) const = default;
};

}  // namespace tolvane_engine
