/*
 * Paints a titled section and a select field under the light theme and inspects the recorded
 * shapes. Section parts are optional, so one frame has the title alone and a second has the lot,
 * including a trailing closure. The select field is painted closed and then open to compare its
 * border and text clip.
 */
#include <gtest/gtest.h>

#include "wenlo_kit/components/select.hpp"
#include "wenlo_kit/components/titled_section.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;

namespace {

constexpr ThemeKey kLight = make_theme_key(KitAccent::Blue, ThemePreference::Light, true, true);

}  // namespace

TEST(TitledSection, DrawsOnlyWhatItIsGiven) {
  Harness h;
  const Theme t = theme::apply_key(kLight, h.ctx());
  const auto& bare = h.frame([&](Ui& root) { titled_section(root, SectionSpec{.title = "Appearance"}); });
  ASSERT_EQ(bare.shapes<TextShape>().size(), 1u);
  EXPECT_TRUE(bare.shapes<LineShape>().empty());
  EXPECT_FLOAT_EQ(bare.shapes<TextShape>()[0]->layout->font.size, 15.5f);

  // The flag is the evidence that the trailing closure was called, since that closure paints
  // nothing.
  bool trailing_ran = false;
  const auto& full = h.frame([&](Ui& root) {
    titled_section(root,
                   SectionSpec{.overline = "général", .description = "Theme and accent", .title = "Appearance",
                               .icon = 98, .divider = true},
                   [&](Ui&) { trailing_ran = true; });
  });
  EXPECT_TRUE(trailing_ran);
  const auto texts = full.shapes<TextShape>();
  // The order is overline, title, description. The icon and the divider add no text shapes, so
  // three is the full count.
  ASSERT_EQ(texts.size(), 3u);
  // The overline is uppercased beyond ASCII, so é must become É.
  EXPECT_EQ(texts[0]->layout->text, "GÉNÉRAL");
  EXPECT_EQ(texts[0]->color, t.accent_strong);
  EXPECT_EQ(texts[2]->color, t.text_muted);
  ASSERT_EQ(full.shapes<LineShape>().size(), 1u);
  EXPECT_EQ(full.shapes<LineShape>()[0]->stroke.color, t.border);
}

TEST(SelectField, OpenShowsTheAccentBorderAndTheTextStopsBeforeTheChevron) {
  Harness h;
  const Theme t = theme::apply_key(kLight, h.ctx());
  const Rect field{{10, 10}, {130, 38}};
  for (bool open : {false, true}) {
    const auto& f = h.frame([&](Ui& root) {
      paint_select_field(root, t,
                         SelectField{.rect = field, .id = WidgetId::from_string("s"), .text_size = 13, .open = open,
                                     .has_value = true, .text = "A very long option label that overflows"});
    });
    const RectShape* border = nullptr;
    // Several rects may be painted, so the border is recognised by covering the field exactly and
    // having a stroke; the last match is kept.
    for (const RectShape* r : f.shapes<RectShape>()) {
      if (r->rect == field && !r->stroke.is_empty()) border = r;
    }
    ASSERT_NE(border, nullptr);
    if (open) {
      // Opening changes both the width, from 1 to 1.5, and the colour, from a blend of surface and
      // border to the accent.
      EXPECT_EQ(border->stroke, (Stroke{1.5f, t.accent}));
    } else {
      EXPECT_EQ(border->stroke, (Stroke{1.0f, color::mix(t.surface, t.border, 0.48f)}));
    }
    const auto records = f.paints;
    bool text_clipped = false;
    for (const auto& r : records) {
      // The text must be clipped 26 px before the right edge, here at 130 - 26 = 104. The last
      // text painted decides, and a frame without text leaves the flag false and fails.
      if (std::holds_alternative<TextShape>(r.shape)) text_clipped = r.clip.max.x <= field.right() - 26 + 0.01f;
    }
    EXPECT_TRUE(text_clipped);
  }
}
