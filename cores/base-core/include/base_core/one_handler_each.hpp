#pragma once
// Exhaustive dispatch over a variant: every alternative has exactly one best handler, so a kind
// added without one, or with two, fails to build here, by name, instead of falling through to
// some default at run time.
#include <type_traits>
#include <variant>

namespace base_core {

template <class Handler, class Argument>
constexpr bool has_one_handler() {
  static_assert(std::is_invocable_v<Handler&, Argument>, "this alternative has no handler, or more than one");
  return true;
}

// A const variant is visited with const alternatives, a mutable one with mutable ones.
template <class Handler, class... Alternatives>
constexpr bool every_alternative_handled(const std::variant<Alternatives...>*) {
  return (has_one_handler<Handler, const Alternatives&>() && ...);
}
template <class Handler, class... Alternatives>
constexpr bool every_alternative_handled(std::variant<Alternatives...>*) {
  return (has_one_handler<Handler, Alternatives&>() && ...);
}

// One overload set from lambdas, each taking one alternative by its own type (never `auto`,
// which would take them all).
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace base_core
