#pragma once
// The musical content of a sheet staff as vector paths and text, each item in a marked-content
// sequence that names it. y is the bottom staff line, staff space 8, y upwards.
#include <cstdint>

#include "engrave_core/content_ops.hpp"
#include "engrave_core/sheet_content.hpp"
#include "score_core/drum_score.hpp"

namespace engrave_core {

// Every rest, note, stem, beam, flag and sign of one spelled measure on the staff at staff_bottom_y.
void paint_measure_notes(ContentOps& ops, const SheetMeasure& measure, float staff_bottom_y);
void paint_measure_number(ContentOps& ops, std::uint64_t number, float x0, float staff_bottom_y);
void paint_time_signature(ContentOps& ops, const score_core::DrumScore& score, float staff_bottom_y);
void paint_percussion_clef(ContentOps& ops, float staff_bottom_y);

}  // namespace engrave_core
