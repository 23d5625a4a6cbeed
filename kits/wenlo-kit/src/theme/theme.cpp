/*
 * Builds themes: two base palettes, four accents laid over them, and the choice made by a packed
 * key. from_key settles dark or light, takes the matching default palette, copies the density and
 * motion flags, and finishes with with_accent. Each default palette already carries the blue
 * accent, so it is complete when used alone. with_accent derives the tint from the palette, which
 * is why it runs after the palette is set.
 */
#include "wenlo_kit/theme/theme.hpp"

#include <array>
#include <cmath>

#include "wenlo_kit/animation/animation.hpp"
#include "wenlo_kit/paint/color_ops.hpp"

namespace wenlo_kit {
namespace {

// Each mode has its own pair, so an accent can keep enough contrast on both light and dark
// backgrounds.
struct AccentRow {
  Color32 light_accent, light_strong, dark_accent, dark_strong;
};

constexpr Color32 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Color32::from_rgb(r, g, b); }

// Light accent, light strong accent, dark accent, dark strong accent; by KitAccent.
constexpr std::array<AccentRow, 4> kAccents{{
    {rgb(67, 83, 255), rgb(52, 66, 212), rgb(79, 93, 240), rgb(148, 163, 255)},
    {rgb(11, 120, 114), rgb(8, 92, 88), rgb(15, 132, 124), rgb(94, 234, 212)},
    {rgb(198, 72, 14), rgb(156, 54, 8), rgb(204, 78, 18), rgb(253, 186, 116)},
    {rgb(44, 47, 56), rgb(40, 43, 52), rgb(76, 80, 94), rgb(214, 218, 228)},
}};

float tint_factor(bool dark) { return dark ? 0.14f : 0.08f; }

}  // namespace

namespace theme {

// Moves from a to b by t and ignores both alphas, so the result is opaque. Channels 100 and 200 at
// 0.25 give 125.
Color32 mix_color(Color32 a, Color32 b, float t) {
  auto channel = [t](std::uint8_t x, std::uint8_t y) {
    const float v = std::round(static_cast<float>(y) * t + static_cast<float>(x) * (1.0f - t));
    // A t outside 0 to 1 can push a channel out of range, so it is clamped before the cast. fmax
    // also turns NaN into 0, where the cast would otherwise be undefined.
    return static_cast<std::uint8_t>(std::fmin(std::fmax(v, 0.0f), 255.0f));
  };
  return Color32::from_rgb(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b));
}

}  // namespace theme

Theme Theme::light_default() {
  Theme t;
  t.bg = Color32::from_rgb(248, 249, 252);
  t.bg_raised = Color32::from_rgb(240, 242, 247);
  t.surface = Color32::from_rgb(255, 255, 255);
  t.text = Color32::from_rgb(23, 25, 31);
  t.text_muted = Color32::from_rgb(92, 97, 110);
  t.border = Color32::from_rgb(223, 227, 236);
  t.surface_alt = Color32::from_rgb(232, 235, 243);
  t.danger = Color32::from_rgb(185, 28, 28);
  t.success = Color32::from_rgb(10, 114, 72);
  t.warning = Color32::from_rgb(164, 72, 0);
  t.dark = false;
  t.comfortable = true;
  // with_accent reads bg_raised and dark, so both must be set before this call.
  return t.with_accent(KitAccent::Blue);
}

Theme Theme::dark_default() {
  Theme t;
  t.bg = Color32::from_rgb(14, 15, 20);
  t.bg_raised = Color32::from_rgb(21, 23, 30);
  t.surface = Color32::from_rgb(29, 32, 42);
  t.text = Color32::from_rgb(244, 245, 250);
  t.text_muted = Color32::from_rgb(156, 162, 178);
  t.border = Color32::from_rgb(45, 49, 63);
  t.surface_alt = Color32::from_rgb(38, 42, 54);
  t.danger = Color32::from_rgb(250, 120, 108);
  t.success = Color32::from_rgb(52, 211, 153);
  t.warning = Color32::from_rgb(251, 191, 36);
  t.dark = true;
  t.comfortable = true;
  return t.with_accent(KitAccent::Blue);
}

Theme Theme::with_accent(std::uint8_t accent) const {
  // A number outside the table falls back to the first row, so an unknown accent in a key still
  // gives a usable theme.
  const AccentRow& row = kAccents[accent < kAccents.size() ? accent : 0];
  Theme t = *this;
  t.accent = dark ? row.dark_accent : row.light_accent;
  t.accent_strong = dark ? row.dark_strong : row.light_strong;
  t.on_accent = Color32::white();
  // The tint uses the new accent, so it follows that assignment. For light blue, (240, 242, 247)
  // moved 0.08 towards (67, 83, 255) gives (226, 229, 248).
  t.accent_tint = theme::mix_color(t.bg_raised, t.accent, tint_factor(dark));
  return t;
}

Theme Theme::with_accent(KitAccent accent) const { return with_accent(static_cast<std::uint8_t>(accent)); }

Theme Theme::from_key(ThemeKey key, std::optional<ThemeMode> desktop) {
  const std::uint8_t preference = key_preference(key);
  // Dark is the starting value, so a preference that is neither Light nor System ends up dark.
  bool dark = true;
  if (preference == static_cast<std::uint8_t>(ThemePreference::Light)) {
    dark = false;
  } else if (preference == static_cast<std::uint8_t>(ThemePreference::System)) {
    // An empty optional does not equal Dark, so System without a known desktop preference gives
    // the light theme.
    dark = desktop == ThemeMode::Dark;
  }
  Theme t = dark ? dark_default() : light_default();
  t.comfortable = key_comfortable(key);
  t.reduced_motion = key_reduced_motion(key);
  // Replaces the blue accent that came with the default palette, and its tint along with it.
  return t.with_accent(key_accent(key));
}

// Computed on each call from bg and text, so it follows a theme whose colours were changed by
// merge_style.
Color32 Theme::hairline() const { return color::mix(bg, text, 0.1f); }

float Theme::animate_bool(Context& ctx, WidgetId id, bool on, float duration, Easing easing) const {
  // The boolean becomes a target of 1 or 0, and the theme passes its own reduced_motion along so
  // callers need not supply it.
  return animation::transition(duration, easing, ctx, id, on ? 1.0f : 0.0f, reduced_motion, true).value;
}

}  // namespace wenlo_kit
