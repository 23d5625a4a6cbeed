/*
 * Turns a free-text progress label into a stage, with window counts when the label carries them,
 * and maps that stage to a step position. classify lower-cases the label, tests groups of words in
 * a fixed order and returns on the first hit. current_index then picks the position from one of
 * two tables, depending on whether the job separates. No state is kept between calls.
 */
#include "tolvane_app_core/busy_stage.hpp"

#include <array>
#include <charconv>
#include <initializer_list>

#include "base_core/ascii_text.hpp"

namespace tolvane_app_core {
namespace {

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) {
    if (text.find(w) != std::string_view::npos) return true;
  }
  return false;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// An unsigned 32-bit decimal with an optional leading "+", nothing else.
std::optional<std::uint32_t> parse_u32(std::string_view s) {
  // from_chars accepts no plus sign, so one is removed here: "+7" gives 7, while "++7" and "-7"
  // are refused.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Overflow sets ec and trailing characters leave end short of the text, so "4294967296" and
  // "12," both fail.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// "window 3 of 12" → (3, 12); anything unreadable → (0, 0).
std::pair<std::uint32_t, std::uint32_t> window_numbers(std::string_view lower) {
  constexpr std::string_view kWindow = "window ";
  // The caller must have found "window " already: with npos the offset would wrap and cut at the
  // wrong place.
  std::string_view rest = lower.substr(lower.find(kWindow) + kWindow.size());
  if (auto next = rest.find(kWindow); next != std::string_view::npos) rest = rest.substr(0, next);
  const auto of = rest.find(" of ");
  if (of == std::string_view::npos) return {0, 0};
  const auto number = parse_u32(base_core::trim(rest.substr(0, of)));
  std::string_view after = rest.substr(of + 4);
  while (!after.empty() && is_space(after.front())) after.remove_prefix(1);
  // The count ends at the first whitespace, so "3 of 12 done" still yields 12.
  std::size_t word_end = 0;
  while (word_end < after.size() && !is_space(after[word_end])) ++word_end;
  const auto count = parse_u32(after.substr(0, word_end));
  if (!number || !count) return {0, 0};
  return {*number, *count};
}

}  // namespace

BusyStage BusyStage::classify(std::string_view label, float fraction) {
  const std::string lower = base_core::ascii_lower(label);
  // The order matters: "Preparing audio for drum separation" is model loading, not separation.
  if (contains_any(lower, {"decoding"})) return {kStageDecode, 0, 0};
  if (contains_any(lower, {"verifying", "loading htdemucs", "preparing audio"})) return {kStageLoadModel, 0, 0};
  if (contains_any(lower, {"window "})) {
    const auto [window, windows] = window_numbers(lower);
    return {kStageSeparate, window, windows};
  }
  if (contains_any(lower, {"separat"})) return {kStageSeparate, 0, 0};
  if (contains_any(lower, {"detecting", "classifying"})) return {kStageDetect, 0, 0};
  if (contains_any(lower, {"spelling", "engraving"})) return {kStageEngrave, 0, 0};
  return {fraction >= 0.82f ? kStageEngrave : kStageOther, 0, 0};
}

std::uint32_t BusyStage::current_index(const BusyStage& stage, bool separates) {
  static constexpr std::array<std::uint32_t, 6> kThree = {0, 1, 1, 1, 2, 1};
  static constexpr std::array<std::uint32_t, 6> kFive = {0, 1, 2, 3, 4, 2};
  // Both tables have six entries, so a larger kind is replaced before indexing. Kind 4 gives step
  // 4 with separation and step 2 without.
  const std::size_t kind = stage.kind < 6 ? stage.kind : kStageOther;
  return separates ? kFive[kind] : kThree[kind];
}

}  // namespace tolvane_app_core
