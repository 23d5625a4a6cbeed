/*
 * Checks the small builders behind progress lists, window chrome and arcs, mostly by calling them
 * with plain values and comparing the lists they return. Only the row heights need a harness
 * frame, because they depend on text layout. Empty or unusable input is expected to give an empty
 * list, and a column width that is not a number falls back to the narrowest wrap.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>

#include "wenlo_kit/components/list_builders.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;

// Stages before the current index get 2, the current one 1 and later ones 0. An index past the
// end, such as 7 of 3, marks them all 2.
TEST(ProgressStages, StatesFollowTheCurrentIndex) {
  const std::string_view labels[] = {"A", "B", "C"};
  struct Case {
    std::uint8_t current;
    std::uint8_t states[3];
  } cases[] = {{1, {2, 1, 0}}, {0, {1, 0, 0}}, {7, {2, 2, 2}}};
  for (const auto& c : cases) {
    const auto stages = busy_overlay::progress_stages(labels, c.current);
    ASSERT_EQ(stages.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(stages[i].state, c.states[i]) << int(c.current) << " " << i;
      // Since the text is not copied, the labels must outlive the stages.
      EXPECT_EQ(stages[i].label.data(), labels[i].data());  // the slice itself, not a copy
    }
  }
  EXPECT_TRUE(busy_overlay::progress_stages({}, 0).empty());
}

TEST(ProgressStages, RowHeightsWrapAtTheColumnLessSix) {
  Harness h;
  h.frame([](Ui& root) {
    const ProgressStage stages[] = {{"Load", 0}, {"Separating the drums from the rest of the song", 1}};
    struct Case {
      float w;
      float wrap;
    } cases[] = {{40, 60}, {100, 94}, {300, 294}, {std::numeric_limits<float>::quiet_NaN(), 60}};
    // The wrap width is the column less 6 but at least 60: 100 gives 94, while 40 would give 34
    // and so takes 60, as NaN does.
    for (const auto& c : cases) {
      const auto heights = progress::stage_row_heights(stages, root, c.w);
      ASSERT_EQ(heights.size(), 2u);
      for (int i = 0; i < 2; ++i) {
        const auto layout = root.painter().layout(std::string(stages[i].label), FontId::proportional(12.2f),
                                                  Color32::white(), c.wrap);
        EXPECT_FLOAT_EQ(heights[i], std::max(layout->height() + 12, 30.0f)) << c.w;
      }
      EXPECT_EQ(heights[0], 30);  // one short row is below the minimum
    }
    // Narrower columns wrap the long label onto more rows.
    EXPECT_GT(progress::stage_row_heights(stages, root, 40)[1], progress::stage_row_heights(stages, root, 300)[1]);
    EXPECT_TRUE(progress::stage_row_heights({}, root, 100).empty());
  });
}

TEST(WindowChrome, TranslatePoints) {
  const auto p = window_chrome::translate_points({10, 20}, {Vec2{1, 2}, Vec2{-1, 0}, Vec2{0, -3}});
  EXPECT_EQ(p[0], (Vec2{11, 22}));
  EXPECT_EQ(p[1], (Vec2{9, 20}));
  EXPECT_EQ(p[2], (Vec2{10, 17}));
}

TEST(ArcPoints, HalfCircleAndEmptyRanges) {
  // Both end indices are included, so 0 to 4 gives five points. Index i lies at i/4 of the half
  // turn, which puts index 2 at a quarter turn.
  const auto pts = effects::arc_points(0, 4, 0, std::numbers::pi_v<float>, 4, {0, 0}, 10);
  ASSERT_EQ(pts.size(), 5u);
  EXPECT_NEAR(pts[0].x, 10, 1e-5);
  EXPECT_NEAR(pts[0].y, 0, 1e-5);
  EXPECT_NEAR(pts[2].x, 0, 1e-5);
  EXPECT_NEAR(pts[2].y, 10, 1e-5);  // below the centre on screen
  EXPECT_NEAR(pts[4].x, -10, 1e-5);
  EXPECT_NEAR(pts[4].y, 0, 1e-5);
  EXPECT_NEAR(pts[1].x, 10 * std::cos(std::numbers::pi / 4), 1e-5);
  // A first index beyond the last gives no points, and neither do zero segments.
  EXPECT_TRUE(effects::arc_points(3, 2, 0, 1, 4, {0, 0}, 10).empty());
  EXPECT_TRUE(effects::arc_points(0, 16, 0, 1, 0, {0, 0}, 10).empty());
  EXPECT_EQ(effects::arc_points(0, 16, 0.5f, 2.0f, 16, {5, 5}, 8).size(), 17u);
}
