#pragma once
// Running tolvane-dev from a test and reading numbers out of its JSON reports.
#include <cstdlib>
#include <string>

#include "tolvane_testing/fixtures.hpp"

namespace tolvane_engine::testing {

inline std::string dev_tool() { return (tolvane_testing::bin_dir() / "tolvane-dev").string(); }

// The number after `label` and its colon in a report; -1 when the label is missing.
inline double number_after(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return -1.0;
  const std::size_t colon = text.find(':', at + label.size());
  return colon == std::string::npos ? -1.0 : std::strtod(text.c_str() + colon + 1, nullptr);
}

// One figure of `sox FILE -n stat` ("Length (seconds)", "Maximum amplitude").
inline double sox_stat(const std::string& file, const std::string& name) {
  return number_after(tolvane_testing::run("sox " + tolvane_testing::shell_quote(file) + " -n stat 2>&1").out, name);
}

}  // namespace tolvane_engine::testing
