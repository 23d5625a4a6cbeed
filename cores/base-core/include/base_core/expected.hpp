/*
 * Carries either a result or an error through return values, without exceptions. The general
 * template keeps both in a variant, with the value at index 0 and the error at index 1; the void
 * form keeps just an optional error, where empty means success. Errors enter through the
 * unexpected wrapper, which tells them apart from values. TRY and TRY_VOID unwrap a result or
 * return its error from the enclosing function, and TRY needs the statement expressions of GCC and
 * Clang.
 */
#pragma once
// A value or an error, in the shape of C++23's std::expected, for our C++20 tree.
#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace base_core {

template <class E>
class unexpected {
public:
  // Explicit, so a plain value never turns into an error by accident, even where both have the
  // same type.
  constexpr explicit unexpected(E error) : error_(std::move(error)) {}
  constexpr const E& error() const& { return error_; }
  constexpr E& error() & { return error_; }
  constexpr E&& error() && { return std::move(error_); }

private:
  E error_;
};
// Lets the error type be deduced: unexpected("x") holds a const char*, which an expected with a
// std::string error then converts.
template <class E>
unexpected(E) -> unexpected<E>;

template <class T, class E>
class [[nodiscard]] expected {
public:
  using value_type = T;
  using error_type = E;

  // Implicit, so a function can simply return its value. Excluding expected itself keeps this
  // template from taking over copies and moves.
  template <class U = T>
    requires std::is_constructible_v<T, U&&> && (!std::is_same_v<std::remove_cvref_t<U>, expected>)
  constexpr expected(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  template <class G>
    requires std::is_constructible_v<E, G&&>
  constexpr expected(unexpected<G> error) : state_(std::in_place_index<1>, std::move(error).error()) {}
  // Default construction means success with a value-initialised T; for int that is 0.
  constexpr expected()
    requires std::is_default_constructible_v<T>
      : state_(std::in_place_index<0>) {}

  constexpr bool has_value() const { return state_.index() == 0; }
  constexpr explicit operator bool() const { return has_value(); }

  // The assert stops misuse in debug builds. With NDEBUG, std::get still throws
  // std::bad_variant_access.
  constexpr T& value() & { assert(has_value()); return std::get<0>(state_); }
  constexpr const T& value() const& { assert(has_value()); return std::get<0>(state_); }
  constexpr T&& value() && { assert(has_value()); return std::get<0>(std::move(state_)); }
  constexpr E& error() & { assert(!has_value()); return std::get<1>(state_); }
  constexpr const E& error() const& { assert(!has_value()); return std::get<1>(state_); }
  constexpr E&& error() && { assert(!has_value()); return std::get<1>(std::move(state_)); }

  constexpr T& operator*() & { return value(); }
  constexpr const T& operator*() const& { return value(); }
  constexpr T&& operator*() && { return std::move(*this).value(); }
  constexpr T* operator->() { return &value(); }
  constexpr const T* operator->() const { return &value(); }

  // Copies the held value, even from a temporary, so T must be copyable. The fallback argument is
  // evaluated whether or not it is needed.
  template <class U>
  constexpr T value_or(U&& fallback) const& {
    return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
  }

private:
  // Alternatives are addressed by position, which keeps expected<int, int> unambiguous.
  std::variant<T, E> state_;
};

// A separate form is needed because a variant cannot hold void.
template <class E>
class [[nodiscard]] expected<void, E> {
public:
  using value_type = void;
  using error_type = E;

  constexpr expected() = default;
  template <class G>
    requires std::is_constructible_v<E, G&&>
  constexpr expected(unexpected<G> error) : error_(std::move(error).error()) {}

  constexpr bool has_value() const { return !error_.has_value(); }
  constexpr explicit operator bool() const { return has_value(); }
  constexpr void value() const { assert(has_value()); }
  // Call this only after has_value() gave false: dereferencing an empty optional is undefined.
  constexpr E& error() & { return *error_; }
  constexpr const E& error() const& { return *error_; }
  constexpr E&& error() && { return std::move(*error_); }

private:
  std::optional<E> error_;
};

}  // namespace base_core

// Evaluates an expected; on error returns it from the enclosing function, else yields the value.
#define TRY(...)                                                             \
  ({                                                                         \
    auto try_result_ = (__VA_ARGS__);                                        \
    if (!try_result_) return ::base_core::unexpected(std::move(try_result_).error()); \
    std::move(try_result_).value();                                          \
  })

// Like TRY for an expected<void, E>.
#define TRY_VOID(...)                                                        \
  do {                                                                       \
    auto try_result_ = (__VA_ARGS__);                                        \
    if (!try_result_) return ::base_core::unexpected(std::move(try_result_).error()); \
  } while (0)
