/*
 * Converts between a Theme and the toolkit's KitStyle, in both directions. apply_to_style writes
 * the theme's colours, spacing and motion into a style, and from_style reads a theme back from the
 * fields that hold them. merge_style is for a known theme whose style was edited afterwards: it
 * compares the style as installed with the current one and takes over just the differences. The
 * three share one mapping of theme colours to style fields, so a change to that mapping concerns
 * them all.
 */
#include "wenlo_kit/theme/theme.hpp"

#include <cmath>
#include <limits>

#include "wenlo_kit/paint/color_ops.hpp"

namespace wenlo_kit {
namespace {

using theme::mix_color;

constexpr Stroke stroke(float width, Color32 color) { return {width, color}; }

// The toolkit's faint colour composited over the panel: channel × (255 − α) / 255 (+127
// rounding) plus the faint channel, saturating.
Color32 over(Color32 faint, Color32 panel) {
  auto channel = [&](std::uint8_t p, std::uint8_t f) {
    // With alpha 20, a panel channel of 240 and a faint channel of 10 give 221 + 10 = 231. At
    // alpha 255 the panel term is 0, so an opaque faint colour simply replaces the panel.
    const unsigned v = (unsigned{p} * (255u - faint.a) + 127u) / 255u + f;
    return static_cast<std::uint8_t>(std::min(v, 255u));
  };
  return {channel(panel.r, faint.r), channel(panel.g, faint.g), channel(panel.b, faint.b), channel(panel.a, faint.a)};
}

// Scales alpha together with the colour channels, which keeps a premultiplied colour valid and
// makes it fainter, ready for over.
Color32 scaled(Color32 c, float factor) {
  auto channel = [factor](std::uint8_t x) {
    return static_cast<std::uint8_t>(std::clamp(std::floor(x * factor + 0.5f), 0.0f, 255.0f));
  };
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

// Must equal tint_factor in theme.cpp, or a theme read back from a style would get another
// accent_tint than with_accent gives.
float tint(bool dark) { return dark ? 0.14f : 0.08f; }

}  // namespace

void Theme::apply_to_style(KitStyle& style) const {
  // Saved first because the whole Visuals object is replaced below. The caller's text rendering
  // choice is the one visual setting that survives.
  const TextRendering text_rendering = style.visuals.text_rendering;
  Visuals& v = style.visuals;
  // Starting from the toolkit's defaults keeps leftovers of an earlier theme out. It has to come
  // before the assignments that follow, since it would wipe them.
  v = dark ? Visuals::dark() : Visuals::light();
  v.text_rendering = text_rendering;

  v.override_text_color = text;
  v.weak_text_color = text_muted;
  v.text_edit_bg_color = surface;
  v.panel_fill = bg;
  v.window_fill = surface;
  v.extreme_bg_color = surface;
  v.faint_bg_color = bg_raised;
  // The selection fill, the selection stroke colour and the hyperlink colour hold accent,
  // on_accent and accent_strong. from_style and merge_style read them back from these fields.
  v.selection_fill = accent;
  v.selection_stroke = stroke(1, on_accent);
  v.hyperlink_color = accent_strong;
  v.error_fg_color = danger;
  v.warn_fg_color = warning;
  v.window_stroke = stroke(1, border);
  v.window_corner_radius = CornerRadius::same(10);
  v.menu_corner_radius = CornerRadius::same(10);
  // Black needs far more alpha to show as a shadow on a dark background, hence 150 against 38.
  const Color32 shadow = Color32::from_rgba_unmultiplied(0, 0, 0, dark ? 150 : 38);
  v.window_shadow = Shadow{{0, 10}, dark ? 36.0f : 30.0f, 0, shadow};
  v.popup_shadow = Shadow{{0, dark ? 14.0f : 10.0f}, dark ? 36.0f : 30.0f, 0, shadow};
  v.text_cursor.stroke = stroke(1.5f, accent_strong);
  v.slider_trailing_fill = true;

  WidgetStates& w = v.widgets;
  w.noninteractive.bg_stroke = stroke(1, border);
  w.noninteractive.fg_stroke = stroke(1, text);
  w.inactive.bg_fill = bg_raised;
  // A button at rest is 0.35 of the way from bg_raised to surface_alt. In the light theme, red
  // goes from 240 towards 232 and rounds to 237.
  w.inactive.weak_bg_fill = mix_color(bg_raised, surface_alt, 0.35f);
  w.inactive.bg_stroke = stroke(1, mix_color(bg_raised, border, 0.55f));
  w.inactive.fg_stroke = stroke(1.25f, text);
  w.inactive.corner_radius = CornerRadius::same(6);
  w.hovered.bg_fill = mix_color(bg_raised, accent, dark ? 0.14f : 0.06f);
  w.hovered.weak_bg_fill = mix_color(surface, accent, dark ? 0.14f : 0.07f);
  w.hovered.bg_stroke = stroke(1, mix_color(border, accent, 0.55f));
  w.hovered.fg_stroke = stroke(1.5f, accent_strong);
  w.hovered.corner_radius = CornerRadius::same(6);
  // No growth on hover or press, so a widget keeps its outline and does not reach into its
  // neighbours.
  w.hovered.expansion = 0;
  // A pressed widget and one with an open menu look alike, so a menu button keeps its pressed look
  // while its menu shows.
  for (WidgetVisuals* pressed : {&w.active, &w.open}) {
    pressed->bg_fill = accent_tint;
    pressed->weak_bg_fill = accent_tint;
    pressed->bg_stroke = stroke(1, accent);
    pressed->fg_stroke = stroke(1.5f, accent_strong);
    pressed->corner_radius = CornerRadius::same(6);
    pressed->expansion = 0;
  }

  Spacing& s = style.spacing;
  s.item_spacing = comfortable ? Vec2{8, 8} : Vec2{6, 4};
  s.button_padding = comfortable ? Vec2{10, 5} : Vec2{8, 3};
  // from_style tells the density by this height, with 28 or more read as comfortable. The compact
  // value has to stay below that.
  s.interact_size.y = comfortable ? 28.0f : 24.0f;
  s.icon_width = comfortable ? 16.0f : 14.0f;
  s.icon_width_inner = comfortable ? 10.0f : 8.0f;
  s.icon_spacing = comfortable ? 8.0f : 6.0f;
  s.menu_margin = Margin::same(5);
  s.slider_rail_height = 3;
  // The thin floating bars, opaque while the pointer is away or over the area, softer on the bar.
  s.scroll = ScrollStyle{};
  s.scroll.floating = true;
  s.scroll.bar_width = 10;
  s.scroll.floating_width = 2;
  s.scroll.floating_allocated_width = 6;
  s.scroll.handle_min_length = 12;
  s.scroll.bar_inner_margin = 4;
  s.scroll.bar_outer_margin = 0;
  s.scroll.foreground_color = false;
  s.scroll.dormant_background_opacity = 1;
  s.scroll.active_background_opacity = 1;
  s.scroll.interact_background_opacity = 0.6f;
  s.scroll.dormant_handle_opacity = 1;
  s.scroll.active_handle_opacity = 1;
  s.scroll.interact_handle_opacity = 0.6f;

  style.interaction.tooltip_delay = 0.45f;
  if (reduced_motion) {
    // Zero is also the mark by which from_style recognises reduced motion.
    style.animation_time = 0;
    style.scroll_animation = {std::numeric_limits<float>::infinity(), 0, 0};
  } else {
    style.animation_time = 0.14f;
    style.scroll_animation = {1000, 0.1f, 0.3f};
  }
}

// Rebuilds a theme when just a style is known. The mode's default palette fills in what the style
// does not hold, such as success, which apply_to_style does not write.
Theme Theme::from_style(const KitStyle& style) {
  const Visuals& v = style.visuals;
  Theme t = v.dark_mode ? dark_default() : light_default();
  t.bg = v.panel_fill;
  // The faint colour may be translucent, so it is laid over the panel to get the opaque tone seen
  // on screen.
  t.bg_raised = over(v.faint_bg_color, v.panel_fill);
  t.surface = v.window_fill;
  t.text = v.text_color();
  t.text_muted = v.weak_text_color;
  t.border = v.widgets.noninteractive.bg_stroke.color;
  t.accent = v.selection_fill;
  t.accent_strong = v.hyperlink_color;
  t.on_accent = v.selection_stroke.color;
  // Gives nearly the same tint as mix_color. For the dark blue accent, red 79 scales to 11 and
  // alpha 255 to 36, so over a raised red of 21 the result is 18 + 11 = 29.
  t.accent_tint = over(scaled(t.accent, tint(t.dark)), t.bg_raised);
  // After apply_to_style this field holds a mix of surface and accent, so the value read here is
  // an approximation. merge_style keeps the exact surface_alt as long as the field is unchanged.
  t.surface_alt = v.widgets.hovered.weak_bg_fill;
  t.danger = v.error_fg_color;
  t.warning = v.warn_fg_color;
  // Written as a negation so that NaN, like zero or a negative time, counts as reduced motion.
  t.reduced_motion = !(style.animation_time > 0);
  t.comfortable = style.spacing.interact_size.y >= 28;
  return t;
}

// Here base is the style as the theme installed it and current is the style now. Fields that are
// equal in both keep the theme's own value, including values a style cannot give back exactly.
// success and comfortable are kept as they are unless the mode changed.
Theme Theme::merge_style(const KitStyle& base, const KitStyle& current) const {
  const Visuals& b = base.visuals;
  const Visuals& c = current.visuals;
  // With the mode switched, nearly all colours differ and the old palette no longer fits, so the
  // theme is read afresh from the current style.
  if (b.dark_mode != c.dark_mode) return from_style(current);
  Theme t = *this;
  const Color32 panel = c.panel_fill;
  const bool panel_changed = panel != b.panel_fill;
  if (panel_changed) t.bg = panel;
  bool accent_changed = false;
  if (c.faint_bg_color != b.faint_bg_color) {
    t.bg_raised = over(c.faint_bg_color, panel);
    // The tint is mixed from bg_raised, so a new raised colour calls for a new tint even if the
    // accent is the same.
    accent_changed = true;
  } else if (panel_changed && !c.faint_bg_color.is_opaque()) {
    t.bg_raised = over(c.faint_bg_color, panel);
  }
  if (c.window_fill != b.window_fill) t.surface = c.window_fill;
  if (c.text_color() != b.text_color()) t.text = c.text_color();
  if (c.weak_text_color != b.weak_text_color) t.text_muted = c.weak_text_color;
  if (c.widgets.noninteractive.bg_stroke.color != b.widgets.noninteractive.bg_stroke.color) {
    t.border = c.widgets.noninteractive.bg_stroke.color;
  }
  // Covers the three ways the tint can go stale. It must come after the bg_raised update above,
  // because mix_color reads the new value.
  if (c.selection_fill != b.selection_fill || accent_changed || (panel_changed && !c.faint_bg_color.is_opaque())) {
    t.accent = c.selection_fill;
    t.accent_tint = mix_color(t.bg_raised, t.accent, tint(t.dark));
  }
  if (c.hyperlink_color != b.hyperlink_color) t.accent_strong = c.hyperlink_color;
  if (c.selection_stroke.color != b.selection_stroke.color) t.on_accent = c.selection_stroke.color;
  if (c.widgets.hovered.weak_bg_fill != b.widgets.hovered.weak_bg_fill) t.surface_alt = c.widgets.hovered.weak_bg_fill;
  if (c.error_fg_color != b.error_fg_color) t.danger = c.error_fg_color;
  if (c.warn_fg_color != b.warn_fg_color) t.warning = c.warn_fg_color;
  const float ba = base.animation_time, ca = current.animation_time;
  // With an unchanged time the theme's own flag stays, so it is not guessed again from the style.
  if (ba != ca || std::isnan(ba) || std::isnan(ca)) t.reduced_motion = !(ca > 0);
  return t;
}

}  // namespace wenlo_kit
