#pragma once
// The kit's colour theme and the packed key that selects one.
#include <cstdint>
#include <optional>

#include "wenlo_kit/animation/easing.hpp"
#include "wenlo_kit/core/color.hpp"
#include "wenlo_kit/core/widget_id.hpp"
#include "wenlo_kit/ui/kit_style.hpp"

namespace wenlo_kit {

class Context;

// Bits 24..31 accent, 16..23 preference, bit 8 reduced motion, bit 0 comfortable density.
using ThemeKey = std::uint32_t;

enum class ThemePreference : std::uint8_t { System = 0, Light = 1, Dark = 2 };
enum class KitAccent : std::uint8_t { Blue = 0, Teal = 1, Orange = 2, Graphite = 3 };

constexpr ThemeKey make_theme_key(KitAccent accent, ThemePreference preference, bool reduced_motion,
                                  bool comfortable) {
  return (ThemeKey{static_cast<std::uint8_t>(accent)} << 24) |
         (ThemeKey{static_cast<std::uint8_t>(preference)} << 16) | (reduced_motion ? 0x100u : 0u) |
         (comfortable ? 1u : 0u);
}
constexpr std::uint8_t key_accent(ThemeKey key) { return static_cast<std::uint8_t>(key >> 24); }
constexpr std::uint8_t key_preference(ThemeKey key) { return static_cast<std::uint8_t>(key >> 16); }
constexpr bool key_reduced_motion(ThemeKey key) { return (key & 0x100u) != 0; }
constexpr bool key_comfortable(ThemeKey key) { return (key & 1u) != 0; }

struct Theme {
  Color32 bg;             // panel and window-content background
  Color32 bg_raised;      // faint fills, resting fill of inactive widgets, base of the tint
  Color32 surface;        // windows, popups, cards, text-edit and sunken backgrounds
  Color32 text;           // primary text and foreground strokes
  Color32 text_muted;     // secondary text
  Color32 border;         // hairlines, outlines, window stroke
  Color32 accent;         // selection fill, primary emphasis
  Color32 accent_strong;  // links, hover and active strokes, text cursor
  Color32 on_accent;      // drawn on an accent fill; always white
  Color32 accent_tint;    // faint accent wash: pressed and open fills, selected rows
  Color32 surface_alt;    // hover and pressed fills
  Color32 danger;
  Color32 success;
  Color32 warning;
  bool reduced_motion = false;
  bool dark = false;
  bool comfortable = true;

  // The palette the key names; the desktop report is read only for the System preference.
  static Theme from_key(ThemeKey key, std::optional<ThemeMode> desktop);
  static Theme dark_default();
  static Theme light_default();
  // Accent, strong accent, on-accent and tint replaced; an unknown accent counts as Blue.
  Theme with_accent(KitAccent accent) const;
  Theme with_accent(std::uint8_t accent) const;
  // One tenth of the way from the background to the text.
  Color32 hairline() const;

  // Writes the theme into a toolkit style: visuals from the toolkit's dark or light defaults
  // (text rendering kept), widget states, density spacing, scroll bars and motion.
  void apply_to_style(KitStyle& style) const;
  // The theme that best describes a style the kit did not write.
  static Theme from_style(const KitStyle& style);
  // This theme with every value a caller changed between `base` (the style it was written
  // into) and `current` carried over.
  Theme merge_style(const KitStyle& base, const KitStyle& current) const;

  // A fade toward 1 while `on`, 0 otherwise, honouring reduced motion, scaled by distance.
  float animate_bool(Context& ctx, WidgetId id, bool on, float duration, Easing easing) const;

  friend bool operator==(const Theme&, const Theme&) = default;
};

namespace theme {

// Opaque colour between a (t = 0) and b (t = 1), per channel in f32, halves away from zero;
// t is not clamped.
Color32 mix_color(Color32 a, Color32 b, float t);

}  // namespace theme
}  // namespace wenlo_kit
