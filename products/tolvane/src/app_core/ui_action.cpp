/*
 * Maps actions to tags and names through the static kTag and kName of the type each variant holds.
 * The reverse lookup compares a name with one default-made action of each type, so the action it
 * returns carries default values for the caller to fill in.
 */
#include "tolvane_app_core/ui_action.hpp"

#include <array>
#include <utility>

namespace tolvane_app_core {
namespace {

template <std::size_t... I>
constexpr std::array<UiAction, sizeof...(I)> defaults_of(std::index_sequence<I...>) {
  // Building by index needs each alternative to be default constructible.
  return {UiAction(std::in_place_index<I>)...};
}

}  // namespace

std::uint8_t action_tag(const UiAction& action) {
  return std::visit([](const auto& a) { return std::decay_t<decltype(a)>::kTag; }, action);
}

std::string_view action_name(const UiAction& action) {
  return std::visit([](const auto& a) { return std::decay_t<decltype(a)>::kName; }, action);
}

std::optional<UiAction> action_from_name(std::string_view name) {
  static const auto all = defaults_of(std::make_index_sequence<std::variant_size_v<UiAction>>{});
  for (const auto& action : all) {
    if (action_name(action) == name) return action;
  }
  return std::nullopt;
}

void push_ui_action(ActionList& actions, UiAction action) { actions.push_back(std::move(action)); }

}  // namespace tolvane_app_core
