#include <gtest/gtest.h>

#include "wenlo_kit/ui/ui_ctx.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;

TEST(TextLayout, RowsInkAndWrapping) {
  Context ctx;
  const auto one = ui_ctx::layout_text(ctx, "Drum score\nGroove", FontId::proportional(14), Color32::white());
  ASSERT_EQ(one->rows.size(), 2u);
  EXPECT_EQ(one->size.y, 2 * one->draw_size);
  EXPECT_GT(one->size.x, 0);
  // Ink lies within the logical box of its row and is narrower than the text's advance box.
  for (const auto& row : one->rows) {
    ASSERT_TRUE(row.ink.is_positive());
    EXPECT_GE(row.ink.min.y, row.rect.min.y - 1);
    EXPECT_LE(row.ink.max.y, row.rect.max.y + 1);
    EXPECT_LE(row.ink.max.x, row.rect.max.x + 1);
  }
  EXPECT_EQ(one->text.substr(one->rows[1].begin, one->rows[1].end - one->rows[1].begin), "Groove");
  const auto blank = ui_ctx::layout_text(ctx, "   ", FontId::proportional(14), Color32::white());
  EXPECT_FALSE(blank->has_ink());
  EXPECT_GT(blank->width(), 0);
  const auto wrapped = layout_text(ctx.fonts(), "one two three four five six", FontId::proportional(14),
                                   Color32::white(), 60.0f);
  EXPECT_GT(wrapped->rows.size(), 2u);
  for (const auto& row : wrapped->rows) EXPECT_LE(row.rect.width(), 60.0f + 1.0f);
  const auto narrow = layout_text(ctx.fonts(), "WWW", FontId::proportional(14), Color32::white(), 1.0f);
  EXPECT_EQ(narrow->rows.size(), 3u);  // a glyph wider than the wrap width still takes a row
}
