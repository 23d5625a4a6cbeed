/*
 * Tests the button by showing it in a headless harness and comparing its response, its painted
 * shapes and its palette colours. Tests that need a hover or a press run one frame just to learn
 * the button's rect, then send the pointer to its centre and run again. Surfaces and shadows are
 * told apart by fill and blur, labels by shape type, so a test can look at one layer alone. Most
 * checks name exact colours or pixels, so a change to the theme or the metrics shows up here.
 */
#include <gtest/gtest.h>

#include "wenlo_kit/components/button.hpp"
#include "wenlo_kit/input/focus.hpp"
#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::FrameRecord;
using wenlo_kit_testing::Harness;

namespace {

// The last argument chooses the density: comfortable for the first two keys, compact for the
// third.
constexpr ThemeKey kDark = make_theme_key(KitAccent::Blue, ThemePreference::Dark, false, true);
constexpr ThemeKey kLight = make_theme_key(KitAccent::Blue, ThemePreference::Light, false, true);
constexpr ThemeKey kCompact = make_theme_key(KitAccent::Blue, ThemePreference::Dark, false, false);

// Unblurred rectangles with a fill: the button surfaces.
std::vector<const RectShape*> surfaces(const FrameRecord& f) {
  std::vector<const RectShape*> out;
  for (const RectShape* r : f.shapes<RectShape>()) {
    // A blurred rectangle is a shadow and one without a fill is at most an outline, so neither
    // counts as a surface.
    if (r->blur == 0 && !r->fill.is_transparent()) out.push_back(r);
  }
  return out;
}

std::size_t shadows(const FrameRecord& f) {
  std::size_t n = 0;
  // Blur alone marks a shadow here, whatever the fill.
  for (const RectShape* r : f.shapes<RectShape>()) n += r->blur > 0 ? 1 : 0;
  return n;
}

}  // namespace

TEST(DialogButton, SizesFollowTheSizeClassAndDensity) {
  // The same class differs by density: Default is 28 px high with a 16 px icon when comfortable,
  // 24 px with 14.5 px when compact. Compact Small shares that 24 px height but has a 14 px icon.
  struct Case {
    ThemeKey key;
    ControlSize size;
    float height;
    float icon;
  } cases[] = {
      {kDark, ControlSize::Default, 28, 16}, {kDark, ControlSize::Medium, 28, 16},
      {kCompact, ControlSize::Default, 24, 14.5f}, {kCompact, ControlSize::Small, 24, 14},
      {kCompact, ControlSize::Large, 34, 17},
  };
  for (const auto& c : cases) {
    Harness h;
    theme::apply_key(c.key, h.ctx());
    Response with_label, icon_only;
    h.frame([&](Ui& root) {
      Button b = Button::secondary("Export");
      b.size = c.size;
      with_label = b.show(root);
      // The same button is shown again with its label cleared and an icon set, so both responses
      // share one size class.
      b.label = {};
      b.leading_icon = 74;
      icon_only = b.show(root);
    });
    EXPECT_EQ(with_label.rect.height(), c.height);
    const ButtonMetrics m = button_metrics(c.size, key_comfortable(c.key));
    EXPECT_EQ(m.icon_size, c.icon);
    // An icon alone keeps the full padding on both sides, and is never narrower than high.
    EXPECT_FLOAT_EQ(icon_only.rect.width(), std::max(c.height, 2 * m.padding + c.icon));
  }
}

TEST(DialogButton, GhostAtRestPaintsNoSurfaceUntilHovered) {
  Harness h;
  const Theme t = theme::apply_key(kDark, h.ctx());
  Response r;
  auto ui = [&](Ui& root) { r = Button::ghost("Loop").show(root); };
  // The reference is to the harness's single record, so the resting look has to be checked before
  // the next frame overwrites it.
  const auto& rest = h.frame(ui);
  EXPECT_TRUE(surfaces(rest).empty());
  EXPECT_EQ(shadows(rest), 0u);
  ASSERT_EQ(rest.shapes<TextShape>().size(), 1u);
  // This frame only brings the pointer in; the next one runs 0.2 s later, when the hover fill has
  // reached its full colour.
  h.move_to(r.rect.center()).frame(ui);
  const auto& hovered = h.advance(0.2).frame(ui);
  ASSERT_EQ(surfaces(hovered).size(), 1u);
  EXPECT_EQ(surfaces(hovered)[0]->fill, t.surface_alt);
  EXPECT_EQ(surfaces(hovered)[0]->radius, CornerRadius::same(5));
}

TEST(DialogButton, PressedFillIsTheHoverFillShadedTowardTheThemeDirection) {
  for (ThemeKey key : {kDark, kLight}) {
    Harness h;
    const Theme t = theme::apply_key(key, h.ctx());
    Response r;
    auto ui = [&](Ui& root) { r = Button::secondary("Save").show(root); };
    h.frame(ui);
    h.move_to(r.rect.center()).frame(ui);
    // The clock is not advanced, so the pressed fill has to show in full on the very frame of the
    // press, without a fade.
    const auto& f = h.press(r.rect.center()).frame(ui);
    // The expected colour starts from the hover fill, not the resting one, because the pointer is
    // over the button while it presses.
    const Color32 hover = button_palette(t, ButtonVariant::Secondary, false).hover_fill;
    ASSERT_FALSE(surfaces(f).empty());
    EXPECT_EQ(surfaces(f)[0]->fill, color::shade(hover, t.dark, 0.08f)) << (t.dark ? "dark" : "light");
  }
}

TEST(DialogButton, DestructiveOnDarkIsAFixedRed) {
  Harness h;
  Theme t = theme::apply_key(kDark, h.ctx());
  EXPECT_EQ(button_palette(t, ButtonVariant::Destructive, false).rest_fill, Color32::from_rgb(196, 38, 34));
  // An unlikely danger colour proves that the dark fill does not come from the theme. The next
  // check also passes selected as true, which leaves the fill alone too.
  t.danger = Color32::from_rgb(1, 2, 3);
  EXPECT_EQ(button_palette(t, ButtonVariant::Destructive, true).rest_fill, Color32::from_rgb(196, 38, 34));
  Theme light = Theme::light_default();
  // On the light theme the fill does follow the theme's danger colour.
  EXPECT_EQ(button_palette(light, ButtonVariant::Destructive, false).rest_fill, light.danger);
}

// A disabled button is dimmed (no depth, a faded fill or a muted label) and its label stays
// readable: at least 3:1 against its fill, or against the surface under a fill-less button.
TEST(DialogButton, DisabledButtonsAreDimmedAndTheirLabelsStayReadable) {
  const ButtonVariant variants[] = {ButtonVariant::Primary, ButtonVariant::Secondary, ButtonVariant::Ghost,
                                    ButtonVariant::Danger, ButtonVariant::Destructive};
  for (ThemeKey key : {kDark, kLight}) {
    for (ButtonVariant variant : variants) {
      for (bool selected : {false, true}) {
        SCOPED_TRACE(testing::Message() << (key == kDark ? "dark " : "light ") << static_cast<int>(variant)
                                        << (selected ? " selected" : ""));
        struct Look {
          Color32 fill = Color32::transparent();
          Color32 label;
          std::size_t depth = 0;  // shadows and highlights
        };
        // Each call builds its own harness, so no hover or animation state passes from the enabled
        // look to the disabled one.
        const auto look = [&](bool enabled) {
          Harness h;
          const Theme t = theme::apply_key(key, h.ctx());
          Response r;
          auto ui = [&](Ui& root) {
            UiBuilder b;
            // Disabling is set on the surrounding scope and not on the button, which has to pick
            // it up from the Ui it is shown in.
            b.disabled = !enabled;
            root.scope_builder(b, [&](Ui& child) {
              Button button = Button::secondary("Export");
              button.variant = variant;
              button.selected = selected;
              r = button.show(child);
            });
          };
          h.frame(ui);
          const auto& f = h.move_to(r.rect.center()).advance(0.3).frame(ui);
          Look l;
          // Without a painted surface the fill stays transparent, which the checks below read as a
          // fill-less button.
          if (!surfaces(f).empty()) l.fill = surfaces(f)[0]->fill;
          l.depth = shadows(f) + f.shapes<LineShape>().size();
          // An ASSERT would need a void return type, which this lambda does not have, so the count
          // is only expected and the index below is guarded by its own test.
          EXPECT_EQ(f.shapes<TextShape>().size(), 1u);
          if (!f.shapes<TextShape>().empty()) l.label = f.shapes<TextShape>()[0]->color;
          EXPECT_EQ(f.access_labelled("Export")->info.enabled, enabled);
          return std::pair{l, t};
        };
        const auto [on, t] = look(true);
        const Look off = look(false).first;
        EXPECT_EQ(off.depth, 0u);
        // One difference is enough: a variant that has no fill can show its state only through the
        // label.
        EXPECT_TRUE(off.fill != on.fill || off.label != on.label) << "looks enabled";
        // A label without a fill under it is measured against the theme's surface, the colour it
        // is then read on.
        const Color32 backdrop = off.fill.is_transparent() ? t.surface : off.fill;
        EXPECT_GE(color::contrast_ratio(off.label, backdrop, t.surface), 3.0f);
      }
    }
  }
}

TEST(DialogButton, FullWidthWithTrailingIconStartsAtThePadding) {
  Harness h;
  theme::apply_key(kDark, h.ctx());
  Response centred, start;
  const auto& f = h.frame([&](Ui& root) {
    // A full-width button takes the width of its parent, so that is fixed first to give the 400
    // checked below.
    root.set_width(400);
    Button a = Button::secondary("Centred");
    a.full_width = true;
    centred = a.show(root);
    Button b = Button::secondary("Start");
    b.full_width = true;
    b.trailing_icon = 5;
    start = b.show(root);
  });
  EXPECT_FLOAT_EQ(centred.rect.width(), 400);
  const auto texts = f.shapes<TextShape>();
  ASSERT_EQ(texts.size(), 2u);
  // The text position is its left edge, so half the layout width is added to get the label's
  // centre.
  EXPECT_NEAR(texts[0]->pos.x + texts[0]->layout->width() * 0.5f, centred.rect.center().x, 0.01f);
  // Label before a trailing icon: the reduced right padding does not move the left one.
  EXPECT_FLOAT_EQ(texts[1]->pos.x, start.rect.left() + 12);
}

TEST(DialogButton, ShortcutHintSitsBesideTheLabel) {
  Harness h;
  const Theme t = theme::apply_key(kDark, h.ctx());
  Response r;
  const auto& f = h.frame([&](Ui& root) {
    Button b = Button::secondary("Open");
    b.shortcut = KeyboardShortcut{Modifiers::ctrl_command(), Key::O};
    // The extra width leaves a gap after the label, which tells a hint placed at the right edge
    // from one that just follows the label.
    b.min_width = 200;
    r = b.show(root);
  });
  const auto texts = f.shapes<TextShape>();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1]->layout->text, "Ctrl+O");
  EXPECT_EQ(texts[1]->color, t.text.gamma_multiply(0.72f));
  // The hint keeps at least 6 px from the end of the label, and its own end lies 12 px inside the
  // button's right edge.
  EXPECT_GE(texts[1]->pos.x, texts[0]->pos.x + texts[0]->layout->width() + 6);
  EXPECT_FLOAT_EQ(texts[1]->pos.x + texts[1]->layout->width(), r.rect.right() - 12);
}

TEST(DialogButton, ActivationTakesSpaceAndEnterFromTheRestOfTheFrame) {
  Harness h;
  theme::apply_key(kDark, h.ctx());
  Response r;
  bool later_saw_space = false, later_saw_enter = false;
  auto ui = [&](Ui& root) {
    r = Button::primary("Go").show(root);
    // Both keys are asked for after the button was shown, so the answers tell what is left for
    // widgets later in the same frame.
    later_saw_space = h.ctx().input().key_pressed(Key::Space);
    later_saw_enter = h.ctx().input().key_pressed(Key::Enter);
  };
  h.frame(ui);
  // The button has no focus yet, so Enter must neither click it nor be taken from the input.
  h.tap(Key::Enter).frame(ui);
  EXPECT_FALSE(r.clicked());
  EXPECT_TRUE(later_saw_enter);
  ui_state::request_focus(h.ctx(), r.id);
  // A frame runs between the request and the key presses, so that the button already holds the
  // focus when they arrive.
  h.frame(ui);
  // Both keys come in one frame, and the button has to take both, not just the one that would be
  // enough to click it.
  h.tap(Key::Space).tap(Key::Enter).frame(ui);
  EXPECT_TRUE(r.clicked());
  EXPECT_FALSE(later_saw_space);
  EXPECT_FALSE(later_saw_enter);
}

TEST(ButtonMinWidth, IgnoresNonFiniteValues) {
  Button b = Button::primary("A");
  // The calls build on one another because with_min_width changes b itself. A negative width
  // becomes 0, and the 30 set next is what the NaN and infinite values leave in place.
  EXPECT_EQ(b.with_min_width(-5).min_width, 0);
  EXPECT_EQ(b.with_min_width(30).min_width, 30);
  EXPECT_EQ(b.with_min_width(std::nanf("")).min_width, 30);
  EXPECT_EQ(b.with_min_width(INFINITY).min_width, 30);
}
