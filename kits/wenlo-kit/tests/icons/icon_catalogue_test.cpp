/*
 * Paints icons into a recorder and compares the recorded shapes with the same icons spelled out
 * here as single primitives. draw goes through paint_icon by code, while replay hands an
 * IconPainter on the same square and ink to a function, so same_shape can compare the two lists.
 * Whole icons from the table in fully_given are matched in drawing order; frames shared by several
 * icons are looked for anywhere in the list. Further tests measure the geometry itself, such as
 * the gap in the open clouds and the painted bounds. Each draw or replay has its own recorder, so
 * no shapes carry over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "wenlo_kit/icons/icon_painter.hpp"

using namespace wenlo_kit;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
const Color32 kInk = Color32::from_rgb(200, 210, 220);
// A side of 20 on a grid of 20 gives scale 1 and origin (0, 0), so recorded coordinates equal the
// grid numbers written below. Another square would break the fixed cloud ends and bounds.
const Rect kUnitSquare{{0, 0}, {20, 20}};  // unit 1: grid and screen coincide

std::vector<PaintRecord> draw(IconCode code) {
  Recorder rec;
  Painter painter(nullptr, &rec, nullptr, WidgetId::none(), Rect::everything());
  paint_icon(code, painter, kUnitSquare, kInk);
  return rec.take();
}

// The painter must get the same square and ink as in draw, since same_shape also compares fills
// and strokes. Records come back in call order.
std::vector<PaintRecord> replay(const std::function<void(IconPainter&)>& f) {
  Recorder rec;
  Painter painter(nullptr, &rec, nullptr, WidgetId::none(), Rect::everything());
  IconPainter p = icon_painter_new(painter, kUnitSquare, kInk);
  f(p);
  return rec.take();
}

// Positions and circle radii may differ by about 1e-4 to absorb float rounding; colours, strokes,
// the closed flag and rectangle radii must match exactly. Points are compared by index, so the
// same outline starting at another corner counts as different. A shape that is no path, circle or
// rectangle never matches, not even itself.
bool same_shape(const Shape& a, const Shape& b) {
  if (a.index() != b.index()) return false;
  if (auto* x = std::get_if<PathShape>(&a)) {
    auto& y = std::get<PathShape>(b);
    if (x->points.size() != y.points.size() || x->closed != y.closed || x->fill != y.fill || x->stroke != y.stroke)
      return false;
    for (std::size_t i = 0; i < x->points.size(); ++i) {
      if ((x->points[i] - y.points[i]).length() > 1e-4f) return false;
    }
    return true;
  }
  if (auto* x = std::get_if<CircleShape>(&a)) {
    auto& y = std::get<CircleShape>(b);
    return (x->center - y.center).length() < 1e-4f && std::abs(x->radius - y.radius) < 1e-4f && x->fill == y.fill &&
           x->stroke == y.stroke;
  }
  if (auto* x = std::get_if<RectShape>(&a)) {
    auto& y = std::get<RectShape>(b);
    return (x->rect.min - y.rect.min).length() < 1e-4f && (x->rect.max - y.rect.max).length() < 1e-4f &&
           x->radius == y.radius && x->fill == y.fill && x->stroke == y.stroke && x->stroke_kind == y.stroke_kind;
  }
  return false;
}

using V = Vec2;
// Table entries 54, 55 and 57 call this before adding their own marks, and SharedFramesCoincide
// uses it as the page frame, so a number changed here affects both tests.
void page(IconPainter& p) {
  p.icon_polygon_stroke({{4.5f, 2.8f}, {11.8f, 2.8f}, {15.5f, 6.5f}, {15.5f, 17.2f}, {4.5f, 17.2f}}, 1.3f);
  p.icon_polyline({{11.6f, 3}, {11.6f, 6.7f}, {15.3f, 6.7f}}, 0.8f);
}
constexpr float L = 0.38f, O = 0.45f;

// The icons whose geometry is given in full, restated primitive by primitive.
const std::vector<std::pair<int, std::function<void(IconPainter&)>>>& fully_given() {
  // Built on the first call and then kept, so the returned reference stays valid. The order of
  // primitives within an entry matters: swapping the dot and circle of code 107 would fail the
  // comparison.
  static const std::vector<std::pair<int, std::function<void(IconPainter&)>>> table = {
      {1, [](IconPainter& p) { p.icon_circle(8.6f, 8.6f, 5.1f); p.icon_segment(12.3f, 12.3f, 17, 17); }},
      {2, [](IconPainter& p) { p.icon_polyline({{12.2f, 5}, {7.2f, 10}, {12.2f, 15}}, L); }},
      {3, [](IconPainter& p) { p.icon_polyline({{7.8f, 5}, {12.8f, 10}, {7.8f, 15}}, L); }},
      {4, [](IconPainter& p) { p.icon_polyline({{5, 12.2f}, {10, 7.2f}, {15, 12.2f}}, L); }},
      {5, [](IconPainter& p) { p.icon_polyline({{5, 7.8f}, {10, 12.8f}, {15, 7.8f}}, L); }},
      {10, [](IconPainter& p) {
         p.icon_segment(3.5f, 10, 16.2f, 10);
         p.icon_polyline({{11.4f, 5.2f}, {16.2f, 10}, {11.4f, 14.8f}}, L);
       }},
      {18, [](IconPainter& p) { for (float x : {5.f, 10.f, 15.f}) p.icon_dot(x, 10, 1.25f); }},
      {19, [](IconPainter& p) { for (float y : {5.f, 10.f, 15.f}) p.icon_dot(10, y, 1.25f); }},
      {28, [](IconPainter& p) {
         p.icon_polyline({{9.2f, 3.5f}, {3.8f, 3.5f}, {3.8f, 16.5f}, {9.2f, 16.5f}}, L);
         p.icon_segment(7.6f, 10, 16.8f, 10);
         p.icon_polyline({{13.4f, 6.6f}, {16.8f, 10}, {13.4f, 13.4f}}, L);
       }},
      {44, [](IconPainter& p) {
         p.icon_circle(8.6f, 8.6f, 5.2f);
         p.icon_segment(12.4f, 12.4f, 17, 17);
         p.icon_segment(8.6f, 6.2f, 8.6f, 11);
         p.icon_segment(6.2f, 8.6f, 11, 8.6f);
       }},
      {45, [](IconPainter& p) {
         p.icon_circle(8.6f, 8.6f, 5.2f);
         p.icon_segment(12.4f, 12.4f, 17, 17);
         p.icon_segment(6.2f, 8.6f, 11, 8.6f);
       }},
      {50, [](IconPainter& p) {
         p.icon_polygon_stroke({{2.8f, 4.2f}, {8, 4.2f}, {9.8f, 6.2f}, {17.2f, 6.2f}, {17.2f, 16.2f}, {2.8f, 16.2f}}, 1.4f);
       }},
      {51, [](IconPainter& p) {
         p.icon_polyline({{2.6f, 15.8f}, {2.6f, 4.4f}, {7.6f, 4.4f}, {9.4f, 6.2f}, {15.8f, 6.2f}, {15.8f, 8.6f}}, 1.3f);
         p.icon_polygon_stroke({{2.6f, 15.8f}, {5, 8.8f}, {17.6f, 8.8f}, {15.2f, 15.8f}}, 1.2f);
       }},
      {54, [](IconPainter& p) {
         page(p);
         p.icon_segment(7.2f, 9.4f, 12.8f, 9.4f);
         p.icon_segment(7.2f, 12, 12.8f, 12);
         p.icon_segment(7.2f, 14.6f, 10.8f, 14.6f);
       }},
      {55, [](IconPainter& p) {
         page(p);
         p.icon_segment(10, 9.2f, 10, 14.4f);
         p.icon_segment(7.4f, 11.8f, 12.6f, 11.8f);
       }},
      {57, [](IconPainter& p) {
         page(p);
         p.icon_polyline({{9.8f, 14}, {9.8f, 9}, {12.5f, 9.9f}}, L);
         p.icon_dot(8.5f, 14.1f, 1.35f);
       }},
      {64, [](IconPainter& p) {
         // The outline stays open between (13.4, 7) and (13.4, 14.4) because the arrow passes
         // there: its shaft crosses x 13.4 at y 10.7 and its head spans y 8 to 13.4. The closed
         // outline of page could not serve here.
         p.icon_polyline({{13.4f, 14.4f}, {13.4f, 17.2f}, {3.6f, 17.2f}, {3.6f, 2.8f}, {10, 2.8f}, {13.4f, 6.2f}, {13.4f, 7}},
                         1.3f);
         p.icon_polyline({{9.9f, 3}, {9.9f, 6.3f}, {13.2f, 6.3f}}, 0.8f);
         p.icon_segment(8, 10.7f, 17.6f, 10.7f);
         p.icon_polyline({{14.8f, 8}, {17.6f, 10.7f}, {14.8f, 13.4f}}, L);
       }},
      {65, [](IconPainter& p) {
         p.icon_polygon_stroke({{3.2f, 3.2f}, {14, 3.2f}, {16.8f, 6}, {16.8f, 16.8f}, {3.2f, 16.8f}}, O);
         p.icon_rect_stroke_centered(6.2f, 3.2f, 12.8f, 7.8f, 0.5f);
         p.icon_rect_stroke_centered(5.8f, 11.8f, 14.2f, 16.8f, 0.5f);
       }},
      {68, [](IconPainter& p) {
         p.icon_rect_stroke_centered(7.2f, 2.8f, 12.8f, 5.4f, 1);
         p.icon_polyline({{7.2f, 4.2f}, {4.4f, 4.2f}, {4.4f, 17}, {15.6f, 17}, {15.6f, 4.2f}, {12.8f, 4.2f}}, L);
       }},
      {74, [](IconPainter& p) { p.icon_segment(10, 4, 10, 16); p.icon_segment(4, 10, 16, 10); }},
      {75, [](IconPainter& p) { p.icon_segment(4, 10, 16, 10); }},
      {76, [](IconPainter& p) { p.icon_segment(5, 5, 15, 15); p.icon_segment(15, 5, 5, 15); }},
      {77, [](IconPainter& p) {
         p.icon_polyline({{7, 4.2f}, {3.2f, 8}, {7, 11.8f}}, L);
         p.icon_segment(3.2f, 8, 12, 8);
         // With centre (12, 12) and radius 4, angle -pi/2 lies at (12, 8), where the shaft ends,
         // and pi/2 at (12, 16), where the last segment ends. Moving the arc means moving both
         // segments.
         p.icon_circular_arc(12, 12, 4, -kPi / 2, kPi / 2, 10);
         p.icon_segment(8.5f, 16, 12, 16);
       }},
      {78, [](IconPainter& p) {
         p.icon_polyline({{13, 4.2f}, {16.8f, 8}, {13, 11.8f}}, L);
         p.icon_segment(16.8f, 8, 8, 8);
         // This is code 77 mirrored about x 10, so centre 12 becomes 8. The end angle is -3 pi/2
         // instead of pi/2 to make the sweep pass -pi at (4, 12); ending at pi/2 would bulge to
         // the other side.
         p.icon_circular_arc(8, 12, 4, -kPi / 2, -3 * kPi / 2, 10);
         p.icon_segment(8, 16, 11.5f, 16);
       }},
      {79, [](IconPainter& p) {
         p.icon_rect_stroke(7, 7, 16.6f, 16.8f, 2);
         p.icon_polyline({{13, 7}, {13, 3.4f}, {3.4f, 3.4f}, {3.4f, 13}, {7, 13}}, L);
       }},
      {81, [](IconPainter& p) {
         p.icon_segment(3.5f, 5.5f, 16.5f, 5.5f);
         p.icon_polyline({{7.5f, 5.5f}, {7.5f, 3.4f}, {12.5f, 3.4f}, {12.5f, 5.5f}}, L);
         p.icon_polyline({{5.2f, 5.5f}, {6, 16.8f}, {14, 16.8f}, {14.8f, 5.5f}}, L);
         p.icon_segment(8.5f, 8.5f, 8.8f, 14);
         p.icon_segment(11.5f, 8.5f, 11.2f, 14);
       }},
      {99, [](IconPainter& p) {
         std::vector<V> pts{{10, 2.6f}};
         // After the apex come 17 points on a circle of radius 4.8 about (10, 12.2), 15 degrees
         // apart. They start near (14.16, 9.8), pass (10, 17) at 90 degrees and end near (5.84,
         // 9.8); closing the polygon draws the second straight side back to the apex.
         for (int d = -30; d <= 210; d += 15) {
           const float a = static_cast<float>(d) * kPi / 180;
           pts.push_back({10 + 4.8f * std::cos(a), 12.2f + 4.8f * std::sin(a)});
         }
         p.icon_polygon_stroke(pts, O);
       }},
      {100, [](IconPainter& p) {
         // Each upright line breaks 0.1 short of its square: this one stops at 5 and resumes at 9
         // around a square from 5.1 to 8.9. A moved square needs both line ends moved too.
         p.icon_segment(5, 3, 5, 5); p.icon_segment(5, 9, 5, 17); p.icon_rect_stroke_centered(3.1f, 5.1f, 6.9f, 8.9f, 0.9f);
         p.icon_segment(10, 3, 10, 11); p.icon_segment(10, 15, 10, 17);
         p.icon_rect_stroke_centered(8.1f, 11.1f, 11.9f, 14.9f, 0.9f);
         p.icon_segment(15, 3, 15, 4.2f); p.icon_segment(15, 8.2f, 15, 17);
         p.icon_rect_stroke_centered(13.1f, 4.3f, 16.9f, 8.1f, 0.9f);
       }},
      {104, [](IconPainter& p) { p.icon_triangle_fill({6, 3.9f}, {16.2f, 10}, {6, 16.1f}, 1.15f); }},
      {105, [](IconPainter& p) { p.icon_rect_fill(5.5f, 4.5f, 8.5f, 15.5f, 1.2f); p.icon_rect_fill(11.5f, 4.5f, 14.5f, 15.5f, 1.2f); }},
      {106, [](IconPainter& p) { p.icon_rect_fill(5, 5, 15, 15, 2.2f); }},
      {107, [](IconPainter& p) { p.icon_dot(10, 10, 4.6f); p.icon_circle(10, 10, 7.2f); }},
      {108, [](IconPainter& p) {
         p.icon_segment(4.6f, 4.6f, 4.6f, 15.4f, 1.6f);
         p.icon_polygon_stroke({{15.4f, 4.8f}, {7.6f, 10}, {15.4f, 15.2f}}, 0.85f);
       }},
      {109, [](IconPainter& p) {
         p.icon_polygon_stroke({{4.6f, 4.8f}, {12.4f, 10}, {4.6f, 15.2f}}, 0.85f);
         p.icon_segment(15.4f, 4.6f, 15.4f, 15.4f, 1.6f);
       }},
      {110, [](IconPainter& p) {
         p.icon_polygon_stroke({{10.2f, 5.2f}, {3.4f, 10}, {10.2f, 14.8f}}, 0.8f);
         p.icon_polygon_stroke({{16.6f, 5.2f}, {9.8f, 10}, {16.6f, 14.8f}}, 0.8f);
       }},
      {111, [](IconPainter& p) {
         // These are the triangles of code 110 mirrored about x 10, yet both icons draw the left
         // triangle first, so the order is not mirrored.
         p.icon_polygon_stroke({{3.4f, 5.2f}, {10.2f, 10}, {3.4f, 14.8f}}, 0.8f);
         p.icon_polygon_stroke({{9.8f, 5.2f}, {16.6f, 10}, {9.8f, 14.8f}}, 0.8f);
       }},
      {112, [](IconPainter& p) {
         p.icon_polyline({{14.2f, 3.2f}, {16.6f, 5.6f}, {14.2f, 8}}, L);
         p.icon_polyline({{3.4f, 9.2f}, {3.4f, 5.6f}, {16.6f, 5.6f}}, 1.6f);
         p.icon_polyline({{5.8f, 16.8f}, {3.4f, 14.4f}, {5.8f, 12}}, L);
         p.icon_polyline({{16.6f, 10.8f}, {16.6f, 14.4f}, {3.4f, 14.4f}}, 1.6f);
       }},
      {115, [](IconPainter& p) {
         p.icon_polyline({{8, 14}, {8, 4.2f}, {16, 3}, {16, 13}}, L);
         p.icon_segment(8, 7.2f, 16, 6);
         p.icon_dot(5.6f, 14.5f, 2.3f);
         p.icon_dot(13.6f, 13.5f, 2.3f);
       }},
      {124, [](IconPainter& p) {
         p.icon_polygon_stroke({{3.6f, 16.6f}, {6.8f, 3.2f}, {13.2f, 3.2f}, {16.4f, 16.6f}}, O);
         p.icon_segment(5.8f, 13.4f, 14.2f, 13.4f);
         p.icon_segment(10, 13.4f, 14.8f, 5.2f);
         p.icon_dot(13.2f, 7.9f, 1.35f);
       }},
      {131, [](IconPainter& p) { p.icon_polyline({{4, 10.2f}, {8, 14.2f}, {16, 6}}, L); }},
      {132, [](IconPainter& p) { p.icon_circle(10, 10, 7.2f); p.icon_dot(10, 6.6f, 0.9f); p.icon_segment(10, 9.4f, 10, 14); }},
      {177, [](IconPainter& p) {
         p.icon_polyline({{2.5f, 10}, {6, 10}, {8.2f, 4.2f}, {11.8f, 15.8f}, {14, 10}, {17.5f, 10}}, L);
       }},
      {195, [](IconPainter& p) {
         std::vector<V> pts;
         // Eight teeth 45 degrees apart with four points each make 32 points. The tooth at 0
         // degrees has its root points at -12.32 and 12.32 degrees and its tip points at -8.31 and
         // 8.31; the next tooth starts at 45 - 12.32 = 32.68. The angles keep rising, so the
         // outline does not cross itself.
         for (int k = 0; k < 8; ++k) {
           const float axis = static_cast<float>(k) * kPi / 4;
           const float root = 12.32f * kPi / 180, tip = 8.31f * kPi / 180;
           for (auto [r, a] : {std::pair{5.45f, axis - root}, std::pair{7.35f, axis - tip}, std::pair{7.35f, axis + tip},
                               std::pair{5.45f, axis + root}}) {
             pts.push_back({10 + r * std::cos(a), 10 + r * std::sin(a)});
           }
         }
         p.icon_polygon_stroke(pts, 0.42f);
         p.icon_circle(10, 10, 2.4f);
       }},
      {197, [](IconPainter& p) { p.icon_circle(10, 10, 7.2f); p.icon_polyline({{10, 5.8f}, {10, 10.2f}, {13.2f, 12}}, L); }},
      {207, [](IconPainter& p) { p.icon_cloud_outline(12, false); }},
      {211, [](IconPainter& p) { p.icon_segment(10, 2.8f, 10, 10.2f); p.icon_circular_arc(10, 10.6f, 6.4f, -1, 4.1416f, 20); }},
      {217, [](IconPainter& p) {
         p.icon_polygon_stroke({{9.2f, 3}, {10.6f, 7.6f}, {15.2f, 9}, {10.6f, 10.4f}, {9.2f, 15}, {7.8f, 10.4f}, {3.2f, 9},
                                {7.8f, 7.6f}},
                               O);
         p.icon_segment(15.2f, 13.2f, 15.2f, 17.2f);
         p.icon_segment(13.2f, 15.2f, 17.2f, 15.2f);
       }},
  };
  return table;
}

// The position is left open because a shared frame need not come first: code 107 records its dot
// before the ring.
bool contains_shape(const std::vector<PaintRecord>& records, const Shape& s) {
  return std::any_of(records.begin(), records.end(), [&](const PaintRecord& r) { return same_shape(r.shape, s); });
}

}  // namespace

TEST(IconCatalogue, EveryCodeDrawsAndEachGroupKeepsToItsRange) {
  for (int code = 0; code < kIconCount; ++code) {
    EXPECT_FALSE(draw(static_cast<IconCode>(code)).empty()) << code << " " << icon_name(static_cast<IconCode>(code));
    EXPECT_FALSE(icon_name(static_cast<IconCode>(code)).empty());
  }
  Recorder rec;
  Painter painter(nullptr, &rec, nullptr, WidgetId::none(), Rect::everything());
  IconPainter p = icon_painter_new(painter, kUnitSquare, kInk);
  // A group function answers false for a code outside its range and must then paint nothing: 100
  // is refused by one group and taken by another. These calls share one recorder, so the zero
  // count has to be checked before the accepted call adds shapes.
  EXPECT_FALSE(paint_icons_74(p, 100));
  EXPECT_FALSE(paint_icons_30(p, 29));
  EXPECT_FALSE(paint_icons_213(p, 230));
  EXPECT_EQ(rec.size(), 0u);
  EXPECT_TRUE(paint_icons_100(p, 100));
  EXPECT_GT(rec.size(), 0u);
}

TEST(IconCatalogue, FullyGivenIconsDrawExactlyTheirPrimitives) {
  for (const auto& [code, replayed] : fully_given()) {
    SCOPED_TRACE(code);
    const auto got = draw(static_cast<IconCode>(code));
    const auto want = replay(replayed);
    // A differing count ends the whole test here, which keeps the loop below from indexing past
    // the shorter list. A single wrong shape is only reported, and the comparison goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(same_shape(got[i].shape, want[i].shape)) << "shape " << i;
  }
}

// Each family lists codes whose icons must contain the same frame with equal coordinates. Whatever
// else those icons draw is not compared here, though some codes, such as 54, also stand in the
// full table.
TEST(IconCatalogue, SharedFramesCoincide) {
  struct Family {
    const char* name;
    std::vector<int> codes;
    std::function<void(IconPainter&)> frame;
  };
  const std::vector<Family> families = {
      {"round frame", {29, 107, 127, 132, 134, 139, 140, 141, 142, 143, 144, 196, 197},
       [](IconPainter& p) { p.icon_circle(10, 10, 7.2f); }},
      {"panel frame", {31, 32, 33, 34, 35, 36, 37, 38}, [](IconPainter& p) { p.icon_rect_stroke(2.4f, 3.2f, 17.6f, 16.8f, 2); }},
      {"wide box", {87, 88, 89, 90}, [](IconPainter& p) { p.icon_rect_stroke(2.4f, 4.2f, 17.6f, 15.8f, 1.4f); }},
      {"page", {53, 54, 55, 56, 57, 58, 59, 60}, page},
      {"folder", {50, 52},
       [](IconPainter& p) {
         p.icon_polygon_stroke({{2.8f, 4.2f}, {8, 4.2f}, {9.8f, 6.2f}, {17.2f, 6.2f}, {17.2f, 16.2f}, {2.8f, 16.2f}}, 1.4f);
       }},
      {"shield", {145, 146, 147},
       [](IconPainter& p) {
         p.icon_polygon_stroke({{10, 2.8f}, {16.2f, 5}, {16.2f, 10.2f}, {14.4f, 14.4f}, {10, 17.2f}, {5.6f, 14.4f},
                                {3.8f, 10.2f}, {3.8f, 5}},
                               1.2f);
       }},
      {"speaker", {116, 118},
       [](IconPainter& p) {
         p.icon_polygon_stroke({{3.5f, 8}, {6.8f, 8}, {11, 4.5f}, {11, 15.5f}, {6.8f, 12}, {3.5f, 12}}, O);
       }},
      {"off slash", {48, 120, 136, 168, 214}, [](IconPainter& p) { p.icon_segment(3.4f, 3.4f, 16.6f, 16.6f); }},
  };
  for (const auto& f : families) {
    SCOPED_TRACE(f.name);
    const auto frame = replay(f.frame);
    for (int code : f.codes) {
      const auto got = draw(static_cast<IconCode>(code));
      for (const auto& s : frame) EXPECT_TRUE(contains_shape(got, s.shape)) << code;
    }
  }
  // The off slash is drawn last, over the base icon.
  for (int code : {48, 120, 136, 168, 214}) {
    const auto got = draw(static_cast<IconCode>(code));
    // One segment records one shape, so index 0 of the replay is the whole slash. A shape painted
    // after it could cover it.
    EXPECT_TRUE(same_shape(got.back().shape, replay([](IconPainter& p) { p.icon_segment(3.4f, 3.4f, 16.6f, 16.6f); })[0].shape));
  }
}

TEST(IconCatalogue, OpenCloudsLeaveTheGapForTheArrow) {
  for (int code : {208, 209}) {
    const auto got = draw(static_cast<IconCode>(code));
    const auto& cloud = std::get<PathShape>(got[0].shape);
    EXPECT_FALSE(cloud.closed);
    EXPECT_NEAR(cloud.points.front().x, 6.6f, 1e-5);
    EXPECT_NEAR(cloud.points.front().y, 14.2f, 1e-5);
    EXPECT_NEAR(cloud.points.back().x, 13.4f, 1e-5);
    EXPECT_NEAR(cloud.points.back().y, 14.2f, 1e-5);
    // Each limit lies 0.1 inside the cloud's ends at (6.6, 14.2) and (13.4, 14.2), so the end
    // points themselves do not count as lying in the gap.
    for (const auto& pt : cloud.points) {
      EXPECT_FALSE(pt.y > 14.3f && pt.x > 6.7f && pt.x < 13.3f) << "cloud inside the gap";
    }
  }
  const auto closed = draw(207);
  EXPECT_TRUE(std::get<PathShape>(closed[0].shape).closed);
}

TEST(IconCatalogue, IconsStayInsideTheirSquare) {
  // Everything an icon paints, strokes and caps included, lies within the 20 x 20 grid.
  for (int code = 0; code < kIconCount; ++code) {
    for (const auto& r : draw(static_cast<IconCode>(code))) {
      // The union has to start from a rectangle that adds nothing of its own; starting at (0, 0)
      // would pull that corner into the box of each path.
      Rect box = Rect::nothing();
      float pad = 0;
      if (auto* p = std::get_if<PathShape>(&r.shape)) {
        for (auto v : p->points) box = box.union_with({v, v});
        // A stroke is centred on its path and reaches half its width beyond the points: at width
        // 1.42, a point at x 17.6 paints out to 18.31.
        pad = p->stroke.width / 2;
      } else if (auto* c = std::get_if<CircleShape>(&r.shape)) {
        box = Rect{c->center, c->center}.expand(c->radius);
        pad = c->stroke.width / 2;
      } else if (auto* q = std::get_if<RectShape>(&r.shape)) {
        box = q->rect;
        // An inside stroke stays within the rectangle and needs no padding, while a middle stroke
        // straddles the edge.
        pad = q->stroke_kind == StrokeKind::Middle ? q->stroke.width / 2 : 0;
      }
      // Testing the two extreme corners is enough, because the grid is an upright rectangle too.
      // The 0.01 margin absorbs rounding.
      EXPECT_TRUE(Rect({-0.01f, -0.01f}, {20.01f, 20.01f}).contains(box.expand(pad).min) &&
                  Rect({-0.01f, -0.01f}, {20.01f, 20.01f}).contains(box.expand(pad).max))
          << code << " " << icon_name(static_cast<IconCode>(code));
    }
  }
}
