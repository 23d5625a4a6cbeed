/*
 * Checks how keyboard shortcuts become text and how wide their drawn key caps are. Labels built
 * from a typed shortcut and rewritten labels from a text table must agree on this platform's
 * modifier words, while chord parsing decides where one key ends and the next begins. Width checks
 * run inside a harness frame because measuring needs a painter, and the column width must match
 * the widest row after its words are rewritten.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "wenlo_kit/fonts/fonts.hpp"
#include "wenlo_kit/look/look.hpp"
#include "wenlo_kit/menu/shortcut_keys.hpp"
#include "wenlo_kit/menu/shortcut_label.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;

namespace {
constexpr Modifiers kCtrl = Modifiers::ctrl_command();
// The flags are positional. Ctrl and command are both set here, yet the expected label names Ctrl
// once.
constexpr Modifiers kCtrlShift{false, true, true, false, true};
}  // namespace

TEST(ShortcutLabel, ModifiersThenTheKeysShortForm) {
  struct Case {
    KeyboardShortcut shortcut;
    const char* label;
  } cases[] = {
      {{kCtrl, Key::O}, "Ctrl+O"},
      {{kCtrlShift, Key::S}, "Ctrl+Shift+S"},
      {{Modifiers{true, true, true, false, false}, Key::F5}, "Ctrl+Alt+Shift+F5"},
      {{Modifiers{false, false, false, false, true}, Key::Z}, "Ctrl+Z"},  // command alone is Ctrl here
      {{{}, Key::Space}, "Space"},
      {{{}, Key::ArrowDown}, "↓"},
      {{Modifiers::shift_only(), Key::ArrowLeft}, "Shift+←"},
      {{kCtrl, Key::ArrowRight}, "Ctrl+→"},
      {{Modifiers::alt_only(), Key::ArrowUp}, "Alt+↑"},
      {{kCtrl, Key::Comma}, "Ctrl+,"},
      {{kCtrl, Key::Minus}, "Ctrl+−"},
      {{kCtrl, Key::Plus}, "Ctrl++"},
      {{{}, Key::OpenBracket}, "["},
      {{{}, Key::Num0}, "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shortcut_label_for_key(c.shortcut), std::optional<std::string>(c.label)) << c.label;
  }
  // Without a printable key the whole result is empty, rather than a dangling "Ctrl+".
  EXPECT_EQ(shortcut_label_for_key({kCtrl, Key::Count}), std::nullopt);
}

// Only modifier words change, so the " / " between alternatives survives. "Ctrl / Cmd+S" is the
// exception: both names mean Ctrl here, so the pair folds into one "Ctrl+S" instead of "Ctrl /
// Ctrl+S".
TEST(ShortcutLabel, TableKeysUseThisPlatformsWords) {
  struct Case {
    const char* keys;
    const char* shown;
  } cases[] = {
      {"Del / Esc / Cmd+Z", "Del / Esc / Ctrl+Z"},
      {"Ctrl / Cmd+S", "Ctrl+S"},
      {"Ctrl/Cmd+Shift+Z", "Ctrl+Shift+Z"},
      {"Cmd", "Ctrl"},
      {"Option+Drag", "Alt+Drag"},
      {"Option", "Alt"},
      {"Space", "Space"},
  };
  for (const auto& c : cases) EXPECT_EQ(shortcut_modifier_labels(c.keys), c.shown) << c.keys;
}

// A plus is a separator only when it has a key beside it to separate. In "Ctrl++" the first one
// splits and the last one is the key. Spaces around parts are trimmed, but " + " comes back whole,
// and empty input gives one empty part, not an empty list.
TEST(ShortcutKeys, ChordsSplitOnPlusAndKeepThePlusKey) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(shortcuts::parse_chord("Ctrl + Shift+Z"), (V{"Ctrl", "Shift", "Z"}));
  EXPECT_EQ(shortcuts::parse_chord("Ctrl++"), (V{"Ctrl", "+"}));
  EXPECT_EQ(shortcuts::parse_chord("+"), (V{"+"}));
  EXPECT_EQ(shortcuts::parse_chord(""), (V{""}));
  EXPECT_EQ(shortcuts::parse_chord(" + "), (V{" + "}));
}

TEST(ShortcutKeys, CapsSeparatorsAndTheWidestRow) {
  Harness h;
  install_look(h.ctx(), make_theme_key(KitAccent::Blue, ThemePreference::Dark, false, true));
  float single = 0, chord = 0, alternatives = 0, column = 0, kept = 0, none = 0;
  h.frame([&](Ui& root) {
    const Painter p = root.painter();
    single = shortcut_keys_width(p, "S");
    chord = shortcut_keys_width(p, "Ctrl+S");
    alternatives = shortcut_keys_width(p, "S / S");
    const ShortcutRow transport[] = {{"Space", "Play"}, {"S", "Stop"}};
    const ShortcutRow edit[] = {{"Cmd+Shift+Z / Ctrl+Y", "Redo"}};
    const ShortcutSection sections[] = {{"Transport", transport}, {"Edit", edit}};
    // The last argument acts as a minimum width. NaN must not spread into the result, 10000
    // outweighs every row, and with no sections the 12 passed in comes back.
    column = shortcuts::key_column_width(sections, p, std::numeric_limits<float>::quiet_NaN());
    kept = shortcuts::key_column_width(sections, p, 10000.0f);
    none = shortcuts::key_column_width({}, p, 12.0f);
    EXPECT_FLOAT_EQ(column, shortcut_keys_width(p, "Ctrl+Shift+Z / Ctrl+Y"));
  });
  EXPECT_FLOAT_EQ(single, 26.0f);  // a narrow key still gets a whole cap
  EXPECT_GT(chord, 2 * 26.0f + 8.0f);
  EXPECT_GT(alternatives, 2 * 26.0f + 8.0f);
  EXPECT_FALSE(std::isnan(column));
  EXPECT_EQ(kept, 10000.0f);
  EXPECT_EQ(none, 12.0f);
}

// Arrow keys are labelled with the arrow characters themselves, so the proportional font needs a
// glyph for each of the four.
TEST(ShortcutLabel, ArrowsAreInTheTextFonts) {
  Harness h;
  install_look(h.ctx(), make_theme_key(KitAccent::Blue, ThemePreference::Dark, false, true));
  h.frame([](Ui&) {});
  for (char32_t c : {U'←', U'↑', U'→', U'↓'}) {
    EXPECT_TRUE(fonts::has_glyph(h.ctx().fonts(), FontFamily::Proportional, c));
  }
}
