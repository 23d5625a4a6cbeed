/*
 * Tests the action strip's geometry and painting by showing it in a harness and comparing the
 * response with the recorded shapes. The helper applies a theme key, runs one frame and copies the
 * row's rect, height and spacing out of the content callback, where the row is at hand. Paint is
 * read from the harness's latest record, so it belongs to the frame just shown.
 */
#include <gtest/gtest.h>

#include "wenlo_kit/components/action_strip.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::FrameRecord;
using wenlo_kit_testing::Harness;

namespace {

struct Shown {
  Response frame;
  Rect row;
  float row_height = 0.0f;
  float spacing = 0.0f;
};

// A strip around one 40 px wide item (or the given width).
Shown show_strip(Harness& h, ThemeKey key, StripSettings settings, float item_width = 40.0f) {
  // The theme goes in before the frame because the strip's height and corner radius depend on its
  // density.
  theme::apply_key(key, h.ctx());
  Shown s;
  h.frame([&](Ui& root) {
    s.frame = action_strip::show(
        [&](Ui& row, float height, const StripSettings& got) {
          row.allocate_space({item_width, 10.0f});
          // Read after the item is allocated, so the rect already covers it.
          s.row = row.min_rect();
          s.row_height = height;
          s.spacing = got.spacing;
        },
        settings, root);
  });
  return s;
}

const LineShape* shade(const FrameRecord& f) {
  const auto lines = f.shapes<LineShape>();
  // The shade is taken to be the last line painted; null means that the frame painted no line at
  // all.
  return lines.empty() ? nullptr : lines.back();
}

}  // namespace

TEST(ActionStrip, OneRowHighWithTheSettingsMargins) {
  // Density matters as well as size: Default is 24 px high when compact and 28 px when
  // comfortable, while a comfortable Small is 24 px.
  struct Case {
    ControlSize size;
    bool comfortable;
    float height;
    std::uint8_t radius;
  } cases[] = {
      {ControlSize::Large, false, 34, 6},
      {ControlSize::Default, false, 24, 5},
      {ControlSize::Default, true, 28, 5},
      {ControlSize::Small, true, 24, 5},
  };
  for (const auto& c : cases) {
    Harness h;
    const ThemeKey key = make_theme_key(KitAccent::Blue, ThemePreference::Dark, false, c.comfortable);
    const Shown s = show_strip(h, key, StripSettings{6.0f, 7, 6, c.size});
    EXPECT_FLOAT_EQ(s.frame.rect.height(), c.height) << static_cast<int>(c.size) << c.comfortable;
    EXPECT_FLOAT_EQ(s.row_height, c.height);
    EXPECT_FLOAT_EQ(s.spacing, 6.0f);
    // The item sits centred in the row, 7 px in from the left and 6 px from the right.
    EXPECT_FLOAT_EQ(s.row.left() - s.frame.rect.left(), 7);
    EXPECT_FLOAT_EQ(s.frame.rect.right() - s.row.right(), 6);
    // The 40 px item and the margins of 7 and 6 make 53; the spacing of 6 adds nothing around a
    // single item.
    EXPECT_FLOAT_EQ(s.frame.rect.width(), 53);
    // The row takes the full strip height although its item is only 10 px high.
    EXPECT_FLOAT_EQ(s.row.height(), c.height);
    const auto* outline = h.last().shapes<RectShape>().back();
    EXPECT_EQ(outline->rect, s.frame.rect);
    EXPECT_EQ(outline->radius, CornerRadius::same(c.radius));
    EXPECT_FLOAT_EQ(outline->stroke.width, 1.0f);
  }
}

TEST(ActionStrip, TopShadeOnlyWhenWiderThanItsCorners) {
  const ThemeKey dark = make_theme_key(KitAccent::Blue, ThemePreference::Dark, false, false);
  {
    Harness h;
    // With zero margins the strip is exactly as wide as its item, so the item width alone decides
    // which side of the limit it falls on.
    const Shown s = show_strip(h, dark, StripSettings{0.0f, 0, 0, ControlSize::Default}, 13.0f);
    ASSERT_FLOAT_EQ(s.frame.rect.width(), 13);
    EXPECT_EQ(shade(h.last()), nullptr);  // 13 is not more than 2 × 5 + 4
  }
  Harness h;
  // 15 is more than 2 × 5 + 4 = 14, so this strip is wide enough for the shade.
  const Shown s = show_strip(h, dark, StripSettings{0.0f, 0, 0, ControlSize::Default}, 15.0f);
  const LineShape* line = shade(h.last());
  ASSERT_NE(line, nullptr);
  // The line stops one corner radius, 5 px, short of each side and so keeps to the straight part
  // of the top edge.
  EXPECT_FLOAT_EQ(line->a.x, s.frame.rect.left() + 5);
  EXPECT_FLOAT_EQ(line->b.x, s.frame.rect.right() - 5);
  EXPECT_FLOAT_EQ(line->a.y, s.frame.rect.top() + 1.5f);
  EXPECT_EQ(line->stroke.color, Color32::from_rgba_premultiplied(0, 0, 0, 42));
}

TEST(ActionStrip, ItemsRunRightToLeftInsideARightToLeftLayout) {
  Harness h;
  theme::apply_key(make_theme_key(KitAccent::Blue, ThemePreference::Light, false, false), h.ctx());
  Response strip;
  Rect first, second;
  h.frame([&](Ui& root) {
    root.with_layout(Layout::right_to_left(Align::Center), [&](Ui& rtl) {
      strip = action_strip::show(
          [&](Ui& row, float, const StripSettings&) {
            first = row.allocate_space({30.0f, 10.0f});
            second = row.allocate_space({20.0f, 10.0f});
          },
          StripSettings{6.0f, 7, 6, ControlSize::Large}, rtl);
    });
  });
  // The strip ends at the right edge of the harness's default 1280 px wide screen.
  EXPECT_FLOAT_EQ(strip.rect.right(), 1280);
  // The first item lies against the right margin and the second to its left. The margins keep
  // their sides: 6 is still on the right and 7 on the left, now beside the second item.
  EXPECT_FLOAT_EQ(strip.rect.right() - first.right(), 6);
  EXPECT_LT(second.right(), first.left());
  EXPECT_FLOAT_EQ(second.left() - strip.rect.left(), 7);
  EXPECT_FLOAT_EQ(first.center().y, strip.rect.center().y);
}
