#pragma once
// Runs a body in a forked child, so that what it costs (its peak memory) and how it ends (a
// crash, an abort) are its own and cannot take the test down.
#include <functional>
#include <string>

namespace tolvane_testing {

struct ChildOutcome {
  std::string text;    // what the body returned
  long peak_kb = 0;    // the child's peak resident size
  bool exited = false; // false: killed by a signal (a crash, an abort)
};

// Root writes and reads anywhere: `as_user` runs the body as the user nobody.
ChildOutcome run_in_child(const std::function<std::string()>& body, bool as_user = false);

}  // namespace tolvane_testing
