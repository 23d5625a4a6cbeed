#pragma once
// A measure's rhythm before it has a place on the page: its hits as chords on a fine tick grid,
// each beat of each voice read as straight or triplet, note values with dots, the rests that
// complete every beat, and the tuplets. Shared by the score view and the drum sheet.
#include <cstdint>
#include <span>
#include <vector>

#include "score_core/drum_score.hpp"

namespace tolvane_engine {

// Ticks of a quarter note: 24 hold thirty-seconds (3 ticks) and sixteenth triplets (4) alike.
inline constexpr std::uint32_t kTicksPerBeat = 24;

// A beat leaves its grid's kind of slots (straight or triplet) for the other kind's when those
// place its strokes at under this share of the error. The quantizer moves beats by it and the
// speller reads them by it, so a beat put on triplets is never written as sixteenths. A triplet
// fill played within 15 ms and read a few ms early sits between 0.5 and 0.6 of its error on
// sixteenths; strokes played within 15 ms of either grid stay above 0.6 on the other up to 200 BPM.
inline constexpr double kOtherKindErrorShare = 0.6;

struct RhythmMeter {
  std::uint8_t numerator = 4;
  std::uint8_t denominator = 4;
  std::uint8_t subdivisions = 4;  // the grid's slots a beat: hits on no slot of any beat snap to it
  double beat_ms = 500.0;         // a quarter note, at least 1
  double start_ms = 0.0;          // the measure's first tick
  std::uint32_t ticks = 0;        // its length; 0 is a whole measure of the meter (a pickup is less)
};

struct RhythmChord {
  std::uint8_t voice = 0;     // 0 the hands (stems up), 1 the feet (stems down)
  std::uint32_t tick = 0;
  std::uint32_t length = 0;   // what its written value lasts, in ticks
  std::uint8_t value = 2;     // 2 quarter, 3 eighth, 4 sixteenth, 5 thirty-second
  std::uint8_t dots = 0;
  std::vector<std::uint32_t> hits;  // indices into the measure's hits, in their order
  std::uint8_t flags() const { return value > 2 ? static_cast<std::uint8_t>(value - 2) : 0; }
};

struct RhythmRest {
  std::uint8_t voice = 0;
  std::uint32_t tick = 0;
  std::uint32_t length = 0;
  std::uint8_t value = 0;  // 0 whole, 1 half, 2 quarter, 3 eighth, 4 sixteenth, 5 thirty-second
  std::uint8_t dots = 0;
  bool whole_measure = false;
};

// Three (or six) notes in the time of two: one voice's beat read on thirds of the beat.
struct RhythmTuplet {
  std::uint8_t voice = 0;
  std::uint32_t tick = 0;
  std::uint32_t length = 0;
  std::uint8_t number = 3;
};

// How a measure's beats divide: none between the beats, long-short triplet pairs (the swung
// eighth), or straight values, or triplets that outnumber the swung pairs.
enum class MeasureFeel : std::uint8_t { Plain, Swung, Other };

struct MeasureRhythm {
  std::uint32_t ticks = kTicksPerBeat * 4;  // the measure's length
  std::uint32_t unit = kTicksPerBeat;       // the beat that beams, rests and tuplets group by
  std::vector<RhythmChord> chords;          // voice 0 in tick order, then voice 1
  std::vector<RhythmRest> rests;            // voice 0 in tick order, then voice 1
  std::vector<RhythmTuplet> tuplets;        // voice 0 in tick order, then voice 1
  MeasureFeel feel = MeasureFeel::Plain;
  bool swing_mark = false;                  // a swung passage begins here (set by mark_swing_passages)
};

// The rhythm of one measure's hits (times in ms, in any order). A beat's hits that sit on the
// slots of a straight or a triplet division of it (within a rounding of the times) keep them;
// the hits of any other beat snap to the grid's slots. Hits outside the measure are clamped into it.
// A measure of swung eighths (Swung: long-short triplet pairs on half its beats or more, no
// straight values, no more other triplet beats than pairs) writes each pair as two straight
// eighths, its short note on the beat's half, under the swing mark; its other triplets keep their
// tuplets.
MeasureRhythm measure_rhythm(std::span<const score_core::DrumScoreEvent> hits, const RhythmMeter& meter);

// Marks the first measure of each swung passage: a Swung measure after the score's start or
// after an Other one (Plain measures neither begin nor end a passage).
void mark_swing_passages(std::span<MeasureRhythm> measures);

// The engraving minimum, in staff spaces: what each glyph reaches from its onset's centre and the
// white kept between neighbours. A black notehead is 1.18 wide; ghost parentheses, a dot, an
// upward stem's flag and the displaced head of a second reach further; accents stand over the
// heads and only meet each other; a tuplet's number needs its beat as wide as itself.
inline constexpr float kHalfHead = 0.59f;
inline constexpr float kHalfRest = 0.55f;
inline constexpr float kClearance = 0.2f;
inline constexpr float kParenthesisReach = 1.0f;
inline constexpr float kDotReach = 1.15f;
inline constexpr float kFlagReach = 1.5f;
inline constexpr float kAccentWidth = 1.13f;
inline constexpr float kTupletNumber = 0.9f;
// Centre distance that two neighbouring onsets of one voice keep at least: two half heads and
// the white between them.
inline constexpr float kMinOnsetSpacing = 2.0f * kHalfHead + kClearance;

// The narrowest width, in staff spaces, of each beat (the rhythm's units, in order) at which every
// onset (a note or a rest) keeps the engraving minimum to the next of its voice. Time runs evenly
// within a beat; a beat of denser notes is wider.
std::vector<float> unit_min_spaces(const MeasureRhythm& rhythm, std::span<const score_core::DrumScoreEvent> hits);
// Their sum: the narrowest note area of the measure.
float min_content_spaces(const MeasureRhythm& rhythm, std::span<const score_core::DrumScoreEvent> hits);
// The widths of the beats in a note area of `content`: each its share by length, none below its
// narrowest (the others giving up what it takes); all shrunk alike when even that does not fit.
std::vector<float> unit_widths(const MeasureRhythm& rhythm, std::span<const float> narrowest, float content);

}  // namespace tolvane_engine
