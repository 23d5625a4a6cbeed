/*
 * Paints a slider picture without any input and reads the result back from the recorded shapes.
 * One test looks at the value text, the other at the coloured part of the track. Both go through
 * the same paint helper, whose fixed geometry lets the expected pixels be worked out by hand.
 */
#include <gtest/gtest.h>

#include "wenlo_kit/components/popover_slider.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::FrameRecord;
using wenlo_kit_testing::Harness;

namespace {

// 212 px wide leaves 6 px on either side of the 200 px track, so a fraction f of the range lies at
// x = 6 + 200 * f.
const Rect kRect = Rect::from_min_size({0, 0}, {212, 38});

// Paints one slider picture; the first text painted is the value text.
const FrameRecord& paint(Harness& h, const Theme& t, toolbar::PopoverSlider s) {
  s.rect = kRect;
  s.width = kRect.width();
  s.track_x = 6;
  s.track_len = 200;
  return h.frame([&](Ui& root) {
    const Response r = root.interact(kRect, root.make_id("s"), Sense::hover());
    toolbar::paint_popover_slider(root, t, s, r);
  });
}

}  // namespace

TEST(PopoverSlider, ValueTextSignsSuffixAndFormatter) {
  // The cases store a pointer to this object, so it has to outlive the loop. Its text is used
  // whole: 0.42 gives "42 %" and the "×" suffix of that case is not added.
  const SliderFormatter percent = [](double v, unsigned) { return std::to_string(static_cast<int>(v * 100)) + " %"; };
  struct Case {
    double value;
    unsigned decimals;
    std::optional<std::string_view> suffix;
    bool bipolar;
    const SliderFormatter* formatter;
    const char* text;
  } cases[] = {
      {0.5, 2, std::nullopt, false, nullptr, "0.50"},
      {0.25, 2, std::nullopt, true, nullptr, "+0.25"},
      {0.0004, 2, std::nullopt, true, nullptr, "0.00"},  // too small for a sign
      {-0.25, 1, std::nullopt, true, nullptr, "-0.2"},
      {1.25, 2, "×", false, nullptr, "1.25×"},
      {0.42, 2, "×", false, &percent, "42 %"},
  };
  Harness h;
  const Theme t = theme::apply_key(make_theme_key(KitAccent::Blue, ThemePreference::Dark, false, true), h.ctx());
  // The plus sign is decided on the rounded text: 0.0004 at two decimals reads 0.00 and so gets
  // none, while 0.25 reads +0.25.
  for (const auto& c : cases) {
    toolbar::PopoverSlider s;
    s.range = Range::new_checked(-1, 2);
    s.label = "Gain";
    s.value = c.value;
    s.decimals = c.decimals;
    s.suffix = c.suffix;
    s.bipolar = c.bipolar;
    s.formatter = c.formatter;
    const auto& f = paint(h, t, s);
    ASSERT_FALSE(f.shapes<TextShape>().empty());
    EXPECT_EQ(f.shapes<TextShape>()[0]->layout->text, c.text);
  }
}

// The bipolar fill joins zero and the value. In -1..1 zero is at 106, and 0.5 is three quarters
// along, at 6 + 150 = 156. A value below zero swaps the ends, so -0.5 runs from 56 to 106.
TEST(PopoverSlider, FillRunsFromTheLeftOrFromZero) {
  struct Case {
    float min, max;
    double value;
    bool bipolar;
    bool filled;
    float from, to;
  } cases[] = {
      {0, 1, 0.5, false, true, 6, 106},
      {0, 1, 0.004, false, false, 0, 0},  // within 1 px of the left end
      {-1, 1, 0.5, true, true, 106, 156},
      {-1, 1, -0.5, true, true, 56, 106},
      {-1, 1, 0.007, true, false, 0, 0},  // 0.7 px from zero
      {1, 3, 2.5, true, true, 106, 156},  // no zero in the range: from the middle
  };
  Harness h;
  const Theme t = theme::apply_key(make_theme_key(KitAccent::Blue, ThemePreference::Light, false, true), h.ctx());
  for (const auto& c : cases) {
    toolbar::PopoverSlider s;
    s.range = Range::new_checked(c.min, c.max);
    s.value = c.value;
    s.bipolar = c.bipolar;
    const auto& f = paint(h, t, s);
    const RectShape* fill = nullptr;
    for (const auto* r : f.shapes<RectShape>()) {
      // The fill is recognised by colour alone, so another rectangle painted in the accent would
      // be taken for it.
      if (r->fill == t.accent) fill = r;
    }
    ASSERT_EQ(fill != nullptr, c.filled) << c.value;
    // Cases without a fill carry dummy ends, which must not be compared.
    if (!fill) continue;
    EXPECT_NEAR(fill->rect.left(), c.from, 1e-3) << c.value;
    EXPECT_NEAR(fill->rect.right(), c.to, 1e-3) << c.value;
    EXPECT_NEAR(fill->rect.height(), 4.4f, 1e-3);
  }
}
