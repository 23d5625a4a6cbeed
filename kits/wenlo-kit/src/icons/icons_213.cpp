// Notifications, marks and people (213..229).
#include "icon_frames.hpp"

namespace wenlo_kit {

using namespace icon_frames;

namespace {

// The dome starts at the left wall (angle pi) and rises over the top, because y grows downwards
// and larger angles turn clockwise on screen. At dome_end = 2 pi it lands on (14.5, 8.4), where
// the right wall ends; a smaller value leaves a gap there. The walls depend on the dome radius: 10
// - 4.5 = 5.5 and 10 + 4.5 = 14.5.
void bell(IconPainter& p, float dome_end) {
  p.icon_circular_arc(10.0f, 8.4f, 4.5f, kPi, dome_end, 12);
  p.icon_polyline({{5.5f, 8.4f}, {5.5f, 12.4f}, {3.6f, 14.6f}, {16.4f, 14.6f}, {14.5f, 12.4f}, {14.5f, 8.4f}}, 0.8f);
  p.icon_circular_arc(10.0f, 14.6f, 1.8f, 0.0f, kPi, 8);
}

}  // namespace

bool paint_icons_213(IconPainter& p, IconCode code) {
  // Codes below 213 wrap to large unsigned values, so this single test admits just 213 to 229.
  if (static_cast<unsigned>(code) - 213u >= 17u) return false;
  switch (code) {
    case 213: bell(p, 2.0f * kPi); break;  // notification
    case 214:  // notifications off
      // Stopping at 1.72 pi cuts the dome about 50 degrees short, near (12.9, 4.9), and opens its
      // upper right before the slash is drawn.
      bell(p, 1.72f * kPi);
      off_slash(p);
      break;
    case 215:  // tag
      // Symmetric about the diagonal y = x, on which the hole at (7, 7) also sits.
      p.icon_polygon_stroke({{3.0f, 3.0f}, {10.4f, 3.0f}, {17.0f, 9.6f}, {9.6f, 17.0f}, {3.0f, 10.4f}}, 1.2f);
      p.icon_dot(7.0f, 7.0f, 1.2f);
      break;
    case 216:  // hash
      p.icon_segment(8.4f, 3.0f, 6.8f, 17.0f);
      p.icon_segment(13.2f, 3.0f, 11.6f, 17.0f);
      // The lower bar starts 0.4 further left than the upper one, following the lean of the
      // uprights.
      p.icon_segment(3.6f, 7.4f, 16.6f, 7.4f);
      p.icon_segment(3.2f, 12.6f, 16.2f, 12.6f);
      break;
    case 217:  // sparkle
      p.icon_polygon_stroke({{9.2f, 3.0f}, {10.6f, 7.6f}, {15.2f, 9.0f}, {10.6f, 10.4f}, {9.2f, 15.0f}, {7.8f, 10.4f},
                             {3.2f, 9.0f}, {7.8f, 7.6f}},
                            kOutlineRadius);
      p.icon_segment(15.2f, 13.2f, 15.2f, 17.2f);
      p.icon_segment(13.2f, 15.2f, 17.2f, 15.2f);
      break;
    case 218: {  // star
      std::vector<Vec2> pts;
      for (int i = 0; i < 10; ++i) {
        // Starts at the top and alternates outer and inner radius every 36 degrees. The centre is
        // at y = 10.6 because the lower points reach down less than the top one reaches up: the
        // star spans about 3.2 to 16.6.
        const float a = deg(-90.0f + 36.0f * static_cast<float>(i)), r = i % 2 == 0 ? 7.4f : 3.2f;
        pts.push_back({10.0f + r * std::cos(a), 10.6f + r * std::sin(a)});
      }
      p.icon_polygon_stroke(std::move(pts), 0.55f);
      break;
    }
    case 219:  // heart
      // The left half goes from notch to side to tip, and the right half mirrors it about x = 10.
      // At (3, 8) both neighbouring control points share x = 3, which keeps the side smooth; move
      // them together.
      p.icon_cubic_bezier({10.0f, 6.3f}, {8.4f, 3.2f}, {3.0f, 3.6f}, {3.0f, 8.0f}, 12);
      p.icon_cubic_bezier({3.0f, 8.0f}, {3.0f, 11.4f}, {7.2f, 13.8f}, {10.0f, 16.3f}, 12);
      p.icon_cubic_bezier({10.0f, 6.3f}, {11.6f, 3.2f}, {17.0f, 3.6f}, {17.0f, 8.0f}, 12);
      p.icon_cubic_bezier({17.0f, 8.0f}, {17.0f, 11.4f}, {12.8f, 13.8f}, {10.0f, 16.3f}, 12);
      break;
    case 220:  // user
      p.icon_circle(10.0f, 6.8f, 3.2f);
      p.icon_circular_arc(10.0f, 17.2f, 6.2f, kPi, 2.0f * kPi, 16);
      break;
    case 221:  // users
      p.icon_circle(8.0f, 7.2f, 2.9f);
      p.icon_circular_arc(8.0f, 17.0f, 5.4f, kPi, 2.0f * kPi, 14);
      // The person behind is drawn only in part: the head stays open on its lower left and the
      // body is just the right shoulder, so neither runs through the front figure.
      p.icon_circular_arc(13.6f, 6.2f, 2.6f, -2.3f, 1.5f, 10);
      p.icon_circular_arc(14.4f, 15.6f, 4.6f, -1.7f, 0.0f, 8);
      break;
    case 222:  // add user
      p.icon_circle(8.0f, 6.8f, 3.2f);
      p.icon_circular_arc(8.0f, 17.2f, 5.8f, kPi, 2.0f * kPi, 16);
      plus(p, 15.6f, 8.6f, 2.4f);
      break;
    case 223:  // mail
      p.icon_rect_stroke(2.4f, 4.4f, 17.6f, 15.6f, 2.0f);
      p.icon_polyline({{3.6f, 5.8f}, {10.0f, 11.0f}, {16.4f, 5.8f}}, 0.8f);
      break;
    case 224:  // send
      p.icon_polygon_stroke({{2.6f, 8.8f}, {17.4f, 2.6f}, {11.2f, 17.4f}, {8.8f, 11.2f}}, 0.9f);
      // The fold starts at the inner corner of the outline and follows x + y = 20, the line the
      // plane is symmetric about.
      p.icon_segment(8.8f, 11.2f, 13.4f, 6.6f);
      break;
    case 225:  // message
      p.icon_polygon_stroke({{3.0f, 3.6f}, {17.0f, 3.6f}, {17.0f, 13.4f}, {7.6f, 13.4f}, {3.0f, 17.0f}}, 1.2f);
      break;
    case 226:  // flag
      p.icon_segment(4.4f, 2.6f, 4.4f, 17.4f);
      p.icon_cubic_bezier({4.4f, 3.4f}, {7.6f, 2.0f}, {11.4f, 5.4f}, {15.8f, 3.8f}, 12);
      p.icon_segment(15.8f, 3.8f, 15.8f, 10.6f);
      // The lower edge is the upper one moved down by 6.8 and drawn from right to left, so a
      // change to one wave needs the same change in the other.
      p.icon_cubic_bezier({15.8f, 10.6f}, {11.4f, 12.2f}, {7.6f, 8.8f}, {4.4f, 10.2f}, 12);
      break;
    case 227:  // award
      p.icon_circle(10.0f, 7.6f, 4.6f);
      p.icon_polyline({{7.0f, 11.2f}, {5.8f, 17.2f}, {10.0f, 15.0f}, {14.2f, 17.2f}, {13.0f, 11.2f}}, 0.6f);
      break;
    case 228: {  // flame: a drop with flickering sides, and an inner drop
      // Goes from the left side down through the bottom and up to the right, since the angle falls
      // from 190 to -20 degrees. The polygon then continues up to the apex and back down to the
      // left.
      std::vector<Vec2> pts = arc_points(10.0f, 12.2f, 5.2f, deg(190.0f), deg(-20.0f), 22);
      // Held as copies because the push_back calls below may reallocate pts and would invalidate
      // references into it.
      const Vec2 right_start = pts.back(), left_end = pts.front();
      const Vec2 apex{10.4f, 2.4f};
      // A quadratic Bezier curve; the middle argument is the control point, which the curve bends
      // towards without touching.
      auto quad = [](Vec2 a, Vec2 c, Vec2 b, float t) {
        const float u = 1.0f - t;
        return a * (u * u) + c * (2.0f * u * t) + b * (t * t);
      };
      // Steps 1 to 8 of 9 skip both ends: right_start is already the last point and the apex is
      // added once afterwards. The second loop likewise stops short of left_end, the point the
      // polygon closes on.
      for (int i = 1; i <= 8; ++i) pts.push_back(quad(right_start, {15.6f, 6.4f}, apex, static_cast<float>(i) / 9.0f));
      pts.push_back(apex);
      for (int i = 1; i <= 8; ++i) pts.push_back(quad(apex, {5.0f, 6.0f}, left_end, static_cast<float>(i) / 9.0f));
      p.icon_polygon_stroke(std::move(pts), kOutlineRadius);
      std::vector<Vec2> inner{{10.0f, 8.8f}};
      // Nine points from lower right round the bottom to lower left; closing the polygon joins
      // them to the tip with straight sides.
      for (int d = -30; d <= 210; d += 30) {
        const float a = deg(static_cast<float>(d));
        inner.push_back({10.0f + 2.4f * std::cos(a), 13.8f + 2.4f * std::sin(a)});
      }
      p.icon_polygon_stroke(std::move(inner), kOutlineRadius);
      break;
    }
    case 229: {  // light bulb
      // 405 rather than 45 degrees makes the arc sweep 270 degrees over the top. It ends on the
      // right, so the right-hand neck point must be added first or the outline would cross itself.
      std::vector<Vec2> pts = arc_points(10.0f, 8.0f, 5.6f, deg(135.0f), deg(405.0f), 18);
      pts.push_back({12.6f, 13.6f});
      pts.push_back({7.4f, 13.6f});
      p.icon_polygon_stroke(std::move(pts), 0.5f);
      p.icon_segment(7.6f, 15.4f, 12.4f, 15.4f);
      p.icon_segment(8.4f, 17.4f, 11.6f, 17.4f);
      break;
    }
    default: return false;
  }
  return true;
}

}  // namespace wenlo_kit
