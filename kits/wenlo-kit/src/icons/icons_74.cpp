// Editing and text (74..99).
#include "icon_frames.hpp"

namespace wenlo_kit {

using namespace icon_frames;

// Same contract as the other groups: true after drawing, false with p unused for a code outside 74
// to 99. Most shapes are fixed coordinates; the refresh head, the aligned lines, the palette and
// the drop are computed in place.
bool paint_icons_74(IconPainter& p, IconCode code) {
  // 73 wraps to a large unsigned value and 100 gives 26, so both are refused.
  if (static_cast<unsigned>(code) - 74u >= 26u) return false;
  constexpr float L = kLineRadius;
  switch (code) {
    case 74:  // plus
      p.icon_segment(10.0f, 4.0f, 10.0f, 16.0f);
      p.icon_segment(4.0f, 10.0f, 16.0f, 10.0f);
      break;
    case 75: p.icon_segment(4.0f, 10.0f, 16.0f, 10.0f); break;  // minus
    case 76:  // close
      p.icon_segment(5.0f, 5.0f, 15.0f, 15.0f);
      p.icon_segment(15.0f, 5.0f, 5.0f, 15.0f);
      break;
    case 77:  // undo
      p.icon_polyline({{7.0f, 4.2f}, {3.2f, 8.0f}, {7.0f, 11.8f}}, L);
      p.icon_segment(3.2f, 8.0f, 12.0f, 8.0f);
      // A half turn to the right from (12, 8) to (12, 16), joining the upper and lower strokes;
      // the centre is 4 below the first and 4 above the second.
      p.icon_circular_arc(12.0f, 12.0f, 4.0f, -kPi / 2.0f, kPi / 2.0f, 10);
      p.icon_segment(8.5f, 16.0f, 12.0f, 16.0f);
      break;
    case 78:  // redo
      p.icon_polyline({{13.0f, 4.2f}, {16.8f, 8.0f}, {13.0f, 11.8f}}, L);
      p.icon_segment(16.8f, 8.0f, 8.0f, 8.0f);
      // Undo mirrored about x = 10. The end is -1.5 pi, not pi / 2, so the angle falls and the
      // bend passes the left side at (4, 12); the other value names the same end point but would
      // bulge to the right.
      p.icon_circular_arc(8.0f, 12.0f, 4.0f, -kPi / 2.0f, -1.5f * kPi, 10);
      p.icon_segment(8.0f, 16.0f, 11.5f, 16.0f);
      break;
    case 79:  // duplicate
    case 80:  // duplicate with plus
      p.icon_rect_stroke(7.0f, 7.0f, 16.6f, 16.8f, 2.0f);
      // The rear sheet stops where it meets the front one, at (13, 7) on its top edge and (7, 13)
      // on its left, so no line shows through.
      p.icon_polyline({{13.0f, 7.0f}, {13.0f, 3.4f}, {3.4f, 3.4f}, {3.4f, 13.0f}, {7.0f, 13.0f}}, L);
      // (11.8, 11.9) is the centre of the front sheet.
      if (code == 80) plus(p, 11.8f, 11.9f, 2.3f);
      break;
    case 81:  // delete
      p.icon_segment(3.5f, 5.5f, 16.5f, 5.5f);
      p.icon_polyline({{7.5f, 5.5f}, {7.5f, 3.4f}, {12.5f, 3.4f}, {12.5f, 5.5f}}, L);
      p.icon_polyline({{5.2f, 5.5f}, {6.0f, 16.8f}, {14.0f, 16.8f}, {14.8f, 5.5f}}, L);
      p.icon_segment(8.5f, 8.5f, 8.8f, 14.0f);
      p.icon_segment(11.5f, 8.5f, 11.2f, 14.0f);
      break;
    case 82:  // edit
      p.icon_polygon_stroke({{3.6f, 16.4f}, {4.6f, 12.6f}, {13.4f, 3.8f}, {16.2f, 6.6f}, {7.4f, 15.4f}}, kOutlineRadius);
      // Both ends lie on the long sides of the pencil: x + y is 17.2 on one and 22.8 on the other.
      p.icon_segment(11.4f, 5.8f, 14.2f, 8.6f);
      break;
    case 83:  // cut
      p.icon_circle(6.0f, 14.6f, 2.2f);
      p.icon_circle(14.0f, 14.6f, 2.2f);
      // Each blade starts on the rim of its own ring and crosses to the other side; the pair
      // mirrors about x = 10.
      p.icon_segment(7.4f, 12.9f, 14.2f, 3.4f);
      p.icon_segment(12.6f, 12.9f, 5.8f, 3.4f);
      break;
    case 84:  // eraser
      p.icon_polygon_stroke({{3.4f, 12.4f}, {10.8f, 5.0f}, {16.6f, 10.8f}, {10.8f, 16.6f}, {7.6f, 16.6f}}, 0.8f);
      p.icon_segment(7.2f, 8.6f, 12.8f, 14.2f);
      p.icon_segment(10.8f, 16.6f, 16.6f, 16.6f);
      break;
    case 85:  // magic wand
      p.icon_segment(3.6f, 16.4f, 12.2f, 7.8f);
      p.icon_segment(11.0f, 6.6f, 13.4f, 9.0f);
      plus(p, 15.4f, 3.8f, 1.2f);
      plus(p, 16.4f, 10.6f, 1.0f);
      plus(p, 8.8f, 3.4f, 1.0f);
      break;
    case 86:  // die
      p.icon_rect_stroke(3.2f, 3.2f, 16.8f, 16.8f, 2.5f);
      for (Vec2 d : {Vec2{6.8f, 6.8f}, Vec2{13.2f, 6.8f}, Vec2{10.0f, 10.0f}, Vec2{6.8f, 13.2f}, Vec2{13.2f, 13.2f}}) {
        p.icon_dot(d.x, d.y, 1.05f);
      }
      break;
    case 87:  // split
      wide_box(p);
      // Three dashes of 2.8 with gaps of 3.4, running past the box above and below.
      p.icon_segment(10.0f, 2.4f, 10.0f, 5.2f);
      p.icon_segment(10.0f, 8.6f, 10.0f, 11.4f);
      p.icon_segment(10.0f, 14.8f, 10.0f, 17.6f);
      break;
    case 88:  // fit to width
      wide_box(p);
      p.icon_segment(10.0f, 6.6f, 10.0f, 13.4f);
      chevron(p, 5.2f, 7.8f, 7.4f, 10.0f, 5.2f, 12.2f);
      chevron(p, 14.8f, 7.8f, 12.6f, 10.0f, 14.8f, 12.2f);
      break;
    case 89:  // add column
    case 90:  // remove column
      wide_box(p);
      p.icon_segment(5.6f, 4.2f, 5.6f, 15.8f);
      // The upright makes a plus for adding; without it the remaining stroke reads as a minus.
      if (code == 89) p.icon_segment(11.6f, 7.6f, 11.6f, 12.4f);
      p.icon_segment(9.2f, 10.0f, 14.0f, 10.0f);
      break;
    case 91:  // filter
      p.icon_polygon_stroke({{3.0f, 4.0f}, {17.0f, 4.0f}, {11.6f, 10.4f}, {11.6f, 16.0f}, {8.4f, 14.4f}, {8.4f, 10.4f}},
                            kOutlineRadius);
      break;
    case 92:  // sort
      p.icon_segment(6.4f, 16.0f, 6.4f, 4.0f);
      chevron(p, 3.6f, 6.8f, 6.4f, 4.0f, 9.2f, 6.8f);
      p.icon_segment(13.6f, 4.0f, 13.6f, 16.0f);
      chevron(p, 10.8f, 13.2f, 13.6f, 16.0f, 16.4f, 13.2f);
      break;
    case 93: {  // refresh: the arc with a right-angle head at its upper end
      // The angle rises from about 30 to 324 degrees, clockwise on screen, and leaves the opening
      // on the right. The head below is derived from a1 and r, so it follows when either changes.
      const float a0 = 0.52f, a1 = 5.66f, r = 6.4f;
      p.icon_circular_arc(10.0f, 10.0f, r, a0, a1, 20);
      const Vec2 tip{10.0f + r * std::cos(a1), 10.0f + r * std::sin(a1)};
      const Vec2 back{std::sin(a1), -std::cos(a1)};  // against the direction of travel
      const float c = std::cos(kPi / 4.0f), arm = 3.4f;
      // Turns back by 45 degrees one way, and the next line turns it the other way, so the arms
      // meet at a right angle. c serves as both cosine and sine because they are equal at 45
      // degrees. The tip is near (15.2, 6.3) and the arms end near (15.7, 2.9) and (11.8, 5.7).
      const Vec2 left{back.x * c - back.y * c, back.x * c + back.y * c};
      const Vec2 right{back.x * c + back.y * c, -back.x * c + back.y * c};
      p.icon_polyline({tip + left * arm, tip, tip + right * arm}, L);
      break;
    }
    case 94:  // align left
    case 95:  // align centre
    case 96: {  // align right
      const float lengths[] = {13.2f, 9.0f, 13.2f, 7.8f};
      const float ys[] = {5.0f, 8.3f, 11.7f, 15.0f};
      for (int i = 0; i < 4; ++i) {
        const float len = lengths[i];
        // The margins are 3.4 and 16.6, and the longest line, 13.2, fills the space between them.
        // The line of 9.0 starts at 3.4, 5.5 or 7.6 for left, centre and right. A longer entry
        // would pass a margin.
        const float x0 = code == 94 ? 3.4f : (code == 95 ? 10.0f - len / 2.0f : 16.6f - len);
        p.icon_segment(x0, ys[i], x0 + len, ys[i]);
      }
      break;
    }
    case 97:  // text
      p.icon_polyline({{4.0f, 6.0f}, {4.0f, 4.0f}, {16.0f, 4.0f}, {16.0f, 6.0f}}, L);
      p.icon_segment(10.0f, 4.0f, 10.0f, 16.0f);
      p.icon_segment(7.6f, 16.0f, 12.4f, 16.0f);
      break;
    case 98: {  // palette: a disc with a thumb-hole bite, four paint dots
      // Leaves out one radian centred on 45 degrees, the direction in which the bite's centre
      // lies.
      std::vector<Vec2> pts = arc_points(10.0f, 10.0f, 7.0f, 1.285f, 0.285f + 2.0f * kPi, 36);
      const Vec2 bite{14.2f, 14.2f};
      // These angles put the ends of the bite on the ends of the disc's arc, near (16.7, 12.0) and
      // (12.0, 16.7). They fall from one to the other so the curve passes through the side facing
      // the disc's centre. A change to the bite's centre or radius needs new angles.
      const float r = 3.36f, from = -0.724f, to = -3.99f;
      // Steps 1 to 7 of 8, because both end points are already in the disc's arc.
      for (int k = 1; k <= 7; ++k) {
        const float a = from + (to - from) * static_cast<float>(k) / 8.0f;
        pts.push_back({bite.x + r * std::cos(a), bite.y + r * std::sin(a)});
      }
      p.icon_polygon_stroke(std::move(pts), 0.15f);
      for (Vec2 d : {Vec2{6.4f, 8.4f}, Vec2{9.4f, 5.6f}, Vec2{13.2f, 6.6f}, Vec2{6.8f, 12.6f}}) p.icon_dot(d.x, d.y, 1.05f);
      break;
    }
    case 99: {  // ink drop
      std::vector<Vec2> pts{{10.0f, 2.6f}};
      // From lower right round the bottom to lower left in 17 points; the polygon's closing edge
      // forms the second straight side up to the tip.
      for (int d = -30; d <= 210; d += 15) {
        const float a = deg(static_cast<float>(d));
        pts.push_back({10.0f + 4.8f * std::cos(a), 12.2f + 4.8f * std::sin(a)});
      }
      p.icon_polygon_stroke(std::move(pts), kOutlineRadius);
      break;
    }
    default: return false;
  }
  return true;
}

}  // namespace wenlo_kit
