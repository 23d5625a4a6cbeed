/*
 * Drives remove_chip_ui through the test harness and checks its sizes, colours, clicks, access
 * records and tooltip. Every test builds its own Harness and applies a theme key to its context
 * before the first frame, because the sizes and colours come from that theme. Input is queued on
 * the harness and takes effect in the next frame run. Tests that need a pointer position first run
 * a plain frame and take the chip's rect from its response.
 */
#include <gtest/gtest.h>

#include "wenlo_kit/components/chip.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;

namespace {

constexpr ThemeKey kCompact = make_theme_key(KitAccent::Blue, ThemePreference::Dark, false, false);

}  // namespace

// The default size is 24 high with the compact key and 28 with the other, while Large and Medium
// are given explicitly. The radius is half the height in every case, so the ends are fully round:
// 34 high goes with 17.
TEST(Chip, DefaultSizeFollowsTheDensity) {
  struct Case {
    ThemeKey key;
    ControlSize size;
    float height;
    std::uint8_t radius;
  } cases[] = {
      {kCompact, ControlSize::Default, 24, 12},
      {make_theme_key(KitAccent::Blue, ThemePreference::Dark, false, true), ControlSize::Default, 28, 14},
      {kCompact, ControlSize::Large, 34, 17},
      {kCompact, ControlSize::Medium, 28, 14},
  };
  for (const auto& c : cases) {
    Harness h;
    theme::apply_key(c.key, h.ctx());
    ChipResult r;
    const auto& f = h.frame([&](Ui& root) { r = remove_chip_ui(root, Chip{.label = "Snare", .size = c.size}); });
    EXPECT_EQ(r.response.rect.height(), c.height);
    ASSERT_FALSE(f.shapes<RectShape>().empty());
    EXPECT_EQ(f.shapes<RectShape>()[0]->radius, CornerRadius::same(c.radius));
    // Label, no icon or dot, no remove button: text width + 20.
    ASSERT_EQ(f.shapes<TextShape>().size(), 1u);
    EXPECT_FLOAT_EQ(r.response.rect.width(), f.shapes<TextShape>()[0]->layout->width() + 20);
  }
}

TEST(Chip, RemovingIsNotAlsoSelecting) {
  Harness h;
  theme::apply_key(kCompact, h.ctx());
  ChipResult r;
  auto ui = [&](Ui& root) {
    r = remove_chip_ui(root, Chip{.label = "Ride", .remove_tooltip = "Remove", .removable = true});
  };
  h.frame(ui);
  const Rect chip = r.response.rect;
  // The remove button has no response of its own here, so its position is worked out as 12 points
  // in from the chip's right edge.
  const Vec2 button{chip.right() - 12, chip.center().y};
  h.move_to(button).frame(ui);
  h.click(button).frame(ui);
  EXPECT_TRUE(r.removed);
  EXPECT_FALSE(r.response.clicked());
  // A frame without new input must report nothing: removed holds for the frame of the click and
  // does not stick.
  h.frame(ui);
  EXPECT_FALSE(r.removed);
  // This point is 8 points in from the top left corner, clear of the remove button, so the click
  // belongs to the chip itself.
  h.click(chip.min + Vec2{8, 8}).frame(ui);
  EXPECT_FALSE(r.removed);
  EXPECT_TRUE(r.response.clicked());
}

TEST(Chip, SelectedColoursAndAccessRecords) {
  Harness h;
  const Theme t = theme::apply_key(kCompact, h.ctx());
  const auto& f = h.frame([&](Ui& root) {
    remove_chip_ui(root, Chip{.label = "Kick", .selected = true});
    remove_chip_ui(root, Chip{.label = "Off", .disabled = true});
  });
  // Index 0 is Kick, because shapes are recorded in drawing order and Kick is shown first.
  EXPECT_EQ(f.shapes<TextShape>()[0]->color, t.accent_strong);
  EXPECT_EQ(f.shapes<RectShape>()[0]->fill, color::mix(t.surface, t.accent, 0.16f));
  const auto* kick = f.access_labelled("Kick");
  ASSERT_NE(kick, nullptr);
  EXPECT_EQ(kick->info.role, WidgetRole::SelectableLabel);
  EXPECT_EQ(kick->info.selected, true);
  const auto* off = f.access_labelled("Off");
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(off->info.role, WidgetRole::Label);
}

TEST(Chip, HoverFadesInUnlessMotionIsReduced) {
  for (bool reduced : {false, true}) {
    Harness h;
    const Theme t = theme::apply_key(make_theme_key(KitAccent::Blue, ThemePreference::Dark, reduced, false), h.ctx());
    Rect chip;
    auto ui = [&](Ui& root) { chip = remove_chip_ui(root, Chip{.label = "Hat"}).response.rect; };
    h.frame(ui);
    const auto& f = h.move_to(chip.center()).frame(ui);
    const Color32 fill = f.shapes<RectShape>()[0]->fill;
    // With reduced motion the first hovered frame already has the final fill and asks for no
    // repaint. Otherwise the fade is still on its way, and it depends on the repaint request to go
    // on.
    if (reduced) {
      EXPECT_EQ(fill, t.surface_alt);
      EXPECT_FALSE(f.repaint());
    } else {
      EXPECT_NE(fill, t.surface_alt);
      EXPECT_TRUE(f.repaint());
    }
  }
}

TEST(Chip, RemoveTooltipAfterTheDelay) {
  Harness h;
  theme::apply_key(kCompact, h.ctx());
  Rect chip;
  auto ui = [&](Ui& root) {
    chip = remove_chip_ui(root, Chip{.label = "Ride", .remove_tooltip = "Remove filter", .removable = true}).response.rect;
  };
  auto shows_tip = [](const wenlo_kit_testing::FrameRecord& f) {
    for (const TextShape* text : f.shapes<TextShape>()) {
      if (text->layout->text == "Remove filter") return true;
    }
    return false;
  };
  h.frame(ui);
  const Vec2 button{chip.right() - 12, chip.center().y};
  h.move_to(button).frame(ui);
  const auto& resting = h.frame(ui);
  EXPECT_FALSE(shows_tip(resting));
  EXPECT_LT(resting.output.repaint_after, 0.5);  // it asks to be woken when the delay is over
  h.advance(0.5);
  h.frame(ui);  // the tooltip's area measures itself first
  EXPECT_TRUE(shows_tip(h.frame(ui)));
}
