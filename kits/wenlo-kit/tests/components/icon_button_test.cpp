/*
 * Checks how icon buttons and badges are laid out, painted and described to accessibility, by
 * reading the shapes and access records of harness frames. Expected icon outlines come from
 * calling paint_icon directly on a separate recorder, so the tests compare geometry without
 * spelling out any points. Hover and press tests run one frame first to learn the button's rect,
 * then move the pointer to its centre. The theme returned by apply_key supplies the expected
 * colours.
 */
#include <gtest/gtest.h>

#include "wenlo_kit/components/icon_button.hpp"
#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::FrameRecord;
using wenlo_kit_testing::Harness;

namespace {

constexpr ThemeKey kDark = make_theme_key(KitAccent::Blue, ThemePreference::Dark, false, true);
constexpr ThemeKey kCompact = make_theme_key(KitAccent::Blue, ThemePreference::Dark, false, false);
constexpr ThemeKey kReduced = make_theme_key(KitAccent::Blue, ThemePreference::Dark, true, true);
constexpr IconCode kPlus = 74;

// The shapes paint_icon draws for code in a square of side s centred at c.
std::vector<PaintRecord> icon_shapes(IconCode code, Vec2 c, float s, Color32 color) {
  // Painting straight to a recorder needs neither a frame nor a Ui, so the result holds the icon's
  // shapes and nothing else.
  Recorder rec;
  Painter p(nullptr, &rec, nullptr, WidgetId{}, Rect::everything());
  paint_icon(code, p, Rect::from_center_size(c, {s, s}), color);
  return rec.take();
}

// The pointers lead into records, so that vector must outlive the result.
std::vector<const PathShape*> paths(const std::vector<PaintRecord>& records) { return shapes_of<PathShape>(records); }

// The colour the icon is drawn in (its strokes are filled capsules).
Color32 icon_color(const FrameRecord& f) {
  // Paths with a transparent fill are skipped. If no path is filled, the result is a default
  // Color32.
  for (const PathShape* p : paths(f.paints)) {
    if (!p->fill.is_transparent()) return p->fill;
  }
  return {};
}

}  // namespace

// Size 0 follows the density, 24 square in compact and 28 otherwise. Size 3 is the one that is not
// square, 30 by 26, and the radius is 6 until the 34 point button takes 7.
TEST(IconButton, SizesRadiiAndIconSquares) {
  struct Case {
    ThemeKey key;
    std::uint8_t size;
    Vec2 rect;
    float icon;
    std::uint8_t radius;
  } cases[] = {
      {kCompact, 0, {24, 24}, 14.5f, 6}, {kDark, 0, {28, 28}, 16, 6}, {kDark, 1, {24, 24}, 14, 6},
      {kDark, 2, {28, 28}, 16, 6},       {kDark, 3, {30, 26}, 15.5f, 6}, {kDark, 4, {34, 34}, 17.5f, 7},
  };
  for (const auto& c : cases) {
    Harness h;
    const Theme t = theme::apply_key(c.key, h.ctx());
    Response r;
    const auto& f = h.frame([&](Ui& root) {
      r = icon_button::show(root, IconButton{.label = "Add", .icon = kPlus, .variant = ButtonVariant::Secondary, .size = c.size});
    });
    EXPECT_EQ(r.rect.size(), c.rect) << int(c.size);
    ASSERT_FALSE(f.shapes<RectShape>().empty());
    EXPECT_EQ(f.shapes<RectShape>()[0]->radius, CornerRadius::same(c.radius));
    // The icon's square is centred in the button, so a 16 point icon in a 28 point button leaves 6
    // points on each side. Only the points are compared below, not the colours.
    const auto expected = icon_shapes(kPlus, r.rect.center(), c.icon, t.text);
    const auto got = paths(f.paints);
    // The counts must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(got.size(), paths(expected).size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i]->points, paths(expected)[i]->points) << int(c.size);
  }
}

TEST(IconButton, GhostFadesInOnHoverAndJumpsWithReducedMotion) {
  for (ThemeKey key : {kDark, kReduced}) {
    Harness h;
    const Theme t = theme::apply_key(key, h.ctx());
    Response r;
    auto ui = [&](Ui& root) { r = icon_button::show(root, IconButton{.label = "Loop", .icon = kPlus}); };
    const auto& rest = h.frame(ui);
    // A button given no variant has no background at rest, so its first RectShape appears only
    // with the hover.
    EXPECT_TRUE(rest.shapes<RectShape>().empty());
    ASSERT_FALSE(paths(rest.paints).empty());
    EXPECT_EQ(icon_color(rest), t.text_muted);

    const auto& first = h.move_to(r.rect.center()).frame(ui);
    // Reduced motion reaches the final fill and icon colour in the first hovered frame, so the
    // timed steps below are skipped.
    if (t.reduced_motion) {
      ASSERT_EQ(first.shapes<RectShape>().size(), 1u);
      EXPECT_EQ(first.shapes<RectShape>()[0]->fill, t.surface_alt);
      EXPECT_EQ(icon_color(first), t.text);
      continue;
    }
    // After 0.02 s the background exists but is still short of surface_alt. A further 0.1 s is
    // enough for it to finish.
    const auto& mid = h.advance(0.02).frame(ui);
    ASSERT_EQ(mid.shapes<RectShape>().size(), 1u);
    EXPECT_NE(mid.shapes<RectShape>()[0]->fill, t.surface_alt);
    const auto& done = h.advance(0.1).frame(ui);
    EXPECT_EQ(done.shapes<RectShape>()[0]->fill, t.surface_alt);
    EXPECT_EQ(icon_color(done), t.text);
  }
}

TEST(IconButton, PressedPrimaryOnDarkIsTheHoverFillEightPercentDarker) {
  Harness h;
  const Theme t = theme::apply_key(kDark, h.ctx());
  Response r;
  auto ui = [&](Ui& root) {
    r = icon_button::show(root, IconButton{.label = "Play", .icon = kPlus, .variant = ButtonVariant::Primary});
  };
  h.frame(ui);
  h.move_to(r.rect.center()).frame(ui);
  const auto& f = h.press(r.rect.center()).frame(ui);
  // The expected colour is derived from the palette's hover fill, not its resting fill, since the
  // pointer is over the button while it is pressed.
  const Color32 hover = button_palette(t, ButtonVariant::Primary, false).hover_fill;
  ASSERT_FALSE(f.shapes<RectShape>().empty());
  EXPECT_EQ(f.shapes<RectShape>()[0]->fill, color::shade(hover, true, 0.08f));
}

TEST(IconButton, EmptyLabelShowsNoTooltipButIsStillAButton) {
  for (std::string_view label : {std::string_view("Settings"), std::string_view()}) {
    Harness h;
    theme::apply_key(kDark, h.ctx());
    Response r;
    auto ui = [&](Ui& root) { r = icon_button::show(root, IconButton{.label = label, .icon = kPlus}); };
    h.frame(ui);
    h.move_to(r.rect.center()).frame(ui);
    // One second outlasts the tooltip delay, and the second frame is there because a tooltip's
    // area measures itself before it shows.
    const auto& f = h.advance(1.0).frames(2, ui);
    const auto buttons = f.access_with_role(WidgetRole::Button);
    ASSERT_EQ(buttons.size(), 1u);
    // The "?" tells a record with no label apart from one whose label is empty. The empty one is
    // expected here.
    EXPECT_EQ(buttons[0]->info.label.value_or("?"), label);
    // The button draws its icon as paths, so a single TextShape can only be the tooltip.
    EXPECT_EQ(f.shapes<TextShape>().size(), label.empty() ? 0u : 1u);
  }
}

TEST(IconButton, StatusDotAndSelectedRecord) {
  Harness h;
  const Theme t = theme::apply_key(kDark, h.ctx());
  const auto& f = h.frame([&](Ui& root) {
    icon_button::show(root, IconButton{.label = "Mix", .icon = kPlus, .status_dot = Intent::Warning, .selected = true});
  });
  const auto circles = f.shapes<CircleShape>();
  ASSERT_EQ(circles.size(), 2u);
  // Order matters: the circle in the bg_raised colour is painted first and the warning dot goes on
  // top of it.
  EXPECT_EQ(circles[0]->fill, t.bg_raised);
  EXPECT_EQ(circles[1]->fill, t.warning);
  EXPECT_EQ(circles[1]->radius, 2.75f);
  EXPECT_EQ(f.access_labelled("Mix")->info.selected, true);
}

TEST(Badge, PadsItsLabelAndTintsItsIntent) {
  Harness h;
  const Theme t = theme::apply_key(kDark, h.ctx());
  Response full, empty;
  const auto& f = h.frame([&](Ui& root) {
    full = badge::show(root, Badge{"Beta", Intent::Accent});
    empty = badge::show(root, Badge{"", Intent::Danger});
  });
  const auto texts = f.shapes<TextShape>();
  // Two badges but one text: the empty label adds no TextShape, yet its badge keeps the 14 points
  // of horizontal padding and the same height as a filled one.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->color, t.accent_strong);
  EXPECT_FLOAT_EQ(full.rect.width(), texts[0]->layout->width() + 14);
  EXPECT_FLOAT_EQ(full.rect.height(), texts[0]->layout->height() + 6);
  EXPECT_FLOAT_EQ(empty.rect.width(), 14);
  EXPECT_FLOAT_EQ(empty.rect.height(), full.rect.height());
  const auto rects = f.shapes<RectShape>();
  ASSERT_EQ(rects.size(), 2u);
  // The background is the intent's own colour at alpha 20 of 255, about 8 percent.
  EXPECT_EQ(rects[1]->fill, Color32::from_rgba_unmultiplied(t.danger.r, t.danger.g, t.danger.b, 20));
  EXPECT_EQ(f.access_with_role(WidgetRole::Label).size(), 2u);
}
