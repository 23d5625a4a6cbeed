/*
 * Checks the geometry IconPainter sends to the recorder, from the scaling and centring of the grid
 * to stroke widths, rounded corners, end caps and segment counts. A test makes an IconPainter on a
 * chosen rectangle, draws through a Sheet and looks up shapes by record index. That index counts
 * shapes, not calls, so the ink matters: an opaque open stroke adds two cap circles, a translucent
 * one adds none.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "wenlo_kit/icons/icon_painter.hpp"

using namespace wenlo_kit;

namespace {

const Color32 kInk = Color32::from_rgb(20, 30, 40);

// The recorder must be declared before the painter, whose initialiser takes its address; members
// are built in this order and destroyed in reverse.
struct Sheet {
  Recorder rec;
  Painter painter{nullptr, &rec, nullptr, WidgetId::none(), Rect::everything()};
};

float dist(Vec2 a, Vec2 b) { return (a - b).length(); }

}  // namespace

TEST(IconPainter, TheIconSquareIsCentredOnTheShorterSide) {
  Sheet c;
  IconPainter wide = icon_painter_new(c.painter, Rect{{0, 0}, {40, 20}}, kInk);
  // The shorter side, 20, gives the square and the scale 20 / 20 = 1; the 20 left over in width is
  // split evenly, which puts the origin at x 10.
  EXPECT_EQ(wide.origin_x, 10.0f);
  EXPECT_EQ(wide.origin_y, 0.0f);
  EXPECT_EQ(wide.unit, 1.0f);
  EXPECT_FLOAT_EQ(wide.stroke_width, 1.42f);
  IconPainter tall = icon_painter_new(c.painter, Rect{{0, 0}, {20, 40}}, kInk);
  EXPECT_EQ(tall.origin_x, 0.0f);
  EXPECT_EQ(tall.origin_y, 10.0f);
}

TEST(IconPainter, UnusableTargetsAndCodesWithoutAnIconDrawNothing) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const Rect bad[] = {Rect{{0, 0}, {0, 20}}, Rect{{0, 0}, {20, -5}}, Rect{{0, 0}, {inf, inf}},
                      Rect{{0, 0}, {nan, nan}}};
  for (const Rect& r : bad) {
    Sheet c;
    paint_icon(icon::kSearch, c.painter, r, kInk);
    EXPECT_EQ(c.rec.size(), 0u);
  }
  // A width that is not a number takes the height as the side.
  Sheet c;
  EXPECT_NE(icon_painter_new(c.painter, Rect{{0, 0}, {nan, 20}}, kInk).painter, nullptr);
  for (int code = 230; code <= 255; ++code) {
    paint_icon(static_cast<IconCode>(code), c.painter, Rect{{0, 0}, {20, 20}}, kInk);
  }
  EXPECT_EQ(c.rec.size(), 0u);
}

TEST(IconPainter, SegmentsAreCapsulesNeverThinnerThanNineTenthsOfAPoint) {
  Sheet c;
  IconPainter p = icon_painter_new(c.painter, Rect{{0, 0}, {5, 5}}, kInk);  // unit 0.25
  p.icon_segment(2, 10, 18, 10);
  ASSERT_EQ(c.rec.size(), 1u);
  const auto& path = std::get<PathShape>(c.rec.records()[0].shape);
  // At scale 0.25 the 1.42 stroke would be 0.355 wide, so the minimum of 0.9 applies and the half
  // width is 0.45. Each cap takes seven points, first around the end (18, 10), scaled to (4.5,
  // 2.5), then around the start.
  ASSERT_EQ(path.points.size(), 14u);
  EXPECT_TRUE(path.closed);
  EXPECT_EQ(path.fill, kInk);
  EXPECT_TRUE(path.stroke.is_empty());
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(dist(path.points[i], {4.5f, 2.5f}), 0.45f, 1e-5);
  for (int i = 7; i < 14; ++i) EXPECT_NEAR(dist(path.points[i], {0.5f, 2.5f}), 0.45f, 1e-5);
  // Coinciding ends: a dot of the half width.
  p.icon_segment(4, 4, 4, 4);
  const auto& dot = std::get<CircleShape>(c.rec.records()[1].shape);
  EXPECT_EQ(dot.center, (Vec2{1.0f, 1.0f}));
  EXPECT_FLOAT_EQ(dot.radius, 0.45f);
}

TEST(IconPainter, RoundedPathCases) {
  const std::vector<Vec2> two{{0, 0}, {4, 0}};
  EXPECT_EQ(rounded_path(two, 1.0f, false), two);
  const std::vector<Vec2> corner{{0, 0}, {4, 0}, {4, 4}};
  EXPECT_EQ(rounded_path(corner, 0.02f, false), corner);
  EXPECT_EQ(rounded_path(corner, 0.025f, false), corner);  // effective radius under 0.03
  const std::vector<Vec2> straight{{0, 0}, {4, 0.01f}, {8, 0}};
  EXPECT_EQ(rounded_path(straight, 1.0f, false), straight);

  // A right angle with radius 1 is cut 1 unit before and after the corner, at (3, 0) and (4, 1),
  // with the arc's centre at (3, 1). Six arc points replace the corner, and the two ends stay,
  // which makes eight.
  auto out = rounded_path(corner, 1.0f, false);
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out.front(), corner.front());
  EXPECT_EQ(out.back(), corner.back());
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(dist(out[i], {3, 1}), 1.0f, 1e-5);
  EXPECT_NEAR(out[1].x, 3.0f, 1e-5);  // tangent points 1 unit from the corner
  EXPECT_NEAR(out[6].y, 1.0f, 1e-5);

  // On edges of length 2 a radius of 1 would use up half of each edge. The radius comes out at 0.9
  // instead, moving the centre to (1.1, 0.9).
  const std::vector<Vec2> short_edges{{0, 0}, {2, 0}, {2, 2}};
  out = rounded_path(short_edges, 1.0f, false);
  ASSERT_EQ(out.size(), 8u);
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(dist(out[i], {1.1f, 0.9f}), 0.9f, 1e-5);

  // A closed path rounds every corner, neighbours taken cyclically.
  EXPECT_EQ(rounded_path({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 1.0f, true).size(), 24u);
}

TEST(IconPainter, OpenStrokesGetRoundCapsOnlyWhenOpaque) {
  struct Case {
    Color32 color;
    std::size_t records;
    bool empty_stroke;
  };
  // A cap overlaps the end of its stroke, so with translucent ink the overlap would be blended
  // twice and show as a darker spot. Fully transparent ink still records the path, but with an
  // empty stroke.
  const Case cases[] = {{kInk, 3, false},
                        {Color32::from_rgba_premultiplied(10, 10, 10, 128), 1, false},
                        {Color32::transparent(), 1, true}};
  for (const auto& k : cases) {
    Sheet c;
    IconPainter p = icon_painter_new(c.painter, Rect{{0, 0}, {20, 20}}, k.color);
    p.icon_polyline({{2, 2}, {10, 2}, {10, 10}}, 0.38f);
    ASSERT_EQ(c.rec.size(), k.records);
    const auto& path = std::get<PathShape>(c.rec.records()[0].shape);
    EXPECT_FALSE(path.closed);
    EXPECT_EQ(path.stroke.is_empty(), k.empty_stroke);
    if (k.records == 3) {
      const auto& cap = std::get<CircleShape>(c.rec.records()[1].shape);
      EXPECT_FLOAT_EQ(cap.radius, 0.71f);
      EXPECT_EQ(cap.center, (Vec2{2, 2}));
      EXPECT_EQ(std::get<CircleShape>(c.rec.records()[2].shape).center, (Vec2{10, 10}));
    }
  }
}

TEST(IconPainter, RectangleRadiiRoundAndClampTo127) {
  Sheet c;
  IconPainter p = icon_painter_new(c.painter, Rect{{0, 0}, {2000, 2000}}, kInk);  // unit 100
  p.icon_rect_fill(1, 1, 10, 10, 2.2f);
  // 2.2 times the scale of 100 is 220, which is held to 127.
  EXPECT_EQ(std::get<RectShape>(c.rec.records()[0].shape).radius, CornerRadius::same(127));
  IconPainter q = icon_painter_new(c.painter, Rect{{0, 0}, {20, 20}}, kInk);
  q.icon_rect_stroke(1, 1, 10, 10, 2.5f);
  q.icon_rect_stroke_centered(1, 1, 10, 10, 0.45f);
  const auto& inside = std::get<RectShape>(c.rec.records()[1].shape);
  EXPECT_EQ(inside.radius, CornerRadius::same(3));  // 2.5 rounds away from zero
  EXPECT_EQ(inside.stroke_kind, StrokeKind::Inside);
  EXPECT_EQ(inside.fill, Color32::transparent());
  EXPECT_EQ(std::get<RectShape>(c.rec.records()[2].shape).stroke_kind, StrokeKind::Middle);
  EXPECT_EQ(std::get<RectShape>(c.rec.records()[2].shape).radius, CornerRadius::same(0));
}

TEST(IconPainter, ArcsAndCurvesKeepTheirMinimumSegments) {
  Sheet c;
  // Translucent ink keeps caps out of the list, so each open curve is one record. The first two
  // calls ask for 2 and 3 segments but get 4 and 8, seen as 5 and 9 points; icon_arc takes its
  // count as given, down to 0.
  IconPainter p = icon_painter_new(c.painter, Rect{{0, 0}, {20, 20}}, Color32::from_rgba_premultiplied(1, 1, 1, 100));
  p.icon_circular_arc(10, 10, 5, 0, 1, 2);
  p.icon_cubic_bezier({0, 0}, {5, 5}, {10, 5}, {15, 0}, 3);
  p.icon_arc(10, 10, 5, 3, 3.14f, 8);
  p.icon_ellipse(10, 10, 6, 2);
  p.icon_arc(10, 10, 5, 3, 3.14f, 0);  // no segments: a single point strokes nothing
  ASSERT_EQ(c.rec.size(), 4u);
  EXPECT_EQ(std::get<PathShape>(c.rec.records()[0].shape).points.size(), 5u);
  EXPECT_EQ(std::get<PathShape>(c.rec.records()[1].shape).points.size(), 9u);
  EXPECT_EQ(std::get<PathShape>(c.rec.records()[2].shape).points.size(), 9u);
  const auto& ellipse = std::get<PathShape>(c.rec.records()[3].shape);
  EXPECT_EQ(ellipse.points.size(), 18u);
  EXPECT_TRUE(ellipse.closed);
  EXPECT_EQ(ellipse.fill, Color32::transparent());
}
