/*
 * Builds the text of keyboard shortcut hints. A KeyboardShortcut is first written out with its
 * key's full name, which is then swapped for an arrow or punctuation mark where there is one; a
 * key out of range gives no label. Free text takes a separate route, where ordered replacements
 * turn Cmd and Option into Ctrl and Alt. Neither route keeps any state.
 */
#include "wenlo_kit/menu/shortcut_label.hpp"

namespace wenlo_kit {

namespace {

// The short form a label ends in: arrows as arrows, punctuation as itself.
std::string_view short_form(Key key, std::string_view name) {
  switch (key) {
    case Key::ArrowDown: return "↓";
    case Key::ArrowLeft: return "←";
    case Key::ArrowRight: return "→";
    case Key::ArrowUp: return "↑";
    // Without a symbol the name comes back unchanged, which tells shortcut_label_for_key that
    // there is nothing to replace.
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
  // Ctrl and Command share one word, so a shortcut with both set still shows a single "Ctrl".
  append(s.modifiers.ctrl || s.modifiers.command, "Ctrl");
  append(s.modifiers.alt, "Alt");
  append(s.modifiers.shift, "Shift");
  if (!out.empty()) out += '+';
  out += key;
  return out;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  // The search resumes after the inserted text, so a replacement is not matched again. An empty
  // from would match at every position and the loop would not end.
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

}  // namespace

// The input names, with the arrows as bare directions.
std::optional<std::string_view> key_display_name(Key key) {
  switch (key) {
    case Key::ArrowDown: return "Down";
    case Key::ArrowLeft: return "Left";
    case Key::ArrowRight: return "Right";
    case Key::ArrowUp: return "Up";
    default: break;
  }
  if (static_cast<std::size_t>(key) >= static_cast<std::size_t>(Key::Count)) return std::nullopt;
  return key_name(key);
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
    // Matching at the end leaves the modifiers alone: "Ctrl+Up" ends in "Up" and becomes "Ctrl+↑".
    if (std::string_view(text).ends_with(ending)) {
      text.replace(text.size() - ending.size(), ending.size(), short_key);
      return text;
    }
  }
  return text;
}

std::string shortcut_modifier_labels(std::string_view keys) {
  std::string out(keys);
  // The combined forms go first. If "Cmd" were replaced before them, "Ctrl/Cmd+K" would become
  // "Ctrl/Ctrl+K" instead of "Ctrl+K".
  replace_all(out, "Ctrl / Cmd", "Ctrl");
  replace_all(out, "Ctrl/Cmd", "Ctrl");
  replace_all(out, "Cmd+", "Ctrl+");
  replace_all(out, "Cmd", "Ctrl");
  replace_all(out, "Option+", "Alt+");
  replace_all(out, "Option", "Alt");
  return out;
}

}  // namespace wenlo_kit
