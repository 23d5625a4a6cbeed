// Status, security and alerts (131..152).
#include "icon_frames.hpp"

namespace wenlo_kit {

using namespace icon_frames;

namespace {

// The stem is fixed at x 10. The dot reaches 0.9 above dot_y, so dot_y has to exceed bottom by
// clearly more than that to keep a gap: 13.8 - 0.9 = 12.9 against a stem end of 11.2 in case 133.
void exclamation(IconPainter& p, float top, float bottom, float dot_y) {
  p.icon_segment(10.0f, top, 10.0f, bottom);
  p.icon_dot(10.0f, dot_y, 0.9f);
}

// The top edge at 9.2 is where the shackle legs of cases 137 and 138 end.
void lock_body(IconPainter& p) {
  p.icon_rect_stroke(4.5f, 9.2f, 15.5f, 16.8f, 1.8f);
  p.icon_dot(10.0f, 13.0f, 1.1f);
}

}  // namespace

bool paint_icons_131(IconPainter& p, IconCode code) {
  // Accepts 131 to 152: 152 gives 21, while 130 wraps to a huge unsigned value and is refused. The
  // 22u has to grow along with the cases.
  if (static_cast<unsigned>(code) - 131u >= 22u) return false;
  switch (code) {
    case 131: check(p, 4.0f, 10.2f, 8.0f, 14.2f, 16.0f, 6.0f); break;  // check mark
    case 132:  // information
      round_frame(p);
      p.icon_dot(10.0f, 6.6f, 0.9f);
      p.icon_segment(10.0f, 9.4f, 10.0f, 14.0f);
      break;
    case 133:  // warning
      p.icon_polygon_stroke({{10.0f, 2.9f}, {17.5f, 16.3f}, {2.5f, 16.3f}}, 1.45f);
      exclamation(p, 7.8f, 11.2f, 13.8f);
      break;
    case 134:  // alert
      round_frame(p);
      exclamation(p, 6.2f, 10.6f, 13.6f);
      break;
    case 135: {  // show: an eye lens of two arcs and the pupil
      // R follows from a half width of 7.4 and a half height of 5: (7.4² + 5²) / (2 * 5) = 7.976.
      // Each arc's centre lies off = 2.976 beyond the middle, so the lids peak at y 5 and 15. A
      // new width or height needs a new R and new end angles.
      const float R = 7.976f, off = R - 5.0f;
      std::vector<Vec2> pts = arc_points(10.0f, 10.0f + off, R, -2.759f, -0.382f, 16);
      // Starts at the right corner, where the upper arc ended, and runs back to the left one, near
      // (17.4, 10) and (2.6, 10). Reversing either arc would make the joined outline cross itself.
      const auto lower = arc_points(10.0f, 10.0f - off, R, 0.382f, 2.759f, 16);
      pts.insert(pts.end(), lower.begin(), lower.end());
      p.icon_polygon_stroke(std::move(pts), kOutlineRadius);
      p.icon_circle(10.0f, 10.0f, 2.35f);
      break;
    }
    case 136:  // hide
      p.icon_cubic_bezier({2.6f, 10.0f}, {4.6f, 6.6f}, {7.4f, 5.0f}, {10.0f, 5.0f}, 10);
      p.icon_cubic_bezier({10.0f, 5.0f}, {12.6f, 5.0f}, {15.4f, 6.6f}, {17.4f, 10.0f}, 10);
      p.icon_cubic_bezier({2.6f, 10.0f}, {4.6f, 13.4f}, {7.4f, 15.0f}, {10.0f, 15.0f}, 10);
      p.icon_cubic_bezier({10.0f, 15.0f}, {12.6f, 15.0f}, {15.4f, 13.4f}, {17.4f, 10.0f}, 10);
      // The pupil is left open at the lower left: the arc sweeps 3.3 radians, a little over half a
      // turn, from the upper left over the top to the lower right.
      p.icon_circular_arc(10.0f, 10.0f, 2.35f, -2.4f, 0.9f, 8);
      off_slash(p);
      break;
    case 137:  // locked
      lock_body(p);
      p.icon_circular_arc(10.0f, 6.2f, 3.3f, kPi, 2.0f * kPi, 10);
      p.icon_segment(6.7f, 6.2f, 6.7f, 9.2f);
      p.icon_segment(13.3f, 6.2f, 13.3f, 9.2f);
      break;
    case 138:  // unlocked
      lock_body(p);
      // The shackle is raised by 0.8 compared with case 137, and its right leg is left out, so the
      // arc ends free at (13.3, 5.4).
      p.icon_circular_arc(10.0f, 5.4f, 3.3f, kPi, 2.0f * kPi, 10);
      p.icon_segment(6.7f, 5.4f, 6.7f, 9.2f);
      break;
    case 139: round_frame(p); check(p, 6.6f, 10.2f, 9.0f, 12.6f, 13.6f, 7.8f); break;  // confirmed
    case 140:  // error
      round_frame(p);
      p.icon_segment(7.4f, 7.4f, 12.6f, 12.6f);
      p.icon_segment(12.6f, 7.4f, 7.4f, 12.6f);
      break;
    case 141: {  // help: the question mark's hook is one rounded polyline
      round_frame(p);
      // The sweep of 225 degrees runs from the left over the top to the lower right, ending near
      // (11.8, 9.7). The points added next lead from there into the stem at x 10.
      std::vector<Vec2> pts = arc_points(10.0f, 7.9f, 2.5f, deg(180.0f), deg(405.0f), 18);
      for (Vec2 v : {Vec2{10.7f, 10.4f}, Vec2{10.0f, 11.1f}, Vec2{10.0f, 11.7f}, Vec2{10.0f, 12.2f}}) pts.push_back(v);
      // The rounding is kept small because the arc is already made of short chords, roughly 0.55
      // long.
      p.icon_polyline(std::move(pts), 0.15f);
      p.icon_dot(10.0f, 14.4f, 0.9f);
      break;
    }
    case 142: round_frame(p); p.icon_segment(6.8f, 10.0f, 13.2f, 10.0f); break;  // remove
    case 143: round_frame(p); plus(p, 10.0f, 10.0f, 3.2f); break;  // add
    case 144: round_frame(p); p.icon_segment(4.9f, 4.9f, 15.1f, 15.1f); break;  // forbidden
    case 145: shield(p); break;
    case 146: shield(p); check(p, 7.2f, 10.0f, 9.2f, 12.0f, 12.8f, 8.2f); break;  // protected
    case 147: shield(p); exclamation(p, 6.4f, 10.4f, 13.0f); break;  // shield alert
    case 148:  // key
      p.icon_circle(6.6f, 13.4f, 3.2f);
      // The shaft starts on the ring: a 45 degree step of 3.2 from its centre gives about (8.9,
      // 11.1). Both teeth start on the shaft's line, x + y = 20.
      p.icon_segment(8.9f, 11.1f, 16.0f, 4.0f);
      p.icon_segment(13.6f, 6.4f, 15.4f, 8.2f);
      p.icon_segment(11.8f, 8.2f, 13.2f, 9.6f);
      break;
    case 149:  // fingerprint
      p.icon_circular_arc(10.0f, 10.4f, 6.8f, -2.6f, -0.54f, 14);
      p.icon_polyline({{5.4f, 13.0f}, {5.6f, 9.8f}, {7.4f, 7.2f}, {10.0f, 6.4f}, {12.6f, 7.2f}, {14.4f, 9.8f},
                       {14.6f, 13.8f}},
                      1.5f);
      p.icon_polyline({{8.0f, 16.6f}, {7.8f, 11.2f}, {8.8f, 9.4f}, {10.0f, 9.0f}, {11.2f, 9.4f}, {12.2f, 11.2f},
                       {12.2f, 14.6f}},
                      1.2f);
      p.icon_segment(10.0f, 11.6f, 10.0f, 17.0f);
      break;
    case 150: {  // verified badge
      std::vector<Vec2> pts;
      for (int i = 0; i < 16; ++i) {
        // Even steps lie on the outer radius and odd ones on the inner, which gives eight points:
        // step 0 is (17.2, 10.0) and step 1 about (15.4, 12.2). The step count must stay even,
        // with the angle at 360 divided by it, or the pattern breaks where the outline closes.
        const float a = deg(22.5f * static_cast<float>(i)), r = i % 2 == 0 ? 7.2f : 5.8f;
        pts.push_back({10.0f + r * std::cos(a), 10.0f + r * std::sin(a)});
      }
      p.icon_polygon_stroke(std::move(pts), kOutlineRadius);
      check(p, 7.0f, 10.2f, 9.2f, 12.4f, 13.2f, 8.2f);
      break;
    }
    case 151:  // loading
      for (int i = 0; i < 8; ++i) {
        const float a = deg(45.0f * static_cast<float>(i));
        p.icon_segment(10.0f + 4.0f * std::cos(a), 10.0f + 4.0f * std::sin(a), 10.0f + 7.2f * std::cos(a),
                       10.0f + 7.2f * std::sin(a));
      }
      break;
    case 152:  // hourglass
      p.icon_segment(4.4f, 3.0f, 15.6f, 3.0f);
      p.icon_segment(4.4f, 17.0f, 15.6f, 17.0f);
      // The two walls swap sides and cross at (10, 10), the midpoint of their long slanted parts.
      p.icon_polyline({{5.8f, 3.2f}, {5.8f, 5.4f}, {14.2f, 14.6f}, {14.2f, 16.8f}}, 1.0f);
      p.icon_polyline({{14.2f, 3.2f}, {14.2f, 5.4f}, {5.8f, 14.6f}, {5.8f, 16.8f}}, 1.0f);
      break;
    default: return false;
  }
  return true;
}

}  // namespace wenlo_kit
