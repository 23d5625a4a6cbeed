/*
 * Collects reasons to throw away a pass and run it again; begin_frame() resets the frame, then
 * begin_pass() and end_pass() bracket each pass.
 */
#include "wenlo_kit/ui/pass_controller.hpp"

#include <utility>

namespace wenlo_kit {

void PassController::request_discard(std::string reason) {
  reasons_this_frame_.push_back(reason);
  reasons_this_pass_.push_back(std::move(reason));
}

void PassController::request_discard_unless_asked(std::string reason) {
  if (fallback_reason_.empty()) fallback_reason_ = std::move(reason);
}

void PassController::begin_frame() {
  // The first begin_pass() raises this to 0.
  pass_index_ = -1;
  reasons_this_frame_.clear();
}

void PassController::begin_pass() {
  ++pass_index_;
  ++cumulative_;
  reasons_this_pass_.clear();
  fallback_reason_.clear();
}

bool PassController::end_pass() {
  // The fallback counts just when nobody asked outright, and its first reason wins.
  if (reasons_this_pass_.empty() && !fallback_reason_.empty()) request_discard(std::move(fallback_reason_));
  fallback_reason_.clear();
  return will_discard();
}

}  // namespace wenlo_kit
