/*
 * Turns a grid label into an index of kQuantizationGrids: whitespace is trimmed, two fixed
 * spellings come first, then the table's labels.
 */
#include "tolvane_engine/domain/score_edits.hpp"

namespace tolvane_engine {

std::size_t grid_index_for_label(std::string_view label) {
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!label.empty() && is_space(label.front())) label.remove_prefix(1);
  while (!label.empty() && is_space(label.back())) label.remove_suffix(1);
  if (label == "1/8t") return 2;
  if (label == "1/16t") return 4;
  for (std::size_t i = 0; i < kQuantizationGrids.size(); ++i) {
    if (kQuantizationGrids[i].label == label) return i;
  }
  // A label that matches nothing gets index 3, not an error.
  return 3;
}

}  // namespace tolvane_engine
