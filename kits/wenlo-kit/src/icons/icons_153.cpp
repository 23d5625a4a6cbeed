// Development, devices and connections (153..176).
#include "icon_frames.hpp"

namespace wenlo_kit {

using namespace icon_frames;

bool paint_icons_153(IconPainter& p, IconCode code) {
  // Accepts 153 to 176: 176 gives 23, and anything below 153 wraps to a huge unsigned value.
  // Adding a case at the end means raising 24u.
  if (static_cast<unsigned>(code) - 153u >= 24u) return false;
  constexpr float L = kLineRadius;
  switch (code) {
    case 153: {  // command key: the square's sides run on into a loop at each corner
      p.icon_rect_stroke_centered(7.6f, 7.6f, 12.4f, 12.4f, 0.0f);
      struct Corner {
        float cx, cy, start, end;
      };
      // Each arc sweeps 270 degrees and skips the quarter that faces the square. The sign of end -
      // start picks the way round: the first runs from (7.6, 5.8) backwards through the top and
      // left to (5.8, 7.6), where a plain 0 to pi / 2 would draw just the inner quarter.
      const Corner corners[] = {{5.8f, 5.8f, 0.0f, -1.5f * kPi},
                                {14.2f, 5.8f, kPi, 2.5f * kPi},
                                {14.2f, 14.2f, kPi, -0.5f * kPi},
                                {5.8f, 14.2f, 0.0f, 1.5f * kPi}};
      for (const auto& c : corners) p.icon_circular_arc(c.cx, c.cy, 1.8f, c.start, c.end, 12);
      // Each loop's two ends are tied to the nearest corner of the square by two short lines of
      // 1.8, the loop radius. A new radius or centre means new end points in all eight lines.
      p.icon_segment(7.6f, 5.8f, 7.6f, 7.6f);
      p.icon_segment(5.8f, 7.6f, 7.6f, 7.6f);
      p.icon_segment(12.4f, 5.8f, 12.4f, 7.6f);
      p.icon_segment(12.4f, 7.6f, 14.2f, 7.6f);
      p.icon_segment(12.4f, 12.4f, 12.4f, 14.2f);
      p.icon_segment(12.4f, 12.4f, 14.2f, 12.4f);
      p.icon_segment(7.6f, 12.4f, 7.6f, 14.2f);
      p.icon_segment(5.8f, 12.4f, 7.6f, 12.4f);
      break;
    }
    case 154:  // terminal
      p.icon_rect_stroke(2.6f, 3.6f, 17.4f, 16.4f, 2.0f);
      chevron(p, 5.8f, 7.6f, 8.6f, 10.0f, 5.8f, 12.4f);
      p.icon_segment(10.4f, 12.6f, 14.2f, 12.6f);
      break;
    case 155:  // code
      chevron(p, 6.6f, 5.6f, 2.8f, 10.0f, 6.6f, 14.4f);
      chevron(p, 13.4f, 5.6f, 17.2f, 10.0f, 13.4f, 14.4f);
      p.icon_segment(11.4f, 4.0f, 8.6f, 16.0f);
      break;
    case 156: {  // braces
      const std::vector<Vec2> left{{7.6f, 3.2f}, {6.2f, 3.2f}, {5.6f, 4.0f}, {5.6f, 8.6f}, {3.6f, 10.0f},
                                   {5.6f, 11.4f}, {5.6f, 16.0f}, {6.2f, 16.8f}, {7.6f, 16.8f}};
      std::vector<Vec2> right;
      // Mirrors about x 10, so 7.6 becomes 12.4 and 3.6 becomes 16.4. Only the left brace needs
      // editing; the right follows.
      for (Vec2 v : left) right.push_back({20.0f - v.x, v.y});
      p.icon_polyline(left, 0.8f);
      p.icon_polyline(std::move(right), 0.8f);
      break;
    }
    case 157:  // brackets
      p.icon_polyline({{7.4f, 3.2f}, {4.6f, 3.2f}, {4.6f, 16.8f}, {7.4f, 16.8f}}, L);
      p.icon_polyline({{12.6f, 3.2f}, {15.4f, 3.2f}, {15.4f, 16.8f}, {12.6f, 16.8f}}, L);
      break;
    case 158:  // bug
      p.icon_circular_arc(10.0f, 6.8f, 2.4f, kPi, 2.0f * kPi, 8);
      p.icon_segment(8.4f, 4.8f, 7.0f, 3.0f);
      p.icon_segment(11.6f, 4.8f, 13.0f, 3.0f);
      // The radius 3.7 is half the width of 7.4, so the body has fully round ends. The legs below
      // start from the same 3.7 at x0.
      p.icon_rect_stroke_centered(6.3f, 7.0f, 13.7f, 17.0f, 3.7f);
      p.icon_segment(10.0f, 9.4f, 10.0f, 16.2f);
      p.icon_segment(6.3f, 11.6f, 13.7f, 11.6f);
      for (float s : {-1.0f, 1.0f}) {
        // The sign s mirrors the legs: -1 gives 6.3 to 3.6 and +1 gives 13.7 to 16.4.
        const float x0 = 10.0f + s * 3.7f, x1 = 10.0f + s * 6.4f;
        p.icon_segment(x0, 9.4f, x1, 8.2f);
        p.icon_segment(x0, 12.6f, x1, 12.6f);
        p.icon_segment(x0, 15.2f, x1, 16.6f);
      }
      break;
    case 159:  // chip
      p.icon_rect_stroke(5.2f, 5.2f, 14.8f, 14.8f, 1.4f);
      p.icon_rect_stroke_centered(8.2f, 8.2f, 11.8f, 11.8f, 0.4f);
      // The same c serves as x for the upper and lower pins and as y for the side pins, so two
      // values give eight pins. They are 1.6 either side of 10, which keeps all four sides alike.
      for (float c : {8.4f, 11.6f}) {
        p.icon_segment(c, 2.8f, c, 5.2f);
        p.icon_segment(c, 14.8f, c, 17.2f);
        p.icon_segment(2.8f, c, 5.2f, c);
        p.icon_segment(14.8f, c, 17.2f, c);
      }
      break;
    case 160:  // memory module
      p.icon_rect_stroke(2.4f, 5.0f, 17.6f, 13.0f, 1.2f);
      p.icon_rect_stroke_centered(4.8f, 7.2f, 8.8f, 10.8f, 0.4f);
      p.icon_rect_stroke_centered(11.2f, 7.2f, 15.2f, 10.8f, 0.4f);
      for (float x : {5.0f, 8.3f, 11.7f, 15.0f}) p.icon_segment(x, 13.0f, x, 16.0f);
      break;
    case 161:  // hard disk
      // The lid starts and ends on the top corners of the box below, (3.0, 11.0) and (17.0, 11.0).
      p.icon_polyline({{3.0f, 11.0f}, {5.6f, 4.0f}, {14.4f, 4.0f}, {17.0f, 11.0f}}, 1.0f);
      p.icon_rect_stroke(3.0f, 11.0f, 17.0f, 16.4f, 1.4f);
      p.icon_dot(12.4f, 13.7f, 0.85f);
      p.icon_dot(14.6f, 13.7f, 0.85f);
      break;
    case 162:  // database
      p.icon_ellipse(10.0f, 5.2f, 6.2f, 2.2f);
      p.icon_segment(3.8f, 5.2f, 3.8f, 14.8f);
      p.icon_segment(16.2f, 5.2f, 16.2f, 14.8f);
      // Only half-turn arcs are drawn below the full top ellipse, so the hidden back edges don't
      // show. The middle one is halfway between 5.2 and 14.8.
      p.icon_arc(10.0f, 10.0f, 6.2f, 2.2f, kPi, 12);
      p.icon_arc(10.0f, 14.8f, 6.2f, 2.2f, kPi, 12);
      break;
    case 163:  // server
      // The units cover 3.0 to 9.4 and 10.6 to 17.0, leaving a gap of 1.2 and equal margins.
      // Everything inside is placed relative to top.
      for (float top : {3.0f, 10.6f}) {
        p.icon_rect_stroke(2.8f, top, 17.2f, top + 6.4f, 1.6f);
        p.icon_dot(6.0f, top + 3.2f, 0.95f);
        p.icon_segment(9.6f, top + 3.2f, 14.4f, top + 3.2f);
      }
      break;
    case 164:  // USB
      // The shaft starts on the ring's upper edge, 16.4 - 1.4 = 15.0, and ends at 5.2, inside the
      // filled arrowhead whose base is at 5.8, so no seam shows.
      p.icon_segment(10.0f, 15.0f, 10.0f, 5.2f);
      p.icon_triangle_fill({10.0f, 2.4f}, {12.3f, 5.8f}, {7.7f, 5.8f}, 0.3f);
      p.icon_circle(10.0f, 16.4f, 1.4f);
      p.icon_polyline({{10.0f, 12.6f}, {5.8f, 10.0f}, {5.8f, 8.4f}}, L);
      p.icon_dot(5.8f, 7.4f, 1.25f);
      p.icon_polyline({{10.0f, 10.8f}, {14.2f, 8.6f}, {14.2f, 7.6f}}, L);
      p.icon_rect_fill(13.0f, 5.4f, 15.4f, 7.8f, 0.3f);
      break;
    case 165:  // power plug
      p.icon_segment(7.6f, 2.6f, 7.6f, 6.0f);
      p.icon_segment(12.4f, 2.6f, 12.4f, 6.0f);
      p.icon_segment(4.6f, 6.6f, 15.4f, 6.6f);
      p.icon_circular_arc(10.0f, 6.8f, 4.0f, 0.0f, kPi, 12);
      p.icon_segment(10.0f, 10.8f, 10.0f, 17.2f);
      break;
    case 166:  // cable
      p.icon_rect_stroke_centered(2.8f, 2.8f, 6.6f, 6.6f, 0.6f);
      p.icon_rect_stroke_centered(13.4f, 13.4f, 17.2f, 17.2f, 0.6f);
      p.icon_segment(4.7f, 6.6f, 4.7f, 8.4f);
      // Runs from pi down to pi / 2, from (4.7, 8.4) to (7.3, 11.0), where the straight part
      // begins. The second bend leaves that part at (12.7, 11.0) and ends at x 15.3, the middle of
      // the lower plug.
      p.icon_circular_arc(7.3f, 8.4f, 2.6f, kPi, kPi / 2.0f, 8);
      p.icon_segment(7.3f, 11.0f, 12.7f, 11.0f);
      p.icon_circular_arc(12.7f, 13.6f, 2.6f, -kPi / 2.0f, 0.0f, 8);
      break;
    case 167:  // wireless
    case 168:  // wireless off
      p.icon_dot(10.0f, 15.2f, 1.15f);
      // The angles lie 0.817 radians either side of straight up, -pi / 2, so the waves are
      // symmetric about x 10. The radii grow by 3.2 each.
      for (float r : {3.8f, 7.0f, 10.2f}) p.icon_circular_arc(10.0f, 15.2f, r, -2.3876f, -0.754f, 12);
      // Both codes share the drawing above, so a change there alters the two icons alike; the
      // slash is the only difference.
      if (code == 168) off_slash(p);
      break;
    case 169:  // broadcast
      p.icon_dot(10.0f, 10.0f, 1.5f);
      for (float r : {4.0f, 7.0f}) {
        p.icon_circular_arc(10.0f, 10.0f, r, -0.7f, 0.7f, 8);
        // The same 0.7 radian spread about pi instead of 0 mirrors the right-hand waves to the
        // left.
        p.icon_circular_arc(10.0f, 10.0f, r, kPi - 0.7f, kPi + 0.7f, 8);
      }
      break;
    case 170:  // hierarchy
      p.icon_rect_stroke_centered(7.4f, 2.8f, 12.6f, 7.0f, 1.0f);
      p.icon_rect_stroke_centered(2.8f, 13.0f, 8.0f, 17.2f, 1.0f);
      p.icon_rect_stroke_centered(12.0f, 13.0f, 17.2f, 17.2f, 1.0f);
      p.icon_segment(10.0f, 7.0f, 10.0f, 10.0f);
      // The line's ends are centred on the lower boxes, (2.8 + 8.0) / 2 = 5.4 and 14.6, and its
      // level part at y 10.0 meets the stem from the upper box.
      p.icon_polyline({{5.4f, 13.0f}, {5.4f, 10.0f}, {14.6f, 10.0f}, {14.6f, 13.0f}}, 1.0f);
      break;
    case 171:  // branch
      p.icon_circle(6.0f, 5.2f, 1.8f);
      p.icon_circle(6.0f, 14.8f, 1.8f);
      p.icon_circle(14.2f, 6.6f, 1.8f);
      p.icon_segment(6.0f, 7.0f, 6.0f, 13.0f);
      // Starts on the lower edge of the right node, 6.6 + 1.8 = 8.4, and ends on the upper edge of
      // the lower left node, 14.8 - 1.8 = 13.0.
      p.icon_cubic_bezier({14.2f, 8.4f}, {14.2f, 12.0f}, {7.0f, 10.4f}, {6.0f, 13.0f}, 12);
      break;
    case 172:  // commit
      p.icon_circle(10.0f, 10.0f, 2.8f);
      p.icon_segment(2.6f, 10.0f, 7.2f, 10.0f);
      p.icon_segment(12.8f, 10.0f, 17.4f, 10.0f);
      break;
    case 173:  // merge
      p.icon_circle(6.0f, 5.2f, 1.8f);
      p.icon_circle(6.0f, 14.8f, 1.8f);
      p.icon_circle(14.2f, 13.4f, 1.8f);
      p.icon_segment(6.0f, 7.0f, 6.0f, 13.0f);
      // Here the curve leaves the trunk at y 7.6 and comes down onto the right node's upper edge,
      // 13.4 - 1.8 = 11.6.
      p.icon_cubic_bezier({6.0f, 7.6f}, {6.8f, 11.4f}, {13.2f, 8.4f}, {14.2f, 11.6f}, 12);
      break;
    case 174:  // binary
      p.icon_rect_stroke_centered(3.6f, 3.0f, 7.6f, 9.0f, 2.0f);
      p.icon_polyline({{11.4f, 4.2f}, {13.2f, 3.0f}, {13.2f, 9.0f}}, L);
      p.icon_polyline({{5.0f, 12.2f}, {6.8f, 11.0f}, {6.8f, 17.0f}}, L);
      p.icon_rect_stroke_centered(12.0f, 11.0f, 16.0f, 17.0f, 2.0f);
      break;
    case 175:  // QR code
      // Three corners get a square of side 5.4 with a dot; the fourth is left free for the loose
      // pieces that follow.
      for (Vec2 c : {Vec2{5.5f, 5.5f}, Vec2{14.5f, 5.5f}, Vec2{5.5f, 14.5f}}) {
        p.icon_rect_stroke_centered(c.x - 2.7f, c.y - 2.7f, c.x + 2.7f, c.y + 2.7f, 1.0f);
        p.icon_dot(c.x, c.y, 1.0f);
      }
      p.icon_polyline({{11.8f, 11.8f}, {14.4f, 11.8f}, {14.4f, 14.4f}, {17.2f, 14.4f}}, L);
      p.icon_dot(12.4f, 16.6f, 0.9f);
      break;
    case 176: {  // webhook: three hooks, each curling round its node and running on to the next
      const Vec2 centre{10.0f, 11.33f};
      auto node = [&](int k) {
        // Nodes lie 120 degrees apart: k = 0 is (10.0, 6.73), k = 1 about (6.02, 13.63) and k = 2
        // about (13.98, 13.63). At k = 3 the angle is a full turn on from k = 0, so node(k + 1)
        // needs no wrap-around.
        const float a = deg(-90.0f - 120.0f * static_cast<float>(k));
        return Vec2{centre.x + 4.6f * std::cos(a), centre.y + 4.6f * std::sin(a)};
      };
      for (int k = 0; k < 3; ++k) {
        const Vec2 c = node(k), next = node(k + 1);
        const float turn = deg(-120.0f * static_cast<float>(k));
        // Turning both angles by -120 degrees per hook keeps the three identical under rotation.
        // Hook 0 starts at (13.0, 6.73), passes over the top and ends near (8.1, 9.1).
        std::vector<Vec2> pts = arc_points(c.x, c.y, 3.0f, turn, turn - kPi - 0.9f, 12);
        const Vec2 from = pts.back();
        // Adds the way to the next node in thirds; at i = 3 the factor is 1, so the last point is
        // that node's centre. from is a copy, because push_back may reallocate pts and leave a
        // reference into it dangling.
        for (int i = 1; i <= 3; ++i) pts.push_back(from + (next - from) * (static_cast<float>(i) / 3.0f));
        p.icon_polyline(std::move(pts), 0.15f);
      }
      break;
    }
    default: return false;
  }
  return true;
}

}  // namespace wenlo_kit
