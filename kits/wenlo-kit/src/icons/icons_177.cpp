// Charts, money and commerce (177..194).
#include "icon_frames.hpp"

namespace wenlo_kit {

using namespace icon_frames;

namespace {

// top and top + height are the centre lines of the upper and lower rims, so the drawing reaches ry
// further at both ends: the call with 4.0, 1.4 and 4.2 covers y 2.6 to 9.6. The middle arc splits
// the height into two coins.
void coin_stack(IconPainter& p, float cx, float top, float rx, float ry, float height) {
  p.icon_ellipse(cx, top, rx, ry);
  p.icon_segment(cx - rx, top, cx - rx, top + height);
  p.icon_segment(cx + rx, top, cx + rx, top + height);
  p.icon_arc(cx, top + height / 2.0f, rx, ry, kPi, 12);
  p.icon_arc(cx, top + height, rx, ry, kPi, 12);
}

// The half circle takes its radius from the triangle's half width, 2.2, so the bowl closes exactly
// on the two lower corners. Its lowest point is y 13.2.
void scale_pan(IconPainter& p, float x) {
  p.icon_polygon_stroke({{x, 5.4f}, {x - 2.2f, 11.0f}, {x + 2.2f, 11.0f}}, kOutlineRadius);
  p.icon_circular_arc(x, 11.0f, 2.2f, 0.0f, kPi, 8);
}

}  // namespace

bool paint_icons_177(IconPainter& p, IconCode code) {
  // Accepts 177 to 194: 194 gives 17, and smaller codes wrap to a huge unsigned value. 18u counts
  // the cases and must follow them.
  if (static_cast<unsigned>(code) - 177u >= 18u) return false;
  constexpr float L = kLineRadius;
  switch (code) {
    case 177:  // activity
      p.icon_polyline({{2.5f, 10.0f}, {6.0f, 10.0f}, {8.2f, 4.2f}, {11.8f, 15.8f}, {14.0f, 10.0f}, {17.5f, 10.0f}}, L);
      break;
    case 178:  // trending up
      p.icon_polyline({{2.6f, 14.6f}, {7.6f, 9.6f}, {10.8f, 12.8f}, {17.0f, 6.6f}}, L);
      // The chevron's corner sits on the line's end at (17.0, 6.6), with one arm going left and
      // one down. Case 179 is this icon mirrored, y becoming 20 - y.
      chevron(p, 12.6f, 6.6f, 17.0f, 6.6f, 17.0f, 11.0f);
      break;
    case 179:  // trending down
      p.icon_polyline({{2.6f, 5.4f}, {7.6f, 10.4f}, {10.8f, 7.2f}, {17.0f, 13.4f}}, L);
      chevron(p, 12.6f, 13.4f, 17.0f, 13.4f, 17.0f, 9.0f);
      break;
    case 180:  // bar chart
      p.icon_polyline({{3.0f, 3.0f}, {3.0f, 17.0f}, {17.0f, 17.0f}}, L);
      // The bars stop at 14.2, well above the axis at 17.0, because their heavier stroke of 1.95
      // would otherwise run into it.
      p.icon_segment(7.2f, 14.2f, 7.2f, 10.6f, 1.95f);
      p.icon_segment(11.0f, 14.2f, 11.0f, 5.8f, 1.95f);
      p.icon_segment(14.8f, 14.2f, 14.8f, 8.6f, 1.95f);
      break;
    case 181:  // line chart
      p.icon_polyline({{3.0f, 3.0f}, {3.0f, 17.0f}, {17.0f, 17.0f}}, L);
      p.icon_polyline({{5.8f, 13.6f}, {8.8f, 9.6f}, {11.6f, 11.8f}, {16.4f, 5.6f}}, L);
      break;
    case 182: {  // pie chart with its top-right slice pulled out
      // The centre comes first and the rim after it, so closing the polygon draws both straight
      // cuts. The rim runs from the right through the bottom and left to the top, leaving out the
      // upper right quarter.
      std::vector<Vec2> pie{{9.2f, 10.8f}};
      const auto rim = arc_points(9.2f, 10.8f, 6.6f, 0.0f, 1.5f * kPi, 18);
      pie.insert(pie.end(), rim.begin(), rim.end());
      p.icon_polygon_stroke(std::move(pie), 0.35f);
      // The slice has the pie's radius, but its centre is moved by 1.6 right and 1.6 up. Together
      // they span 2.6 to 17.4 both ways: 9.2 - 6.6 on the left and 10.8 + 6.6 on the right.
      std::vector<Vec2> slice{{10.8f, 9.2f}};
      const auto cut = arc_points(10.8f, 9.2f, 6.6f, -0.5f * kPi, 0.0f, 9);
      slice.insert(slice.end(), cut.begin(), cut.end());
      p.icon_polygon_stroke(std::move(slice), 0.35f);
      break;
    }
    case 183:  // gauge
      p.icon_circular_arc(10.0f, 13.2f, 6.8f, kPi, 2.0f * kPi, 16);
      p.icon_dot(10.0f, 13.2f, 1.2f);
      p.icon_segment(10.0f, 13.2f, 13.4f, 8.6f);
      // These angles fall in the upper half, as the dial does: 270 gives a mark from (10.0, 8.8)
      // to (10.0, 7.8). The needle points between the marks at 270 and 330.
      for (float d : {210.0f, 270.0f, 330.0f}) {
        const float a = deg(d);
        p.icon_segment(10.0f + 4.4f * std::cos(a), 13.2f + 4.4f * std::sin(a), 10.0f + 5.4f * std::cos(a),
                       13.2f + 5.4f * std::sin(a));
      }
      break;
    case 184:  // percent
      p.icon_segment(15.0f, 4.0f, 5.0f, 16.0f);
      p.icon_circle(6.0f, 6.0f, 2.0f);
      p.icon_circle(14.0f, 14.0f, 2.0f);
      break;
    case 185:  // dollar
      p.icon_segment(10.0f, 2.6f, 10.0f, 17.4f);
      p.icon_segment(14.0f, 4.6f, 9.4f, 4.6f);
      // Goes backwards from -pi / 2 to -3 pi / 2, so it bulges to the left, from y 4.6 to 10.0.
      // The lower bow goes forwards and bulges to the right, from 10.0 to 15.4, which forms the S.
      p.icon_circular_arc(9.4f, 7.3f, 2.7f, -0.5f * kPi, -1.5f * kPi, 10);
      p.icon_segment(9.4f, 10.0f, 10.6f, 10.0f);
      p.icon_circular_arc(10.6f, 12.7f, 2.7f, -0.5f * kPi, 0.5f * kPi, 10);
      p.icon_segment(10.6f, 15.4f, 6.0f, 15.4f);
      break;
    case 186:  // coins
      // The two outlines are placed to meet without crossing: this stack's left side ends at
      // (10.4, 8.2), and the front stack's rim passes x 10.4 at about y 8.24. Moving either stack
      // makes lines show through.
      coin_stack(p, 13.8f, 4.0f, 3.4f, 1.4f, 4.2f);
      coin_stack(p, 7.4f, 9.6f, 4.6f, 1.8f, 5.6f);
      break;
    case 187:  // card
      p.icon_rect_stroke(2.4f, 4.4f, 17.6f, 15.6f, 2.0f);
      p.icon_segment(2.4f, 8.2f, 17.6f, 8.2f);
      p.icon_segment(5.0f, 12.6f, 8.6f, 12.6f);
      p.icon_segment(10.4f, 12.6f, 12.0f, 12.6f);
      break;
    case 188:  // receipt
      // The torn edge alternates between y 17.2 and 15.8 in steps of 1.8, six steps across the
      // width of 10.8.
      p.icon_polygon_stroke({{4.6f, 2.8f}, {15.4f, 2.8f}, {15.4f, 17.2f}, {13.6f, 15.8f}, {11.8f, 17.2f}, {10.0f, 15.8f},
                             {8.2f, 17.2f}, {6.4f, 15.8f}, {4.6f, 17.2f}},
                            kOutlineRadius);
      p.icon_segment(7.4f, 6.6f, 12.6f, 6.6f);
      p.icon_segment(7.4f, 9.4f, 12.6f, 9.4f);
      p.icon_segment(7.4f, 12.2f, 10.8f, 12.2f);
      break;
    case 189:  // wallet
      p.icon_polyline({{4.4f, 5.8f}, {13.0f, 2.8f}, {14.4f, 5.8f}}, 0.6f);
      p.icon_rect_stroke(2.8f, 5.8f, 17.2f, 16.4f, 2.0f);
      p.icon_rect_stroke_centered(12.4f, 9.4f, 17.2f, 12.8f, 1.0f);
      p.icon_dot(14.6f, 11.1f, 0.8f);
      break;
    case 190:  // calculator
      p.icon_rect_stroke(4.4f, 2.8f, 15.6f, 17.2f, 2.0f);
      p.icon_rect_stroke_centered(7.0f, 5.4f, 13.0f, 8.4f, 0.6f);
      for (float y : {11.6f, 14.6f})
        for (float x : {7.4f, 10.0f, 12.6f}) p.icon_dot(x, y, 0.9f);
      break;
    case 191:  // balance
      p.icon_segment(10.0f, 3.6f, 10.0f, 16.4f);
      p.icon_segment(6.4f, 16.6f, 13.6f, 16.6f);
      p.icon_segment(3.6f, 5.2f, 16.4f, 5.2f);
      // The pans hang 5 either side of the column at x 10; their inner edges at 7.2 and 12.8 leave
      // it free.
      scale_pan(p, 5.0f);
      scale_pan(p, 15.0f);
      break;
    case 192:  // briefcase
      p.icon_rect_stroke(2.6f, 6.0f, 17.4f, 16.6f, 2.0f);
      p.icon_polyline({{7.4f, 6.0f}, {7.4f, 3.6f}, {12.6f, 3.6f}, {12.6f, 6.0f}}, 1.0f);
      p.icon_segment(2.6f, 10.8f, 17.4f, 10.8f);
      p.icon_dot(10.0f, 10.8f, 1.1f);
      break;
    case 193:  // package
      p.icon_polygon_stroke({{10.0f, 2.6f}, {16.6f, 6.0f}, {16.6f, 14.0f}, {10.0f, 17.4f}, {3.4f, 14.0f}, {3.4f, 6.0f}},
                            kOutlineRadius);
      p.icon_polyline({{3.4f, 6.0f}, {10.0f, 9.4f}, {16.6f, 6.0f}}, L);
      p.icon_segment(10.0f, 9.4f, 10.0f, 17.4f);
      // The tape joins the midpoints of two opposite edges of the lid, (6.7, 4.3) on the back left
      // and (13.3, 7.7) on the front right; it has to be recomputed if the lid's corners move.
      p.icon_segment(6.7f, 4.3f, 13.3f, 7.7f);
      break;
    case 194:  // shopping bag
      p.icon_polygon_stroke({{4.4f, 6.6f}, {15.6f, 6.6f}, {16.4f, 16.8f}, {3.6f, 16.8f}}, kOutlineRadius);
      // The handle's centre lies on the bag's top edge, y 6.6, so both ends land on it at x 7.2
      // and 12.8.
      p.icon_circular_arc(10.0f, 6.6f, 2.8f, kPi, 2.0f * kPi, 10);
      break;
    default: return false;
  }
  return true;
}

}  // namespace wenlo_kit
