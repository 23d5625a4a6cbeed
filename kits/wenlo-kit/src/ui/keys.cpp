/*
 * Turns keys into names and names back into keys through one table, using the key's enum value as
 * the index.
 */
#include "wenlo_kit/ui/keys.hpp"

#include <array>

namespace wenlo_kit {

namespace {
// Names must stand in the order of the Key enum, or both lookups go wrong together. Surplus names
// fail to compile, but missing ones leave empty entries at the end.
constexpr std::array<std::string_view, static_cast<std::size_t>(Key::Count)> kNames = {
    "ArrowDown", "ArrowLeft", "ArrowRight", "ArrowUp",
    "Escape", "Tab", "Backspace", "Enter", "Space", "Insert", "Delete", "Home", "End", "PageUp", "PageDown",
    "Comma", "Minus", "Period", "Plus", "Equals", "Semicolon", "OpenBracket", "CloseBracket", "Backslash", "Slash",
    "Backtick", "Quote",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U",
    "V", "W", "X", "Y", "Z",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
};
}  // namespace

std::string_view key_name(Key key) {
  const auto i = static_cast<std::size_t>(key);
  return i < kNames.size() ? kNames[i] : std::string_view("?");
}

// The match is exact and case-sensitive: "a" finds nothing where "A" does.
std::optional<Key> key_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<Key>(i);
  }
  return std::nullopt;
}

}  // namespace wenlo_kit
