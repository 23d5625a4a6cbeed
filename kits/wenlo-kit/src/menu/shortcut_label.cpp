#include "wenlo_kit/menu/shortcut_label.hpp"

#include <array>

namespace wenlo_kit {

namespace {

constexpr std::array<std::string_view, static_cast<std::size_t>(Key::Count)> kDisplayNames = {
    "Down", "Left", "Right", "Up",
    "Escape", "Tab", "Backspace", "Enter", "Space", "Insert", "Delete", "Home", "End", "PageUp", "PageDown",
    "Comma", "Minus", "Period", "Plus", "Equals", "Semicolon", "OpenBracket", "CloseBracket", "Backslash", "Slash",
    "Backtick", "Quote",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U",
    "V", "W", "X", "Y", "Z",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
};

// The short form a label ends in: arrows as arrows, punctuation as itself.
std::string_view short_form(Key key, std::string_view name) {
  switch (key) {
    case Key::ArrowDown: return "↓";
    case Key::ArrowLeft: return "←";
    case Key::ArrowRight: return "→";
    case Key::ArrowUp: return "↑";
    default: return key_symbol(key).value_or(name);
  }
}

// The toolkit's own formatting: modifier names, then the key's name, joined by "+".
std::string format_shortcut(const KeyboardShortcut& s, std::string_view key) {
  std::string out;
  const auto append = [&](bool on, std::string_view word) {
    if (!on) return;
    if (!out.empty()) out += '+';
    out += word;
  };
  append(s.modifiers.ctrl || s.modifiers.command, "Ctrl");
  append(s.modifiers.alt, "Alt");
  append(s.modifiers.shift, "Shift");
  if (!out.empty()) out += '+';
  out += key;
  return out;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

}  // namespace

std::optional<std::string_view> key_display_name(Key key) {
  const auto i = static_cast<std::size_t>(key);
  if (i >= kDisplayNames.size()) return std::nullopt;
  return kDisplayNames[i];
}

std::optional<std::string_view> key_symbol(Key key) {
  switch (key) {
    case Key::Comma: return ",";
    case Key::Minus: return "−";
    case Key::Period: return ".";
    case Key::Plus: return "+";
    case Key::Equals: return "=";
    case Key::Semicolon: return ";";
    case Key::OpenBracket: return "[";
    case Key::CloseBracket: return "]";
    case Key::Backslash: return "\\";
    case Key::Slash: return "/";
    case Key::Backtick: return "`";
    case Key::Quote: return "'";
    default: return std::nullopt;
  }
}

std::optional<std::string> shortcut_label_for_key(const KeyboardShortcut& shortcut) {
  const auto name = key_display_name(shortcut.key);
  if (!name) return std::nullopt;
  std::string text = format_shortcut(shortcut, *name);
  const std::string_view short_key = short_form(shortcut.key, *name);
  if (short_key == *name) return text;
  const std::string_view symbol_or_name = key_symbol(shortcut.key).value_or(*name);
  for (std::string_view ending : {*name, symbol_or_name}) {
    if (std::string_view(text).ends_with(ending)) {
      text.replace(text.size() - ending.size(), ending.size(), short_key);
      return text;
    }
  }
  return text;
}

std::string shortcut_modifier_labels(std::string_view keys) {
  std::string out(keys);
  replace_all(out, "Ctrl / Cmd", "Ctrl");
  replace_all(out, "Ctrl/Cmd", "Ctrl");
  replace_all(out, "Cmd+", "Ctrl+");
  replace_all(out, "Cmd", "Ctrl");
  replace_all(out, "Option+", "Alt+");
  replace_all(out, "Option", "Alt");
  return out;
}

}  // namespace wenlo_kit
