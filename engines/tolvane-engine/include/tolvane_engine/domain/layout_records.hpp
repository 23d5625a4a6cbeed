#pragma once
// One measure of the laid-out score: its frame (filled by the layout) and the note heads, stems,
// beams, flags and rests that rhythm spelling appends.
#include <cstdint>
#include <string>
#include <vector>

#include "score_core/drum_kinds.hpp"

namespace tolvane_engine {

struct LayoutNote {
  std::string id;
  // 0 accent, 1 ghost, 2 open, 3 rimshot, 4 side stick, 5 bell, 6 choke; the signs 0, 2 and 6 are
  // drawn once per chord, from the measure's marks.
  std::vector<std::uint8_t> marks;
  float x = 0.0f;                   // shared by the whole chord
  float y = 0.0f;
  float confidence = 0.0f;
  bool stem_down = false;
  bool filled = true;               // quarter note or shorter
  std::uint8_t head = 0;            // 0 ordinary, 1 cymbal style, 2 ride bell
  score_core::DrumArticulation articulation = score_core::DrumArticulation::Normal;
  score_core::DrumKitPiece piece = score_core::DrumKitPiece::Kick;
  std::int8_t staff_position = 0;   // half spaces above the bottom line
  std::uint8_t velocity = 0;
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
  bool operator==(const LayoutRest&) const = default;
};

struct MeasureLayout {
  // Frame, set by the layout.
  std::uint64_t index = 0;
  std::uint64_t number = 0;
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

  // Filled by spell_rhythm.
  std::vector<LayoutNote> notes;
  std::vector<LayoutStem> stems;
  std::vector<LayoutBeam> beams;
  std::vector<LayoutFlag> flags;
  std::vector<LayoutRest> rests;
  std::vector<LayoutMark> marks;
  bool operator==(const MeasureLayout&) const = default;
};

}  // namespace tolvane_engine
