/*
 * Checks Theme values on their own, with no context or frame: accent rows, decoding of packed
 * keys, the base palettes and the colour mixing behind the tints. from_key picks palette, flags
 * and accent from a key, while with_accent swaps the accent colours of a finished theme. Expected
 * colours are written out as numbers, so a palette change has to be made here too.
 */
#include <gtest/gtest.h>

#include "wenlo_kit/theme/theme.hpp"

using namespace wenlo_kit;

namespace {

constexpr Color32 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Color32::from_rgb(r, g, b); }

}  // namespace

TEST(Theme, AccentRowsAndTheirTints) {
  struct Case {
    KitAccent accent;
    Color32 light_accent, light_strong, light_tint, dark_accent, dark_strong, dark_tint;
  } cases[] = {
      {KitAccent::Blue, rgb(67, 83, 255), rgb(52, 66, 212), rgb(226, 229, 248), rgb(79, 93, 240), rgb(148, 163, 255),
       rgb(29, 33, 59)},
      {KitAccent::Teal, rgb(11, 120, 114), rgb(8, 92, 88), rgb(222, 232, 236), rgb(15, 132, 124), rgb(94, 234, 212),
       rgb(20, 38, 43)},
      {KitAccent::Orange, rgb(198, 72, 14), rgb(156, 54, 8), rgb(237, 228, 228), rgb(204, 78, 18), rgb(253, 186, 116),
       rgb(47, 31, 28)},
      {KitAccent::Graphite, rgb(44, 47, 56), rgb(40, 43, 52), rgb(224, 226, 232), rgb(76, 80, 94), rgb(214, 218, 228),
       rgb(29, 31, 39)},
  };
  for (const auto& c : cases) {
    const Theme light = Theme::light_default().with_accent(c.accent);
    const Theme dark = Theme::dark_default().with_accent(c.accent);
    EXPECT_EQ(light.accent, c.light_accent);
    EXPECT_EQ(light.accent_strong, c.light_strong);
    EXPECT_EQ(light.accent_tint, c.light_tint);
    EXPECT_EQ(dark.accent, c.dark_accent);
    EXPECT_EQ(dark.accent_strong, c.dark_strong);
    EXPECT_EQ(dark.accent_tint, c.dark_tint);
    // The tint is bg_raised moved towards the accent, by 0.08 on light and 0.14 on dark. The table
    // pins the rounded result, these two lines the formula.
    EXPECT_EQ(light.accent_tint, theme::mix_color(light.bg_raised, light.accent, 0.08f));
    EXPECT_EQ(dark.accent_tint, theme::mix_color(dark.bg_raised, dark.accent, 0.14f));
    EXPECT_EQ(light.on_accent, Color32::white());
    EXPECT_EQ(dark.on_accent, Color32::white());
  }
}

TEST(Theme, KeyChoosesPaletteFlagsAndAccent) {
  // Key 0 means the system preference, which gives light when the desktop has no answer. Both
  // flags are clear, so it is compact, unlike dark_default().
  const Theme zero = Theme::from_key(0, std::nullopt);
  EXPECT_FALSE(zero.dark);
  EXPECT_FALSE(zero.comfortable);
  EXPECT_FALSE(zero.reduced_motion);
  EXPECT_EQ(zero.bg, rgb(248, 249, 252));

  // The accent starts at bit 24 and the preference at bit 16, with the two flags below. Dark is
  // asked for outright, so the light desktop is ignored.
  const Theme orange = Theme::from_key((2u << 24) | (2u << 16) | 0x100 | 1, ThemeMode::Light);
  EXPECT_TRUE(orange.dark);
  EXPECT_TRUE(orange.reduced_motion);
  EXPECT_TRUE(orange.comfortable);
  EXPECT_EQ(orange.accent, rgb(204, 78, 18));
  EXPECT_EQ(orange.accent_strong, rgb(253, 186, 116));
  EXPECT_EQ(orange.accent_tint, rgb(47, 31, 28));

  // Preference 0 follows the desktop, while 1 is light and 2 dark against the desktop's answer.
  // Values past those, 3 and 255, come out dark.
  struct Case {
    std::uint8_t preference;
    std::optional<ThemeMode> desktop;
    bool dark;
  } cases[] = {
      {0, std::nullopt, false}, {0, ThemeMode::Light, false}, {0, ThemeMode::Dark, true},
      {1, ThemeMode::Dark, false}, {2, ThemeMode::Light, true},  {3, std::nullopt, true},
      {255, ThemeMode::Light, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Theme::from_key(ThemeKey{c.preference} << 16, c.desktop).dark, c.dark) << int(c.preference);
  }
  EXPECT_EQ(Theme::from_key(make_theme_key(KitAccent::Teal, ThemePreference::Dark, false, true), std::nullopt),
            Theme::dark_default().with_accent(KitAccent::Teal));
}

TEST(Theme, DefaultsAreTheBasePalettes) {
  const Theme dark = Theme::dark_default();
  EXPECT_EQ(dark.bg, rgb(14, 15, 20));
  EXPECT_EQ(dark.surface, rgb(29, 32, 42));
  EXPECT_EQ(dark.warning, rgb(251, 191, 36));
  EXPECT_TRUE(dark.comfortable);
  EXPECT_FALSE(dark.reduced_motion);
  const Theme light = Theme::light_default();
  EXPECT_EQ(light.text_muted, rgb(92, 97, 110));
  EXPECT_EQ(light.danger, rgb(185, 28, 28));
  EXPECT_FALSE(light.dark);
}

TEST(Theme, MixColorRoundsHalvesUpAndIsAlwaysOpaque) {
  // Half of 255 is 127.5, which goes up to 128.
  EXPECT_EQ(theme::mix_color(rgb(0, 0, 0), rgb(255, 255, 255), 0.5f), rgb(128, 128, 128));
  EXPECT_EQ(theme::mix_color(Color32::transparent(), Color32::transparent(), 0.3f), rgb(0, 0, 0));
  // t is not clamped: it extrapolates, then the channel is clamped.
  EXPECT_EQ(theme::mix_color(rgb(100, 100, 100), rgb(200, 50, 0), 2.0f), rgb(255, 0, 0));
}
