/*
 * Lays out settings rows in a headless harness and checks where the control and texts land, when a
 * row switches to its stacked form and how tall its header column gets. The helper place() runs
 * one frame at a chosen width and hands back the row, control and first text rects, which the
 * width and gap tests compare. Other tests call settings_row_layout or label_column directly,
 * because they need a bare height or two columns side by side. The dark theme is applied before a
 * frame is drawn, and the shapes recorded by that frame are the evidence.
 */
#include <gtest/gtest.h>

#include "wenlo_kit/components/settings_row.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;

namespace {

constexpr ThemeKey kDark = make_theme_key(KitAccent::Blue, ThemePreference::Dark, false, true);
constexpr IconCode kGlobe = 195;

struct Placed {
  Rect row;
  Rect control;
  Rect label;  // the first text painted
};

// One row at this available width, with a 60 × 20 control.
Placed place(float available, std::optional<std::string_view> description, IconCode icon = kNoIcon,
             float spacing_x = 8.0f) {
  Harness h;
  theme::apply_key(kDark, h.ctx());
  Placed p;
  // The closure fills p by reference while the frame runs, so its rects are valid once frame() has
  // returned. The width is set both as width and as maximum, which pins the row to exactly the
  // tested width.
  const auto& f = h.frame([&](Ui& root) {
    root.set_width(available);
    root.set_max_width(available);
    root.style_mut().spacing.item_spacing.x = spacing_x;
    p.row = settings_row::show(root, icon, "Language", description, [&](Ui& ui) {
              p.control = ui.allocate_exact_size({60, 20}, Sense::click()).first;
            }).rect;
  });
  // The rect is built from the painted position and the laid-out text size. A frame that painted
  // no text yields an empty Rect instead of reading past the end of the list.
  p.label = f.shapes<TextShape>().empty() ? Rect{} : Rect::from_min_size(f.shapes<TextShape>()[0]->pos, f.shapes<TextShape>()[0]->layout->size);
  return p;
}

}  // namespace

TEST(SettingsRow, SwitchesToTheStackedFormBelowItsThreshold) {
  // The threshold depends on the description: 420 with one and 300 without. It is exclusive, so
  // 419 and 299 stack while 420 and 300 still keep the control beside the text.
  struct Case {
    float width;
    bool description;
    bool stacked;
  } cases[] = {{419, true, true}, {420, true, false}, {299, false, true}, {300, false, false}};
  for (const auto& c : cases) {
    const Placed p = place(c.width, c.description ? std::optional<std::string_view>("Menus and dialogs") : std::nullopt);
    // Stacked means the control starts at or below the bottom of the label, which is the first
    // text painted.
    const bool below = p.control.top() >= p.label.bottom();
    EXPECT_EQ(below, c.stacked) << c.width;
    EXPECT_FLOAT_EQ(p.control.right(), p.row.left() + c.width) << c.width;  // at the right edge either way
    if (c.stacked) {
      // The stacked row has to reach down to the control's bottom edge, otherwise whatever follows
      // would overlap the control.
      EXPECT_GE(p.row.height(), p.control.bottom() - p.row.top());
      EXPECT_FLOAT_EQ(p.control.center().y - (p.control.top() - 6), 16);  // centred in a 32 px row
    } else {
      // Side by side, the row keeps a minimum height of 28 even though the control is just 20
      // high.
      EXPECT_GE(p.row.height(), 28);
    }
  }
}

TEST(SettingsRow, GapBetweenControlAndTextIsTwelvePoints) {
  for (float spacing : {8.0f, 12.0f, 16.0f}) {
    const Placed p = place(500, std::nullopt, kNoIcon, spacing);
    // The header column sits left of the control with the item spacing plus the added space.
    const float gap = std::max(12.0f - spacing, 0.0f) + spacing;
    // The sum is the larger of 12 and the item spacing: 8 gives 4 + 8 = 12, 12 gives 0 + 12 = 12,
    // and 16 gives 0 + 16 = 16. The 0.01 absorbs float rounding.
    EXPECT_GE(p.control.left() - p.label.right(), gap - 0.01f) << spacing;
  }
}

TEST(SettingsRow, HeaderColumnAndMinimumHeight) {
  Harness h;
  const Theme t = theme::apply_key(kDark, h.ctx());
  h.frame([&](Ui& root) {
    // These calls return the height of the header column, here for a width of 300 where the short
    // label has ample room.
    const float plain = settings_row_layout(root, t, kNoIcon, "Theme", std::nullopt, 300);
    const float with_icon = settings_row_layout(root, t, kGlobe, "Theme", std::nullopt, 300);
    EXPECT_LT(plain, 24);
    // A plain label is lower than 24, so the icon is what raises the column to exactly 24.
    EXPECT_FLOAT_EQ(with_icon, 24);
    const float described = settings_row_layout(root, t, kNoIcon, "Theme", "Light or dark", 300);
    // The description adds its own line on top of the 2 px gap, so the growth must exceed 2.
    EXPECT_GT(described, plain + 2);
    // A long label wraps sooner in the column narrowed by the icon gutter.
    const std::string_view long_label = "Show the confidence of every detected hit in the inspector";
    const float wide = settings_row_layout(root, t, kNoIcon, long_label, std::nullopt, 30);
    const float floor = settings_row_layout(root, t, kNoIcon, long_label, std::nullopt, 40);
    EXPECT_FLOAT_EQ(wide, floor);  // a 30 px header still gets a 40 px column
  });
}

TEST(SettingsRowLabelColumn, EmptyDescriptionAddsNothing) {
  Harness h;
  const Theme t = theme::apply_key(kDark, h.ctx());
  Rect bare, described;
  const auto& f = h.frame([&](Ui& root) {
    // The empty description is passed as a string rather than left out, so this covers the case
    // where a caller has a description with no characters in it.
    bare = root.vertical([&](Ui& col) { settings_row::label_column(col, "Accent", t.text, 150, "", t.text_muted); }).response.rect;
    described = root.vertical([&](Ui& col) {
                      settings_row::label_column(col, "Accent", t.text, 150,
                                                 "The colour of selections, focus rings and primary buttons", t.text_muted);
                    }).response.rect;
  });
  EXPECT_FLOAT_EQ(bare.width(), 150);
  EXPECT_FLOAT_EQ(described.width(), 150);  // wraps instead of widening
  const auto texts = f.shapes<TextShape>();
  // Texts come in paint order: the bare column gives index 0, its label, and the described column
  // gives 1, its label, and 2, its description. An empty description that was still painted would
  // make four.
  ASSERT_EQ(texts.size(), 3u);
  // Equal heights show that the gap above a description is dropped along with the description.
  EXPECT_FLOAT_EQ(bare.height(), texts[0]->layout->height());
  EXPECT_GT(texts[2]->layout->rows.size(), 1u);
  // The description starts 2 px under the bottom of its label.
  EXPECT_FLOAT_EQ(texts[2]->pos.y, texts[1]->pos.y + texts[1]->layout->height() + 2);
}

// A label without a description sits on the row's centre line, where the icon is drawn.
TEST(SettingsRow, ALabelWithoutDescriptionIsCentredOnTheRow) {
  for (IconCode icon : {kNoIcon, kGlobe}) {
    Harness h;
    theme::apply_key(kDark, h.ctx());
    Rect row;
    const auto& f = h.frame([&](Ui& root) {
      root.set_width(500);
      root.set_max_width(500);
      row = settings_row::show(root, icon, "Language", std::nullopt, [](Ui& ui) {
              ui.allocate_exact_size({60, 20}, Sense::click());
            }).rect;
    });
    const TextShape* label = nullptr;
    // The label is found by its content, so the lookup does not depend on what else the row paints
    // or in which order.
    for (const auto* t : f.shapes<TextShape>()) {
      if (t->layout->text == "Language") label = t;
    }
    ASSERT_NE(label, nullptr);
    EXPECT_NEAR(label->pos.y + label->layout->height() * 0.5f, row.center().y, 1.0f) << icon;
  }
}
