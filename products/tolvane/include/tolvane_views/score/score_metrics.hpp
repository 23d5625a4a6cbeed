#pragma once
// The geometry under the score view: where each kit piece sits on the staff, the layout the
// view keeps between frames, and the hit tests between page points, measures, times, staff
// positions and laid-out notes. All points are page points (from the page's top-left corner).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "score_core/drum_kinds.hpp"
#include "score_core/drum_score.hpp"
#include "tolvane_app_core/ui_state.hpp"
#include "tolvane_engine/layout/score_layout.hpp"

namespace tolvane_views::score {

using score_core::DrumKitPiece;
using tolvane_engine::LayoutNote;
using tolvane_engine::MeasureLayout;
using tolvane_engine::ScoreLayout;

// Half staff spaces above the bottom line, in kit-piece order.
inline constexpr std::array<std::int8_t, 10> STAFF_POSITION{1, 5, 9, 9, -1, 8, 10, 3, 6, 7};
inline constexpr char32_t kBlackNotehead = 0xE0A4;
inline constexpr char32_t kXNotehead = 0xE0A9;
// The previews' noteheads, in kit-piece order.
inline constexpr std::array<char32_t, 10> NOTEHEAD_BY_PIECE{kBlackNotehead, kBlackNotehead, kXNotehead, kXNotehead,
                                                            kXNotehead,     kXNotehead,     kXNotehead, kBlackNotehead,
                                                            kBlackNotehead, kBlackNotehead};
inline constexpr std::array<DrumKitPiece, 10> PIECE_SEARCH_ORDER{
    DrumKitPiece::Kick,     DrumKitPiece::Snare, DrumKitPiece::ClosedHat, DrumKitPiece::OpenHat,
    DrumKitPiece::PedalHat, DrumKitPiece::Ride,  DrumKitPiece::Crash,     DrumKitPiece::HighTom,
    DrumKitPiece::MidTom,   DrumKitPiece::LowTom};

std::int8_t staff_position_of(DrumKitPiece piece);

// The measure whose half-open system band and closed horizontal extent hold the point.
const MeasureLayout* measure_at_point(const ScoreLayout& layout, float x, float y);
// The nearest note within max(1.15 staff spaces, 9.5) of the point, searched in every system
// whose closed band holds y; on a tie the first one in layout order.
const LayoutNote* note_at_point(const ScoreLayout& layout, float x, float y, float staff_space);
float staff_position_y(const MeasureLayout& measure, std::int8_t position, float staff_space);
// The piece a pointer height points at; the current piece holds within 0.72 half spaces.
DrumKitPiece piece_for_staff_y(const MeasureLayout& measure, float y, std::optional<DrumKitPiece> current,
                               float staff_space);
// The time under x in the measure, never past its last ms; snapped to the layout's grid step.
std::uint64_t time_at_x(const ScoreLayout& layout, const MeasureLayout& measure, float x, bool snap);

struct LayoutRequest {
  float available_width = 0.0f;
  std::uint16_t zoom = 1000;  // per mille
  tolvane_app_core::QuantizeGrid grid_index = tolvane_app_core::QuantizeGrid::Sixteenth;
  std::int64_t revision = -1;  // -1: the placeholder
};

// The cached layout when its key matches the request, else a fresh one that replaces it.
std::shared_ptr<const ScoreLayout> cached_layout(tolvane_app_core::LayoutCache& cache,
                                                 const score_core::DrumScore& score, const LayoutRequest& request);

}  // namespace tolvane_views::score
