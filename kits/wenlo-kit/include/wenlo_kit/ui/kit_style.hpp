#pragma once
// The toolkit style: spacing, visuals and text styles that plain widgets draw from. One shared
// style per dark and light mode; styles are compared by identity (the shared object), not value.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "wenlo_kit/core/color.hpp"
#include "wenlo_kit/paint/painter.hpp"
#include "wenlo_kit/paint/text_layout.hpp"

namespace wenlo_kit {

struct Margin {
  float left = 0.0f;
  float right = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;
  static constexpr Margin same(float v) { return {v, v, v, v}; }
  static constexpr Margin symmetric(float x, float y) { return {x, x, y, y}; }
  constexpr Vec2 sum() const { return {left + right, top + bottom}; }
  constexpr Vec2 left_top() const { return {left, top}; }
  constexpr bool operator==(const Margin&) const = default;
  Rect shrink(const Rect& r) const { return {{r.min.x + left, r.min.y + top}, {r.max.x - right, r.max.y - bottom}}; }
  Rect expand(const Rect& r) const { return {{r.min.x - left, r.min.y - top}, {r.max.x + right, r.max.y + bottom}}; }
};

enum class TextStyle : std::uint8_t { Small, Body, Monospace, Button, Heading, Count };

struct WidgetVisuals {
  Color32 bg_fill;       // background of framed widgets
  Color32 weak_bg_fill;  // background of buttons
  Stroke bg_stroke;      // outline
  CornerRadius corner_radius;
  Stroke fg_stroke;      // text and marks
  float expansion = 0.0f;  // growth on hover
  constexpr bool operator==(const WidgetVisuals&) const = default;
};

struct WidgetStates {
  WidgetVisuals noninteractive, inactive, hovered, active, open;
  constexpr bool operator==(const WidgetStates&) const = default;
};

// The group of text-rendering settings that is kept identical in the dark and light styles.
struct TextRendering {
  enum class AlphaFromCoverage : std::uint8_t { Linear, Gamma, TwoCoverageMinusCoverageSq };
  AlphaFromCoverage alpha_from_coverage = AlphaFromCoverage::Linear;
  float gamma = 1.0f;
  constexpr bool operator==(const TextRendering&) const = default;
};

struct TextCursorStyle {
  Stroke stroke;
  bool blink = true;
  float on_duration = 0.5f;
  float off_duration = 0.5f;
  constexpr bool operator==(const TextCursorStyle&) const = default;
};

struct Visuals {
  bool dark_mode = true;
  std::optional<Color32> override_text_color;
  Color32 weak_text_color;
  std::optional<Color32> text_edit_bg_color;
  WidgetStates widgets;
  Color32 selection_fill;
  Stroke selection_stroke;
  Color32 hyperlink_color;
  Color32 faint_bg_color;
  Color32 extreme_bg_color;
  Color32 code_bg_color;
  Color32 warn_fg_color;
  Color32 error_fg_color;
  CornerRadius window_corner_radius;
  Shadow window_shadow;
  Color32 window_fill;
  Stroke window_stroke;
  CornerRadius menu_corner_radius;
  Color32 panel_fill;
  Shadow popup_shadow;
  TextCursorStyle text_cursor;
  bool slider_trailing_fill = false;
  float disabled_alpha = 0.5f;
  TextRendering text_rendering;

  static Visuals dark();
  static Visuals light();
  // Text colour of plain labels.
  Color32 text_color() const { return override_text_color.value_or(widgets.noninteractive.fg_stroke.color); }
  bool operator==(const Visuals&) const = default;
};

struct ScrollStyle {
  bool floating = true;
  float bar_width = 10.0f;
  float floating_width = 2.0f;
  float floating_allocated_width = 0.0f;
  float handle_min_length = 12.0f;
  float bar_inner_margin = 4.0f;
  float bar_outer_margin = 0.0f;
  bool foreground_color = true;
  float dormant_background_opacity = 0.0f;
  float active_background_opacity = 0.4f;
  float interact_background_opacity = 0.7f;
  float dormant_handle_opacity = 0.0f;
  float active_handle_opacity = 0.6f;
  float interact_handle_opacity = 1.0f;
  // Layout width a scroll area reserves for its bar.
  float allocated_width() const { return floating ? floating_allocated_width : bar_inner_margin + bar_width + bar_outer_margin; }
  bool operator==(const ScrollStyle&) const = default;
};

struct Spacing {
  Vec2 item_spacing{8.0f, 3.0f};
  Vec2 button_padding{4.0f, 1.0f};
  Margin window_margin = Margin::same(6.0f);
  Margin menu_margin = Margin::same(6.0f);
  float indent = 18.0f;
  Vec2 interact_size{40.0f, 18.0f};  // minimum size of interactive widgets
  float slider_width = 100.0f;
  float slider_rail_height = 8.0f;
  float text_edit_width = 280.0f;
  float icon_width = 14.0f;
  float icon_width_inner = 8.0f;
  float icon_spacing = 4.0f;
  float tooltip_width = 500.0f;
  float menu_width = 400.0f;
  ScrollStyle scroll;
  bool operator==(const Spacing&) const = default;
};

struct Interaction {
  float tooltip_delay = 0.5f;
  float tooltip_grace_time = 0.2f;
  bool show_tooltips_only_when_still = true;
  bool operator==(const Interaction&) const = default;
};

struct ScrollAnimation {
  float points_per_second = 1000.0f;
  float min_duration = 0.1f;
  float max_duration = 0.3f;
  bool operator==(const ScrollAnimation&) const = default;
};

struct KitStyle {
  std::array<FontId, static_cast<std::size_t>(TextStyle::Count)> text_styles{
      FontId::proportional(12.5f), FontId::proportional(14.0f), FontId::monospace(12.0f),
      FontId::proportional(14.0f), FontId::proportional(18.0f)};
  // Set: text of this ui is drawn in this font instead of its text style's.
  std::optional<FontId> override_font_id;
  Spacing spacing;
  Interaction interaction;
  Visuals visuals = Visuals::dark();
  float animation_time = 1.0f / 12.0f;  // 0: motion is reduced, everything jumps
  ScrollAnimation scroll_animation;
  bool explanation_tooltips = false;

  static KitStyle dark();
  static KitStyle light();
  const FontId& font(TextStyle s) const { return text_styles[static_cast<std::size_t>(s)]; }
  bool reduced_motion() const { return !(animation_time > 0.0f); }
  bool operator==(const KitStyle&) const = default;
};

using StyleRef = std::shared_ptr<const KitStyle>;

enum class ThemeMode : std::uint8_t { Dark, Light };
enum class StylePreference : std::uint8_t { System, Dark, Light };

// The context's two styles and which one is active.
class StyleSet {
public:
  StyleSet();
  StylePreference preference() const { return preference_; }
  void set_preference(StylePreference p) { preference_ = p; }
  // What the desktop reported (nothing when it says nothing).
  std::optional<ThemeMode> system_theme() const { return system_; }
  void set_system_theme(std::optional<ThemeMode> mode) { system_ = mode; }
  // Dark or light: the preference, else the desktop's, else dark.
  ThemeMode active() const;
  const StyleRef& style() const { return active() == ThemeMode::Dark ? dark_ : light_; }
  const StyleRef& style_of(ThemeMode mode) const { return mode == ThemeMode::Dark ? dark_ : light_; }
  void set_style_of(ThemeMode mode, StyleRef style);
  // Installs the style for the active mode (the very object, so identity checks see it).
  void set_style(StyleRef style) { set_style_of(active(), std::move(style)); }

private:
  StyleRef dark_;
  StyleRef light_;
  StylePreference preference_ = StylePreference::System;
  std::optional<ThemeMode> system_;
};

}  // namespace wenlo_kit
