#pragma once
// The musical content of a sheet staff as vector paths and text, each item in a marked-content
// sequence that names it. y is the bottom staff line, staff space 8, y upwards.
#include <cstdint>

#include "engrave_core/beams.hpp"
#include "engrave_core/content_ops.hpp"
#include "score_core/drum_score.hpp"

namespace engrave_core {

struct SheetPagination;

// Every hit, rest and beam of one measure between x0 and x1.
void paint_measure_notes(ContentOps& ops, const score_core::DrumScore& score, const SheetPagination& pagination,
                         std::uint64_t measure_index, float x0, float x1, float staff_bottom_y);
// One hit: notehead, marks, stem and (when unbeamed) flags.
void paint_score_glyphs(ContentOps& ops, const NoteheadPlacement& placement, double beat_ms);
// One beamed group's bars.
void paint_beam_span(ContentOps& ops, const BeamSpan& span);
void paint_measure_number(ContentOps& ops, std::uint64_t number, float x0, float staff_bottom_y);
void paint_time_signature(ContentOps& ops, const score_core::DrumScore& score, float staff_bottom_y);
void paint_percussion_clef(ContentOps& ops, float staff_bottom_y);

}  // namespace engrave_core
