/*
 * Turns a task's outcome into the next state, with an error text becoming Failed.
 */
#include "update_kit/update_state.hpp"

namespace update_kit {

UpdateState outcome_state(UpdateOutcome outcome) {
  if (auto* text = std::get_if<std::string>(&outcome.value)) return state::Failed{std::move(*text)};
  return std::get<UpdateState>(std::move(outcome.value));
}

}  // namespace update_kit
