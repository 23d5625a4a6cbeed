/*
 * Checks how a packed theme key becomes the installed toolkit style and how a Theme is read back
 * from one. apply_key resolves the key, against the desktop mode where the preference is System,
 * and installs a style object; from_style, merge_style, of_ui and of_ctx go the other way. Whether
 * something was installed is judged by the address of ctx.style(), not by its contents. Lookups
 * through a Ui run inside a harness frame, and captured variables carry the results out.
 */
#include <gtest/gtest.h>

#include <array>

#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;

namespace {

// The last two arguments are reduced motion and comfortable density, so this key stands for the
// same theme as Theme::dark_default().
constexpr ThemeKey kDarkBlue = make_theme_key(KitAccent::Blue, ThemePreference::Dark, false, true);

}  // namespace

TEST(ApplyTheme, SameKeyTwiceInstallsNothingAndAForeignStyleIsRewritten) {
  Harness h;
  Context& ctx = h.ctx();
  theme::apply_key(kDarkBlue, ctx);
  // Holding the StyleRef keeps the old object alive, so its address cannot be reused and the
  // pointer comparisons below stay meaningful.
  const StyleRef first = ctx.style();
  theme::apply_key(kDarkBlue, ctx);
  EXPECT_EQ(ctx.style().get(), first.get());

  ctx.styles().set_style(std::make_shared<KitStyle>(*first));  // someone else's copy
  // The key is unchanged and the copy has equal contents, so comparing keys alone would leave the
  // copy in place. apply_key must also notice that the active object is not the one it installed.
  theme::apply_key(kDarkBlue, ctx);
  EXPECT_NE(ctx.style().get(), first.get());
  EXPECT_EQ(ctx.style()->visuals.panel_fill, Theme::dark_default().bg);

  const StyleRef dark = ctx.style();
  theme::apply_key(make_theme_key(KitAccent::Orange, ThemePreference::Dark, false, true), ctx);
  EXPECT_NE(ctx.style().get(), dark.get());
  EXPECT_EQ(ctx.style()->visuals.selection_fill, Color32::from_rgb(204, 78, 18));
}

TEST(ApplyTheme, DesktopSwitchUnderSystemPreferenceRewritesOnTheDarkDefaults) {
  Harness h;
  Context& ctx = h.ctx();
  const ThemeKey system = make_theme_key(KitAccent::Blue, ThemePreference::System, false, true);
  ctx.styles().set_system_theme(ThemeMode::Light);
  EXPECT_FALSE(theme::apply_key(system, ctx).dark);
  EXPECT_EQ(ctx.styles().active(), ThemeMode::Light);
  const StyleRef light = ctx.style();
  // The key stays the same and just the desktop answer moves, so the resolved mode has to count as
  // a change too.
  ctx.styles().set_system_theme(ThemeMode::Dark);
  EXPECT_TRUE(theme::apply_key(system, ctx).dark);
  EXPECT_EQ(ctx.styles().active(), ThemeMode::Dark);
  EXPECT_NE(ctx.style().get(), light.get());
  EXPECT_TRUE(ctx.style()->visuals.dark_mode);
  // Untouched dark defaults show through where the theme writes nothing.
  EXPECT_EQ(ctx.style()->visuals.code_bg_color, Visuals::dark().code_bg_color);
  // No desktop answer: light.
  ctx.styles().set_system_theme(std::nullopt);
  EXPECT_FALSE(theme::apply_key(system, ctx).dark);
}

TEST(ApplyTheme, StyleValuesFollowTheThemeDensityAndMotion) {
  const Theme compact = Theme::from_key(make_theme_key(KitAccent::Teal, ThemePreference::Light, true, false), {});
  KitStyle style;
  style.visuals.text_rendering.gamma = 1.7f;
  compact.apply_to_style(style);
  const Visuals& v = style.visuals;
  EXPECT_FALSE(v.dark_mode);
  EXPECT_EQ(v.text_rendering.gamma, 1.7f);  // text rendering is kept
  EXPECT_EQ(v.override_text_color, compact.text);
  EXPECT_EQ(v.extreme_bg_color, compact.surface);
  EXPECT_EQ(v.selection_stroke, (Stroke{1, Color32::white()}));
  EXPECT_EQ(v.window_corner_radius, CornerRadius::same(10));
  EXPECT_EQ(v.popup_shadow.offset, (Vec2{0, 10}));
  EXPECT_EQ(v.popup_shadow.color, Color32::from_rgba_unmultiplied(0, 0, 0, 38));
  EXPECT_EQ(v.widgets.inactive.weak_bg_fill, theme::mix_color(compact.bg_raised, compact.surface_alt, 0.35f));
  EXPECT_EQ(v.widgets.hovered.bg_fill, theme::mix_color(compact.bg_raised, compact.accent, 0.06f));
  EXPECT_EQ(v.widgets.open.bg_stroke, (Stroke{1, compact.accent}));
  EXPECT_EQ(v.widgets.active.expansion, 0.0f);
  EXPECT_EQ(style.spacing.item_spacing, (Vec2{6, 4}));
  EXPECT_EQ(style.spacing.interact_size.y, 24.0f);
  EXPECT_EQ(style.spacing.scroll.floating_allocated_width, 6.0f);
  EXPECT_EQ(style.interaction.tooltip_delay, 0.45f);
  // Reduced motion turns into zero durations and an infinite scroll speed, so scrolling lands on
  // its target at once.
  EXPECT_EQ(style.animation_time, 0.0f);
  EXPECT_TRUE(std::isinf(style.scroll_animation.points_per_second));
  EXPECT_EQ(style.scroll_animation.max_duration, 0.0f);

  // The same style object is written a second time, so what the compact, motionless theme left,
  // such as the 24 point height, has to be replaced.
  const Theme comfortable = Theme::dark_default();
  comfortable.apply_to_style(style);
  EXPECT_EQ(style.animation_time, 0.14f);
  EXPECT_EQ(style.spacing.button_padding, (Vec2{10, 5}));
  EXPECT_EQ(style.spacing.interact_size.y, 28.0f);
  EXPECT_EQ(style.visuals.window_shadow.blur, 36.0f);
}

TEST(ApplyTheme, TextRenderingIsTheSameInBothStyles) {
  Harness h;
  Context& ctx = h.ctx();
  auto dark = std::make_shared<KitStyle>(*ctx.styles().style_of(ThemeMode::Dark));
  dark->visuals.text_rendering.gamma = 2.2f;
  // set_style replaces the active style, so the dark preference must come first for the copy to
  // land in the dark slot. The light key then switches modes, and the gamma has to follow into the
  // light style.
  ctx.styles().set_preference(StylePreference::Dark);
  ctx.styles().set_style(dark);
  theme::apply_key(make_theme_key(KitAccent::Blue, ThemePreference::Light, false, true), ctx);
  EXPECT_EQ(ctx.styles().style_of(ThemeMode::Light)->visuals.text_rendering.gamma, 2.2f);
  EXPECT_EQ(ctx.styles().style_of(ThemeMode::Dark)->visuals.text_rendering.gamma, 2.2f);
}

TEST(ThemeOf, StyleRoundTripsAndMerges) {
  KitStyle style;
  Theme::dark_default().with_accent(KitAccent::Orange).apply_to_style(style);
  const Theme back = Theme::from_style(style);
  EXPECT_EQ(back.accent, Color32::from_rgb(204, 78, 18));
  EXPECT_EQ(back.bg_raised, Theme::dark_default().bg_raised);
  // Derived back by compositing the scaled accent, which rounds one step off the mixed tint.
  EXPECT_EQ(back.accent_tint, Color32::from_rgb(47, 31, 29));
  EXPECT_TRUE(back.dark);

  // No theme wrote this style: reduced motion is read from a zero animation time, comfortable
  // density from the 28 point interaction height.
  KitStyle motionless;
  motionless.animation_time = 0;
  motionless.spacing.interact_size.y = 28;
  EXPECT_TRUE(Theme::from_style(motionless).reduced_motion);
  EXPECT_TRUE(Theme::from_style(motionless).comfortable);

  const Theme t = Theme::light_default();
  KitStyle base;
  t.apply_to_style(base);
  EXPECT_EQ(t.merge_style(base, base), t);
  KitStyle changed = base;
  changed.visuals.selection_fill = Color32::from_rgb(10, 200, 10);
  changed.visuals.hyperlink_color = Color32::from_rgb(1, 2, 3);
  changed.animation_time = 0;
  const Theme merged = t.merge_style(base, changed);
  EXPECT_EQ(merged.accent, Color32::from_rgb(10, 200, 10));
  // The tint is mixed afresh from the new accent at the light share of 0.08, while text, whose
  // style value did not change, keeps the theme's colour.
  EXPECT_EQ(merged.accent_tint, theme::mix_color(t.bg_raised, merged.accent, 0.08f));
  EXPECT_EQ(merged.accent_strong, Color32::from_rgb(1, 2, 3));
  EXPECT_TRUE(merged.reduced_motion);
  EXPECT_EQ(merged.text, t.text);
  changed.visuals.dark_mode = true;
  EXPECT_TRUE(t.merge_style(base, changed).dark);
}

TEST(ThemeOf, InnermostScopeWinsAndLocalStyleChangesShow) {
  Harness h;
  theme::apply_key(kDarkBlue, h.ctx());
  const Theme teal = Theme::light_default().with_accent(KitAccent::Teal);
  const Theme orange = Theme::dark_default().with_accent(KitAccent::Orange);
  Theme outer, inner, after, local;
  h.frame([&](Ui& root) {
    theme::scoped(teal, root, [&](Ui& a) {
      outer = theme::of_ui(a);
      // The extra scope around c carries no theme of its own, so of_ui has to look outward and
      // stop at orange before it reaches teal.
      theme::scoped(orange, a, [&](Ui& b) { b.scope([&](Ui& c) { inner = theme::of_ui(c); }); });
    });
    after = theme::of_ui(root);
    root.scope([&](Ui& c) {
      // style_mut changes the child's style, and of_ui lays that difference over the installed
      // theme, so the accent becomes the local selection fill.
      c.style_mut().visuals.selection_fill = Color32::from_rgb(9, 9, 9);
      local = theme::of_ui(c);
    });
  });
  EXPECT_EQ(outer, teal);
  EXPECT_EQ(inner, orange);
  EXPECT_EQ(after, Theme::dark_default());
  EXPECT_EQ(local.accent, Color32::from_rgb(9, 9, 9));
  EXPECT_EQ(theme::of_ctx(h.ctx()), Theme::dark_default());
}

TEST(ThemeOf, BeforeAnyThemeTheStyleSpeaks) {
  Harness h;
  Theme seen;
  h.frame([&](Ui& root) { seen = theme::of_ui(root); });
  EXPECT_EQ(seen, Theme::from_style(*h.ctx().style()));
}

TEST(ThemeOf, MotionBitStopsToolkitAnimation) {
  Harness h;
  theme::apply_key(make_theme_key(KitAccent::Blue, ThemePreference::Dark, true, true), h.ctx());
  EXPECT_EQ(h.ctx().style()->animation_time, 0.0f);
  EXPECT_TRUE(theme::of_ctx(h.ctx()).reduced_motion);
}

TEST(MenuBar, TitlesWidthAddsPaddingAndGaps) {
  Harness h;
  float width = -1, sum = 0;
  h.frame([&](Ui& root) {
    const std::array<std::string_view, 5> titles{"File", "Edit", "Playback", "View", "Help"};
    for (auto t : titles) sum += layout_text(root.fonts(), std::string(t), root.style().font(TextStyle::Button), {})->width();
    width = menu_bar_titles_width(root, titles);
    EXPECT_EQ(menu_bar_titles_width(root, {}), 0.0f);
  });
  EXPECT_GT(sum, 0.0f);
  // Five titles take 14 points of padding each, 5 * 14 = 70, and the four gaps between them one
  // point each.
  EXPECT_FLOAT_EQ(width, sum + 70 + 4);
}

TEST(MenuBar, ToolbarButtonStyleIsFramelessAtRest) {
  KitStyle style;
  const Theme t = Theme::dark_default();
  t.apply_to_style(style);
  // Runs after apply_to_style because it overrides what the theme wrote: the interaction height
  // drops from the comfortable 28 to 26 points.
  toolbar_button_style(style, t);
  EXPECT_EQ(style.visuals.widgets.inactive.weak_bg_fill, Color32::transparent());
  EXPECT_TRUE(style.visuals.widgets.hovered.bg_stroke.is_empty());
  EXPECT_EQ(style.visuals.widgets.open.weak_bg_fill, t.accent_tint);
  EXPECT_EQ(style.spacing.item_spacing.x, 1.0f);
  EXPECT_EQ(style.spacing.interact_size.y, 26.0f);
  EXPECT_EQ(style.visuals.widgets.active.corner_radius, CornerRadius::same(5));
}
