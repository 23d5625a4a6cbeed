/*
 * Checks the shapes that the surface painters emit by sending them to a recorder instead of a
 * screen. Each test paints, then reads the recorded shapes back by type, where their order is the
 * paint order. Counts show when a painter must stay silent, and exact rectangles and colours show
 * how it derives its geometry. The drop zone test combines the panel, gradient, highlight and
 * shadow in one overlay.
 */
#include <gtest/gtest.h>

#include "wenlo_kit/paint/surface_painters.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;

namespace {

// The painter holds a pointer to its sibling recorder, so the recorder is declared first and a
// copy would still write into the original's. No fonts are supplied, which suits only painters
// that lay out no text.
struct Canvasless {
  Recorder rec;
  Painter painter{nullptr, &rec, nullptr, WidgetId{}, Rect::everything()};
};

// Takes a size rather than a second corner, unlike the Rect braces: rect(7, 9, 26, 26) ends at
// (33, 35).
Rect rect(float x, float y, float w, float h) { return Rect::from_min_size({x, y}, {w, h}); }

}  // namespace

// A side of 1 is too thin for a shadow while 2 is enough, and a transparent shadow records nothing
// even on a large rectangle.
TEST(SurfacePainters, ShadowOnlyForVisibleRectangles) {
  const ElevationShadow level0 = theme::elevation_shadow(true, 0);
  struct Case {
    Rect r;
    ElevationShadow shadow;
    std::size_t shapes;
  } cases[] = {
      {rect(0, 0, 1, 40), level0, 0},
      {rect(0, 0, 40, 1), level0, 0},
      {rect(0, 0, 2, 2), level0, 1},
      {rect(0, 0, 40, 40), ElevationShadow{0, 1, 4, 0, Color32::transparent()}, 0},
  };
  for (const auto& c : cases) {
    // A fresh recorder for each case keeps the shape count from adding up across cases.
    Canvasless p;
    paint::shadow_if_visible(p.painter, c.r, CornerRadius::same(6), c.shadow);
    EXPECT_EQ(p.rec.size(), c.shapes);
  }
  Canvasless p;
  paint::shadow_if_visible(p.painter, rect(10, 10, 20, 20), CornerRadius::same(6),
                           ElevationShadow{0, 2, 10, 3, Color32::from_rgba_unmultiplied(0, 0, 0, 12)});
  const auto shadows = p.rec.of<RectShape>();
  ASSERT_EQ(shadows.size(), 1u);
  // The spread of 3 grows the rectangle on each side and the offset then moves it down by 2: x is
  // 10 - 3 = 7, y is 10 - 3 + 2 = 9, and the size is 20 + 6 = 26. The radius grows by the same 3.
  EXPECT_EQ(shadows[0]->rect, rect(7, 9, 26, 26));
  EXPECT_EQ(shadows[0]->radius, CornerRadius::same(9));
  EXPECT_EQ(shadows[0]->blur, 10.0f);
}

// What counts is the length left between the corners. At width 20, radii of 9 leave 2 and nothing
// is drawn, while radii of 8 leave 4 and the line appears.
TEST(SurfacePainters, TopHighlightNeedsRoomBetweenTheCorners) {
  struct Case {
    Rect r;
    CornerRadius radius;
    Color32 color;
    bool drawn;
  } cases[] = {
      {rect(0, 0, 4, 30), CornerRadius{}, Color32::white(), false},
      {rect(0, 0, 20, 30), CornerRadius{9, 9, 0, 0}, Color32::white(), false},
      {rect(0, 0, 20, 3), CornerRadius{}, Color32::white(), false},
      {rect(0, 0, 20, 30), CornerRadius{}, Color32::transparent(), false},
      {rect(0, 0, 20, 30), CornerRadius{8, 8, 0, 0}, Color32::white(), true},
  };
  for (const auto& c : cases) {
    Canvasless p;
    paint::top_highlight(p.painter, c.r, c.radius, c.color);
    EXPECT_EQ(p.rec.size(), c.drawn ? 1u : 0u);
  }
  Canvasless p;
  paint::top_highlight(p.painter, rect(10, 5, 50, 20), CornerRadius{6, 0, 0, 0},
                       Color32::from_rgba_premultiplied(100, 100, 100, 128));
  const auto lines = p.rec.of<LineShape>();
  ASSERT_EQ(lines.size(), 1u);
  // The line runs one unit below the top edge and starts after the left radius, at 10 + 6 = 16.
  // The right corner is square but still keeps 2 clear, so it ends at 60 - 2 = 58.
  EXPECT_EQ(lines[0]->a, (Vec2{16, 6}));
  EXPECT_EQ(lines[0]->b, (Vec2{58, 6}));
  // Un-premultiplied (199) and re-applied at 55 % of the alpha (70).
  EXPECT_EQ(lines[0]->stroke.color, Color32::from_rgba_unmultiplied(199, 199, 199, 70));
}

TEST(SurfacePainters, DoubleOutlineIsAHaloAndALine) {
  Canvasless p;
  const Color32 accent = Color32::from_rgb(79, 93, 240);
  paint::double_outline(p.painter, rect(10, 10, 100, 28), CornerRadius::same(5), accent);
  const auto rects = p.rec.of<RectShape>();
  ASSERT_EQ(rects.size(), 2u);
  // The halo's rectangle is grown by 1.5 on every side, giving 103 by 31, and its radius of 6.5
  // rounds to 7. It is recorded before the line, so the line is painted over it.
  EXPECT_EQ(rects[0]->rect, rect(8.5f, 8.5f, 103, 31));
  EXPECT_EQ(rects[0]->radius, CornerRadius::same(7));
  EXPECT_EQ(rects[0]->stroke_kind, StrokeKind::Outside);
  EXPECT_EQ(rects[0]->stroke, (Stroke{3, Color32::from_rgba_unmultiplied(79, 93, 240, 44)}));
  EXPECT_EQ(rects[1]->stroke, (Stroke{1.5f, accent}));
  EXPECT_EQ(rects[1]->stroke_kind, StrokeKind::Inside);
}

// The two cases without a mesh differ: equal colours fall back to one filled rectangle, but a
// rectangle 0.5 wide paints nothing at all.
TEST(SurfacePainters, GradientIsOneMeshOrAPlainFill) {
  Canvasless flat;
  paint::gradient_rounded_rect(flat.painter, rect(0, 0, 40, 40), CornerRadius::same(6),
                               vec2_splat(Color32::from_rgb(1, 2, 3)));
  EXPECT_TRUE(flat.rec.of<MeshShape>().empty());
  EXPECT_EQ(flat.rec.of<RectShape>().size(), 1u);

  Canvasless wash;
  paint::gradient_rounded_rect(wash.painter, rect(0, 0, 40, 40), CornerRadius::same(6),
                               {Color32::white(), Color32::black()});
  ASSERT_EQ(wash.rec.of<MeshShape>().size(), 1u);
  EXPECT_EQ(wash.rec.of<MeshShape>()[0]->vertices.size(), 98u);

  Canvasless thin;
  paint::gradient_rounded_rect(thin.painter, rect(0, 0, 0.5f, 40), CornerRadius{}, {Color32::white(), Color32::black()});
  EXPECT_EQ(thin.rec.size(), 0u);
}

TEST(DropZone, OverlayWithAndWithoutAMessage) {
  // The harness is here for its fonts, which the painter needs to lay out the message.
  wenlo_kit_testing::Harness h;
  Recorder rec;
  Painter painter(nullptr, &rec, &h.ctx().fonts(), WidgetId{}, Rect::everything());
  const Color32 accent = Color32::from_rgb(79, 93, 240);
  drop_zone::paint_overlay(painter, rect(0, 0, 600, 400), CornerRadius::same(14), true, accent, "");
  EXPECT_EQ(rec.of<RectShape>().size(), 2u);  // panel and rim
  EXPECT_EQ(rec.of<MeshShape>().size(), 1u);
  EXPECT_EQ(rec.of<LineShape>().size(), 1u);
  EXPECT_TRUE(rec.of<TextShape>().empty());
  EXPECT_EQ(rec.of<RectShape>()[0]->fill, Color32::from_rgba_unmultiplied(11, 13, 18, 172));

  // Clearing restarts the shape indices at zero, which the positions read below depend on.
  rec.clear();
  drop_zone::paint_overlay(painter, rect(0, 0, 600, 400), CornerRadius::same(14), false, accent, "Drop to open");
  ASSERT_EQ(rec.of<TextShape>().size(), 1u);
  const auto rects = rec.of<RectShape>();
  ASSERT_EQ(rects.size(), 5u);  // panel, rim, pill shadow, pill, pill outline (the wash is a mesh)
  const TextShape& text = *rec.of<TextShape>()[0];
  const Rect pill = rects[3]->rect;
  // The pill is the laid-out text plus 20 on each side, centred in the 600 wide overlay.
  EXPECT_FLOAT_EQ(pill.width(), text.layout->width() + 40);
  EXPECT_FLOAT_EQ(pill.center().x, 300);
  EXPECT_EQ(rects[2]->blur, 36.0f);  // the light level-2 shadow
  EXPECT_EQ(rec.of<LineShape>().size(), 2u);  // the overlay's highlight and the pill's
}
