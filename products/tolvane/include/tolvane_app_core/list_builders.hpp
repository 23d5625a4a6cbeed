#pragma once
// One-pass mappings the views and commands share: option lists, mixer stems of new documents,
// the moves of a drag, the stems a save embeds, number text before parsing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "score_core/drum_score.hpp"
#include "tolvane_app_core/ui_action.hpp"
#include "tolvane_engine/domain/project_state.hpp"
#include "tolvane_engine/domain/stem_track.hpp"

namespace tolvane_app_core {

// The rows carry no icon: the core knows nothing of the kit's icon codes, and none of its lists
// shows one.
struct SelectOption {
  std::optional<std::string> detail;
  std::string label;
  bool enabled = true;
  bool operator==(const SelectOption&) const = default;
};

struct SegmentOption {
  std::string label;
  bool enabled = true;
  bool operator==(const SegmentOption&) const = default;
};

// A translation lookup of the application catalog (key → text).
using Translate = std::function<std::string(std::string_view key)>;

// 0, 1, …, N - 1: every language or preset number, for the option lists below.
template <std::size_t N>
constexpr std::array<std::uint8_t, N> numbers_below() {
  static_assert(N <= 256);
  std::array<std::uint8_t, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<std::uint8_t>(i);
  return out;
}

std::vector<SelectOption> language_options(std::span<const std::uint8_t> languages);
std::vector<SelectOption> grid_options(std::span<const QuantizeGrid> grids);
std::vector<SegmentOption> mix_preset_options(std::span<const std::uint8_t> presets,
                                              const tolvane_engine::ProjectState& project,
                                              const Translate& translate);
std::vector<tolvane_engine::MixerStemState> stem_states_from_tracks(std::span<const tolvane_engine::StemTrack> tracks);

struct DraggedHit {
  std::string id;
  std::uint64_t from_ms = 0;  // its time when the drag began
  bool operator==(const DraggedHit&) const = default;
};
// A dragged hit's time: from + delta, kept within [0, last_ms].
std::uint64_t dragged_time(std::uint64_t from_ms, std::int64_t delta_ms, std::uint64_t last_ms);
// Several hits dragged within their own rows keep their pieces; a row change moves them all.
// Times stop at last_ms, the end of what the view shows, so a drop never lands out of sight.
std::vector<HitMove> drag_moves(std::span<const DraggedHit> hits, std::int64_t delta_ms,
                                score_core::DrumKitPiece target_piece, score_core::DrumKitPiece anchor_piece,
                                std::size_t dragged_count,
                                const score_core::DrumScore& score, std::uint64_t last_ms);
// Only "drums" and "other" are embedded; a full mix never is.
std::vector<tolvane_engine::StemTrack> stems_to_save(std::span<const tolvane_engine::StemTrack> stems);
std::uint64_t paste_origin(std::span<const score_core::DrumScoreEvent> hits, std::uint64_t start);
bool score_has_event_id(std::span<const score_core::DrumScoreEvent> events, std::string_view id);
// White space out, U+2212 to "-", "," to ".".
std::string normalize_number_text(std::string_view text);

}  // namespace tolvane_app_core
