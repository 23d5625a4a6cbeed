#pragma once
// Keyboard shortcuts as the kit shows them: the hint of a button or menu row, and the key texts
// of a shortcut table in this platform's modifier words.
#include <optional>
#include <string>
#include <string_view>

#include "wenlo_kit/ui/keys.hpp"

namespace wenlo_kit {

struct KeyboardShortcut {
  Modifiers modifiers;
  Key key = Key::A;
  constexpr bool operator==(const KeyboardShortcut&) const = default;
};

// The toolkit's name of a key ("Down", "Comma", "F5"); nothing for a key without one.
std::optional<std::string_view> key_display_name(Key key);
// The toolkit's symbol of a key ("," for Comma, "−" for Minus); nothing when it has none.
std::optional<std::string_view> key_symbol(Key key);

// "Ctrl+Shift+S"; arrow keys end in "↓", "←", "→" or "↑" and punctuation in its symbol
// ("Ctrl+,"). Nothing when the key has no name. Command is Ctrl here.
std::optional<std::string> shortcut_label_for_key(const KeyboardShortcut& shortcut);

// A shortcut table's keys text with Cmd and Option spelled as Ctrl and Alt.
std::string shortcut_modifier_labels(std::string_view keys);

}  // namespace wenlo_kit
