/*
 * Builds the dark and light looks and decides which of them is in force. Visuals fills in the
 * colours, KitStyle wraps them with its other defaults, and StyleSet holds one shared, read-only
 * style per theme. A caller first gets the mode from active(), which weighs the user's preference
 * against what the system reports, and replaces a theme's style through set_style_of().
 */
#include "wenlo_kit/ui/kit_style.hpp"

#include <utility>

namespace wenlo_kit {

namespace {
constexpr Color32 gray(std::uint8_t v) { return {v, v, v, 255}; }
constexpr Stroke stroke(float w, Color32 c) { return {w, c}; }
}  // namespace

Visuals Visuals::dark() {
  Visuals v;
  v.dark_mode = true;
  // These rows are filled by position, so a change in the order of the fields would silently shift
  // values between members of the same type.
  v.widgets.noninteractive = {gray(27), gray(27), stroke(1, gray(60)), CornerRadius::same(2), stroke(1, gray(140)), 0};
  v.widgets.inactive = {gray(60), gray(60), Stroke::none(), CornerRadius::same(2), stroke(1, gray(180)), 0};
  v.widgets.hovered = {gray(70), gray(70), stroke(1, gray(150)), CornerRadius::same(3), stroke(1.5f, gray(240)), 1};
  v.widgets.active = {gray(55), gray(55), stroke(1, Color32::white()), CornerRadius::same(2), stroke(2, Color32::white()), 1};
  v.widgets.open = {gray(27), gray(45), stroke(1, gray(60)), CornerRadius::same(2), stroke(1, gray(210)), 0};
  v.weak_text_color = gray(100);
  v.selection_fill = Color32::from_rgb(0, 92, 128);
  v.selection_stroke = stroke(1, Color32::from_rgb(192, 222, 255));
  v.hyperlink_color = Color32::from_rgb(90, 170, 255);
  // Premultiplied with zero alpha, this adds light instead of covering: blended over the gray 27
  // panel it gives gray 32.
  v.faint_bg_color = Color32::from_rgba_premultiplied(5, 5, 5, 0);
  v.extreme_bg_color = gray(10);
  v.code_bg_color = gray(64);
  v.warn_fg_color = Color32::from_rgb(255, 143, 0);
  v.error_fg_color = Color32::from_rgb(255, 0, 0);
  v.window_corner_radius = CornerRadius::same(6);
  // Black at alpha 96 takes away at most about 38 percent of the light beneath (96 / 255); the
  // light theme uses 25, about 10 percent, as shadows stand out more on pale ground.
  v.window_shadow = Shadow{{10, 20}, 15, 0, Color32::from_rgba_premultiplied(0, 0, 0, 96)};
  v.window_fill = gray(27);
  v.window_stroke = stroke(1, gray(60));
  v.menu_corner_radius = CornerRadius::same(6);
  v.panel_fill = gray(27);
  v.popup_shadow = Shadow{{6, 10}, 8, 0, Color32::from_rgba_premultiplied(0, 0, 0, 96)};
  v.text_cursor.stroke = stroke(2, Color32::from_rgb(192, 222, 255));
  // The curve 2c - c² lifts partial coverage, 0.5 to 0.75 for example, so that thin light strokes
  // hold up on a dark ground. The light theme stays linear.
  v.text_rendering.alpha_from_coverage = TextRendering::AlphaFromCoverage::TwoCoverageMinusCoverageSq;
  return v;
}

Visuals Visuals::light() {
  Visuals v;
  v.dark_mode = false;
  v.widgets.noninteractive = {gray(248), gray(248), stroke(1, gray(190)), CornerRadius::same(2), stroke(1, gray(80)), 0};
  v.widgets.inactive = {gray(230), gray(230), Stroke::none(), CornerRadius::same(2), stroke(1, gray(60)), 0};
  v.widgets.hovered = {gray(220), gray(220), stroke(1, gray(105)), CornerRadius::same(3), stroke(1.5f, Color32::black()), 1};
  v.widgets.active = {gray(165), gray(165), stroke(1, Color32::black()), CornerRadius::same(2), stroke(2, Color32::black()), 1};
  v.widgets.open = {gray(220), gray(220), stroke(1, gray(160)), CornerRadius::same(2), stroke(1, Color32::black()), 0};
  v.weak_text_color = gray(160);
  v.selection_fill = Color32::from_rgb(144, 209, 255);
  v.selection_stroke = stroke(1, Color32::from_rgb(0, 83, 125));
  v.hyperlink_color = Color32::from_rgb(0, 155, 255);
  v.faint_bg_color = gray(248);
  v.extreme_bg_color = gray(255);
  v.code_bg_color = gray(230);
  v.warn_fg_color = Color32::from_rgb(255, 100, 0);
  v.error_fg_color = Color32::from_rgb(255, 0, 0);
  v.window_corner_radius = CornerRadius::same(6);
  v.window_shadow = Shadow{{10, 20}, 15, 0, Color32::from_rgba_premultiplied(0, 0, 0, 25)};
  v.window_fill = gray(248);
  v.window_stroke = stroke(1, gray(190));
  v.menu_corner_radius = CornerRadius::same(6);
  v.panel_fill = gray(248);
  v.popup_shadow = Shadow{{6, 10}, 8, 0, Color32::from_rgba_premultiplied(0, 0, 0, 25)};
  v.text_cursor.stroke = stroke(2, Color32::from_rgb(0, 83, 125));
  v.text_rendering.alpha_from_coverage = TextRendering::AlphaFromCoverage::Linear;
  return v;
}

// Just the visuals are set here and in light(); spacing, interaction and the rest keep the
// defaults of KitStyle, so switching themes does not move the layout.
KitStyle KitStyle::dark() {
  KitStyle s;
  s.visuals = Visuals::dark();
  return s;
}

KitStyle KitStyle::light() {
  KitStyle s;
  s.visuals = Visuals::light();
  return s;
}

// Both pointers are filled from the start, and set_style_of() refuses null, so neither theme is
// ever without a style.
StyleSet::StyleSet()
    : dark_(std::make_shared<const KitStyle>(KitStyle::dark())),
      light_(std::make_shared<const KitStyle>(KitStyle::light())) {}

ThemeMode StyleSet::active() const {
  switch (preference_) {
    case StylePreference::Dark: return ThemeMode::Dark;
    case StylePreference::Light: return ThemeMode::Light;
    case StylePreference::System: break;
  }
  // Reached when the preference is to follow the system; until the system has reported a mode,
  // dark is used.
  return system_.value_or(ThemeMode::Dark);
}

// Swaps the pointer and leaves the old style untouched, so anyone still holding it keeps a valid,
// unchanged object.
void StyleSet::set_style_of(ThemeMode mode, StyleRef style) {
  if (!style) return;
  (mode == ThemeMode::Dark ? dark_ : light_) = std::move(style);
}

}  // namespace wenlo_kit
