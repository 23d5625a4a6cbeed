#pragma once
// Passes of one frame. Code may ask to discard the pass; when the pass limit allows another
// pass the ui runs again in the same frame (only the last pass is shown), else the discard
// becomes a repaint request and the callers' "no further pass" branches run.
#include <cstdint>
#include <string>
#include <vector>

namespace wenlo_kit {

class PassController {
public:
  int max_passes() const { return max_passes_; }
  void set_max_passes(int n) { max_passes_ = n < 1 ? 1 : n; }
  // Index of the current pass within the frame (0 first).
  int pass_index() const { return pass_index_; }
  // Passes run since the context was made, counting this one (1 in the very first pass).
  std::uint64_t cumulative_pass_nr() const { return cumulative_; }
  bool can_run_another_pass() const { return pass_index_ + 1 < max_passes_; }

  void request_discard(std::string reason);
  // A discard that counts at once but is given with this reason only if the pass ends without
  // one of its own (a new area asks to be measured; its owner may ask with a reason of its own).
  void request_discard_unless_asked(std::string reason);
  bool discard_requested() const { return !reasons_this_pass_.empty() || !fallback_reason_.empty(); }
  // The current pass will be thrown away and run again.
  bool will_discard() const { return discard_requested() && can_run_another_pass(); }
  const std::vector<std::string>& reasons_this_pass() const { return reasons_this_pass_; }
  // Every reason given in this frame, in order.
  const std::vector<std::string>& reasons_this_frame() const { return reasons_this_frame_; }

  void begin_frame();
  void begin_pass();
  // True when the pass was discarded and another runs.
  bool end_pass();

private:
  int max_passes_ = 1;
  int pass_index_ = -1;
  std::uint64_t cumulative_ = 0;
  std::vector<std::string> reasons_this_pass_;
  std::vector<std::string> reasons_this_frame_;
  std::string fallback_reason_;
};

}  // namespace wenlo_kit
