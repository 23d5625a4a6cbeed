#pragma once
// A selection as a set of ids, built once per edit.
#include <string>
#include <string_view>
#include <unordered_set>

#include "tolvane_engine/domain/score_edits.hpp"

namespace tolvane_engine {

class SelectionSet {
public:
  explicit SelectionSet(Selection selection) : ids_(selection.begin(), selection.end()) {}
  bool empty() const { return ids_.empty(); }
  bool contains(std::string_view id) const { return ids_.count(id) != 0; }

private:
  std::unordered_set<std::string_view> ids_;
};

}  // namespace tolvane_engine
