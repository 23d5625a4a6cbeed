#include "wenlo_kit/ui/pass_controller.hpp"

#include <utility>

namespace wenlo_kit {

void PassController::request_discard(std::string reason) {
  reasons_this_frame_.push_back(reason);
  reasons_this_pass_.push_back(std::move(reason));
}

void PassController::begin_frame() {
  pass_index_ = -1;
  reasons_this_frame_.clear();
}

void PassController::begin_pass() {
  ++pass_index_;
  ++cumulative_;
  reasons_this_pass_.clear();
}

bool PassController::end_pass() { return will_discard(); }

}  // namespace wenlo_kit
