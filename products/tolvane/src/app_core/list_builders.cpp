/*
 * Builds the plain lists and values that the interface shows or applies: menu options, mixer rows,
 * moved hits and cleaned number text. The functions keep no state and change none of their inputs;
 * results come back as new values. Times are whole milliseconds and stop at their limits instead
 * of wrapping round. Entries that cannot be resolved get a fallback where their position matters.
 */
#include "tolvane_app_core/list_builders.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "base_core/numeric.hpp"
#include "tolvane_app_core/app_settings.hpp"
#include "tolvane_app_core/project_accessors.hpp"
#include "tolvane_engine/domain/mix_presets.hpp"

namespace tolvane_app_core {
namespace {

// The label is the language's name in its own script, as UTF-8, and the detail is its language
// tag.
struct LanguageRow {
  std::string_view label;
  std::string_view detail;
};
// A language's number is its index here, so reordering the rows would change what an existing
// number means. Row 0 is also the fallback for numbers out of range.
constexpr std::array<LanguageRow, 10> kLanguages = {{
    {"English", "en"},
    {"\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87", "zh-CN"},
    {"\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87", "zh-TW"},
    {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "ja"},
    {"\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", "ko"},
    {"Deutsch", "de"},
    {"Fran\xC3\xA7" "ais", "fr"},
    {"Espa\xC3\xB1ol", "es"},
    {"Portugu\xC3\xAAs", "pt"},
    {"\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9", "ru"},
}};
// The menus and the settings list every language; none may fall back to English's row.
static_assert(kLanguages.size() == kLanguageCount);

// Unicode White_Space beyond ASCII, as UTF-8.
constexpr std::array<std::string_view, 19> kWideSpaces = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
    "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
    "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
constexpr std::string_view kMinusSign = "\xE2\x88\x92";

}  // namespace

std::vector<SelectOption> language_options(std::span<const std::uint8_t> languages) {
  std::vector<SelectOption> out;
  out.reserve(languages.size());
  for (std::uint8_t lang : languages) {
    const LanguageRow& row = kLanguages[lang < kLanguages.size() ? lang : 0];
    out.push_back(SelectOption{std::string(row.detail), std::string(row.label), true});
  }
  return out;
}

std::vector<SelectOption> grid_options(std::span<const QuantizeGrid> grids) {
  std::vector<SelectOption> out;
  out.reserve(grids.size());
  for (QuantizeGrid grid : grids) out.push_back(SelectOption{std::nullopt, std::string(grid_label(grid)), true});
  return out;
}

std::vector<SegmentOption> mix_preset_options(std::span<const std::uint8_t> presets,
                                              const tolvane_engine::ProjectState& project,
                                              const Translate& translate) {
  std::vector<SegmentOption> out;
  out.reserve(presets.size());
  for (std::uint8_t number : presets) {
    // An unknown number still takes a slot, empty and disabled, so the options line up one to one
    // with the presets passed in.
    if (number >= tolvane_engine::kMixPresets.size()) {
      out.push_back(SegmentOption{{}, false});
      continue;
    }
    const auto preset = tolvane_engine::kMixPresets[number];
    out.push_back(SegmentOption{translate(tolvane_engine::translation_key(preset)),
                                tolvane_engine::is_available(preset, project)});
  }
  return out;
}

std::vector<tolvane_engine::MixerStemState> stem_states_from_tracks(std::span<const tolvane_engine::StemTrack> tracks) {
  std::vector<tolvane_engine::MixerStemState> out;
  out.reserve(tracks.size());
  for (const auto& t : tracks)
    out.push_back(tolvane_engine::MixerStemState{t.id, t.kind, t.label, t.volume, t.muted, t.solo, t.duration_ms,
                                                 t.confidence});
  return out;
}

// Moves a time by a signed distance and keeps it within 0 and last_ms: 1000 moved by -250 gives
// 750, and 500 moved by -700 gives 0.
std::uint64_t dragged_time(std::uint64_t from_ms, std::int64_t delta_ms, std::uint64_t last_ms) {
  std::uint64_t time = 0;
  if (delta_ms >= 0) {
    time = base_core::saturating_add<std::uint64_t>(from_ms, static_cast<std::uint64_t>(delta_ms));
  } else {
    // Adding 1 before negating keeps the lowest int64 value from overflowing; the 1 is given back
    // once the number is unsigned. For -250 this is 249 + 1 = 250.
    const std::uint64_t back = static_cast<std::uint64_t>(-(delta_ms + 1)) + 1;
    time = from_ms > back ? from_ms - back : 0;
  }
  return std::min(time, last_ms);
}

std::vector<HitMove> drag_moves(std::span<const DraggedHit> hits, std::int64_t delta_ms,
                                score_core::DrumKitPiece target_piece, score_core::DrumKitPiece anchor_piece,
                                std::size_t dragged_count,
                                const score_core::DrumScore& score, std::uint64_t last_ms) {
  std::vector<HitMove> out;
  out.reserve(hits.size());
  // Several hits dragged along their own row change only in time, and each keeps its piece. A
  // single hit, or a group dropped on another row, takes the target piece.
  const bool keep_rows = dragged_count > 1 && target_piece == anchor_piece;
  // One pass over the score, not one per hit: a drag of everything in a long song stays quick.
  std::unordered_map<std::string_view, score_core::DrumKitPiece> pieces;
  if (keep_rows) {
    // The keys are views into the score's ids, so the map must not outlive this call. With a
    // repeated id the first event wins, as emplace does not overwrite.
    for (const auto& e : score.events) pieces.emplace(e.id, e.piece);
  }
  for (const auto& hit : hits) {
    score_core::DrumKitPiece piece = target_piece;
    if (keep_rows) {
      // An id that the score does not hold falls back to the target piece.
      if (auto found = pieces.find(hit.id); found != pieces.end()) piece = found->second;
    }
    out.push_back(HitMove{hit.id, dragged_time(hit.from_ms, delta_ms, last_ms), piece});
  }
  return out;
}

std::vector<tolvane_engine::StemTrack> stems_to_save(std::span<const tolvane_engine::StemTrack> stems) {
  std::vector<tolvane_engine::StemTrack> out;
  for (const auto& t : stems) {
    // Only these two ids are kept, in their given order; other stems are left out of the saved
    // set.
    if (t.id == "drums" || t.id == "other") out.push_back(t);
  }
  return out;
}

// The earlier of `start` and the first hit, in whatever order the hits come: a start of 4000 with
// hits at 4500 and 3900 gives 3900. Without hits `start` comes back unchanged.
std::uint64_t paste_origin(std::span<const score_core::DrumScoreEvent> hits, std::uint64_t start) {
  for (const auto& h : hits) start = std::min(start, h.timestamp_ms);
  return start;
}

bool score_has_event_id(std::span<const score_core::DrumScoreEvent> events, std::string_view id) {
  return std::any_of(events.begin(), events.end(), [&](const auto& e) { return e.id == id; });
}

// Prepares typed numbers for a parser that expects "." and "-": a Unicode minus, then "1 234,5",
// becomes "-1234.5". Spaces vanish inside the number as well as around it. Nothing is validated,
// so letters or a second separator pass through for the parser to judge.
std::string normalize_number_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    // The range from tab to carriage return also covers line feed, vertical tab and form feed.
    if (c == ' ' || (c >= '\t' && c <= '\r')) {
      ++i;
      continue;
    }
    if (c == ',') {
      out += '.';
      ++i;
      continue;
    }
    if (text.substr(i).starts_with(kMinusSign)) {
      out += '-';
      i += kMinusSign.size();
      continue;
    }
    // Wide spaces take two or three bytes, so the whole sequence is matched and skipped at once;
    // dropping only its first byte would leave broken UTF-8 behind.
    auto wide = std::find_if(kWideSpaces.begin(), kWideSpaces.end(), [&](std::string_view s) { return text.substr(i).starts_with(s); });
    if (wide != kWideSpaces.end()) {
      i += wide->size();
      continue;
    }
    // Other multi-byte characters are copied byte by byte and come out unchanged.
    out += c;
    ++i;
  }
  return out;
}

}  // namespace tolvane_app_core
