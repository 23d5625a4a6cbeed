#pragma once
// Logical keys, modifiers and pointer buttons, as the window layer reports them.
#include <cstdint>
#include <optional>
#include <string_view>

namespace wenlo_kit {

enum class Key : std::uint8_t {
  ArrowDown, ArrowLeft, ArrowRight, ArrowUp,
  Escape, Tab, Backspace, Enter, Space, Insert, Delete, Home, End, PageUp, PageDown,
  Comma, Minus, Period, Plus, Equals, Semicolon, OpenBracket, CloseBracket, Backslash, Slash,
  Backtick, Quote,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

// The key's name as the scripts and records spell it ("ArrowUp", "A", "F5").
std::string_view key_name(Key key);
std::optional<Key> key_from_name(std::string_view name);

// Five flags, in this order. `command` is the platform's command key: Ctrl here.
struct Modifiers {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool mac_cmd = false;
  bool command = false;

  static constexpr Modifiers none() { return {}; }
  static constexpr Modifiers ctrl_command() { return {false, true, false, false, true}; }
  static constexpr Modifiers shift_only() { return {false, false, true, false, false}; }
  static constexpr Modifiers alt_only() { return {true, false, false, false, false}; }
  constexpr bool any() const { return alt || ctrl || shift || mac_cmd || command; }
  constexpr bool operator==(const Modifiers&) const = default;
};

// Which presses a consuming operation takes.
enum class KeyPattern : std::uint8_t {
  Plain,    // neither ctrl nor command; alt and shift not looked at
  Command,  // command held; the rest not looked at
  Shift,    // shift held, neither ctrl nor command
};
constexpr bool matches(KeyPattern pattern, const Modifiers& m) {
  switch (pattern) {
    case KeyPattern::Plain: return !m.ctrl && !m.command;
    case KeyPattern::Command: return m.command;
    case KeyPattern::Shift: return m.shift && !m.ctrl && !m.command;
  }
  return false;
}

enum class PointerButton : std::uint8_t { Primary, Secondary, Middle, Extra1, Extra2 };
inline constexpr int kPointerButtons = 5;

}  // namespace wenlo_kit
