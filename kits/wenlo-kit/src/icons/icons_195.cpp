// Settings, time, devices and weather (195..212).
#include "icon_frames.hpp"

namespace wenlo_kit {

using namespace icon_frames;

namespace {

// Where two circles cross, as angles on each of them.
struct Crossing {
  // The same index names the same crossing point in both arrays, so on_first[0] and on_second[0]
  // meet at one spot. Index 0 is the point on the perp side of the line between the centres.
  float on_first[2];
  float on_second[2];
};
// Walks from c1 along the centre line by a to the foot of the shared chord, then steps h to either
// side of it. The centres must differ, since dist is a divisor. For circles that do not meet, the
// clamp makes h zero and both crossings fall on the centre line. The angles come from atan2, so
// they lie between -pi and pi and a caller that sweeps upwards has to unwrap them.
Crossing circle_crossing(Vec2 c1, float r1, Vec2 c2, float r2) {
  const Vec2 d = c2 - c1;
  const float dist = d.length();
  const float a = (r1 * r1 - r2 * r2 + dist * dist) / (2.0f * dist);
  const float h = std::sqrt(std::max(r1 * r1 - a * a, 0.0f));
  const Vec2 u = d / dist, perp{-u.y, u.x};
  const Vec2 mid = c1 + u * a;
  const Vec2 p1 = mid + perp * h, p2 = mid - perp * h;
  auto angle = [](Vec2 c, Vec2 q) { return std::atan2(q.y - c.y, q.x - c.x); };
  return {{angle(c1, p1), angle(c1, p2)}, {angle(c2, p1), angle(c2, p2)}};
}

}  // namespace

// Returns true once the icon is drawn. Both false exits come before any call on p, so a refused
// code leaves the painter untouched and the caller can try another group.
bool paint_icons_195(IconPainter& p, IconCode code) {
  // One unsigned compare covers both ends of the range: 212 gives 17 and passes, 213 gives 18 and
  // fails, and 194 wraps to a huge value and fails too.
  if (static_cast<unsigned>(code) - 195u >= 18u) return false;
  switch (code) {
    case 195: {  // gear
      std::vector<Vec2> pts;
      for (int k = 0; k < 8; ++k) {
        const float axis = deg(45.0f * static_cast<float>(k));
        // Each tooth adds four corners in rising angle: root, tip, tip, root. The order keeps the
        // outline from crossing itself. The offsets make the flanks almost parallel, about 2.3
        // wide at the root (2 * 5.45 * sin 12.32°) and 2.1 at the tip.
        for (auto [r, off] : {std::pair{5.45f, -12.32f}, std::pair{7.35f, -8.31f}, std::pair{7.35f, 8.31f},
                              std::pair{5.45f, 12.32f}}) {
          const float a = axis + deg(off);
          pts.push_back({10.0f + r * std::cos(a), 10.0f + r * std::sin(a)});
        }
      }
      p.icon_polygon_stroke(std::move(pts), 0.42f);
      p.icon_circle(10.0f, 10.0f, 2.4f);
      break;
    }
    case 196:  // globe
      round_frame(p);
      // Equator and meridian both reach 7.2 from (10, 10), giving 2.8 and 17.2 here and the 7.2
      // half-height of the ellipse, so these numbers change together.
      p.icon_segment(2.8f, 10.0f, 17.2f, 10.0f);
      p.icon_ellipse(10.0f, 10.0f, 3.4f, 7.2f);
      break;
    case 197:  // clock
      round_frame(p);
      p.icon_polyline({{10.0f, 5.8f}, {10.0f, 10.2f}, {13.2f, 12.0f}}, kLineRadius);
      break;
    case 198:  // stopwatch
      p.icon_circle(10.0f, 11.0f, 6.2f);
      p.icon_segment(8.0f, 2.6f, 12.0f, 2.6f);
      // The stem ends at 4.8, the top of the dial: 11.0 - 6.2.
      p.icon_segment(10.0f, 2.6f, 10.0f, 4.8f);
      p.icon_segment(14.6f, 5.8f, 15.8f, 4.6f);
      p.icon_segment(10.0f, 11.0f, 10.0f, 7.6f);
      break;
    case 199:  // calendar
      p.icon_rect_stroke(3.0f, 4.2f, 17.0f, 17.0f, 2.0f);
      p.icon_segment(7.0f, 2.6f, 7.0f, 5.6f);
      p.icon_segment(13.0f, 2.6f, 13.0f, 5.6f);
      p.icon_segment(3.0f, 8.2f, 17.0f, 8.2f);
      // Three days in the first row and two in the second; the sixth place stays empty.
      for (Vec2 d : {Vec2{6.6f, 11.4f}, Vec2{10.0f, 11.4f}, Vec2{13.4f, 11.4f}, Vec2{6.6f, 14.2f}, Vec2{10.0f, 14.2f}}) {
        p.icon_dot(d.x, d.y, 0.9f);
      }
      break;
    case 200:  // light
      p.icon_circle(10.0f, 10.0f, 3.6f);
      for (int i = 0; i < 8; ++i) {
        const float a = deg(45.0f * static_cast<float>(i));
        // Rays run from 5.4 to 7.4 out from the centre, which leaves a gap of 1.8 around the disc
        // of radius 3.6.
        p.icon_segment(10.0f + 5.4f * std::cos(a), 10.0f + 5.4f * std::sin(a), 10.0f + 7.4f * std::cos(a),
                       10.0f + 7.4f * std::sin(a));
      }
      break;
    case 201: {  // dark: a crescent, the big disc bitten by a smaller one
      const Vec2 c1{10.2f, 10.0f}, c2{13.4f, 6.8f};
      const Crossing x = circle_crossing(c1, 6.6f, c2, 5.4f);
      float a_end = x.on_first[1];
      // The arc has to sweep upwards from the first crossing. Here the angles are about 0.16 and
      // -1.73, so the end becomes 4.55 and the arc takes the long way round, away from the biting
      // disc. Without the added turn it would run backwards over the bitten part.
      if (a_end < x.on_first[0]) a_end += 2.0f * kPi;
      p.icon_circular_arc(c1.x, c1.y, 6.6f, x.on_first[0], a_end, 24);
      float b_end = x.on_second[1];
      // Same unwrapping on the small disc: about 0.91 to -2.48 becomes 0.91 to 3.80, the side that
      // lies inside the big disc and forms the hollow of the crescent.
      if (b_end < x.on_second[0]) b_end += 2.0f * kPi;
      p.icon_circular_arc(c2.x, c2.y, 5.4f, x.on_second[0], b_end, 16);
      break;
    }
    case 202:  // desktop
      p.icon_rect_stroke(2.4f, 3.0f, 17.6f, 13.4f, 1.8f);
      p.icon_segment(10.0f, 13.4f, 10.0f, 16.4f);
      p.icon_segment(6.4f, 16.8f, 13.6f, 16.8f);
      break;
    case 203:  // laptop
      p.icon_rect_stroke(4.0f, 3.6f, 16.0f, 12.4f, 1.4f);
      p.icon_polygon_stroke({{4.0f, 13.4f}, {16.0f, 13.4f}, {18.0f, 16.4f}, {2.0f, 16.4f}}, kOutlineRadius);
      break;
    case 204:  // phone
      p.icon_rect_stroke(5.4f, 2.6f, 14.6f, 17.4f, 2.2f);
      p.icon_dot(10.0f, 14.6f, 0.9f);
      break;
    case 205:  // keyboard
      p.icon_rect_stroke(1.8f, 5.0f, 18.2f, 15.0f, 1.8f);
      for (float y : {7.9f, 10.3f})
        for (float x : {5.0f, 8.3f, 11.7f, 15.0f}) p.icon_dot(x, y, 0.85f);
      p.icon_segment(6.6f, 12.7f, 13.4f, 12.7f);
      break;
    case 206:  // printer
      p.icon_polyline({{6.0f, 7.0f}, {6.0f, 3.0f}, {14.0f, 3.0f}, {14.0f, 7.0f}}, 0.6f);
      // The body is left open between x = 6 and x = 14 at the bottom, exactly where the sides of
      // the lower sheet come through.
      p.icon_polyline({{6.0f, 14.0f}, {3.4f, 14.0f}, {3.4f, 7.0f}, {16.6f, 7.0f}, {16.6f, 14.0f}, {14.0f, 14.0f}}, 1.2f);
      p.icon_rect_stroke_centered(6.0f, 11.0f, 14.0f, 17.0f, 0.6f);
      p.icon_dot(13.8f, 9.4f, 0.8f);
      break;
    case 207: p.icon_cloud_outline(12.0f, false); break;  // cloud
    case 208:  // upload to cloud
      // The flag is true for the two clouds that carry an arrow and false for the plain one.
      p.icon_cloud_outline(11.0f, true);
      p.icon_segment(10.0f, 17.4f, 10.0f, 10.6f);
      chevron(p, 7.6f, 13.0f, 10.0f, 10.6f, 12.4f, 13.0f);
      break;
    case 209:  // download from cloud
      p.icon_cloud_outline(11.0f, true);
      p.icon_segment(10.0f, 9.8f, 10.0f, 17.0f);
      chevron(p, 7.6f, 14.6f, 10.0f, 17.0f, 12.4f, 14.6f);
      break;
    case 210:  // lightning
      // The bolt looks the same after a half turn about (10, 10): corners three places apart add
      // up to (20, 20). Move them in pairs to keep that.
      p.icon_polygon_stroke({{11.6f, 2.4f}, {4.6f, 11.2f}, {9.6f, 11.2f}, {8.4f, 17.6f}, {15.4f, 8.8f}, {10.4f, 8.8f}},
                            0.65f);
      break;
    case 211:  // power
      p.icon_segment(10.0f, 2.8f, 10.0f, 10.2f);
      // The ends, -1 and pi + 1, mirror each other about the vertical, so the gap of about 65
      // degrees is centred on the bar at the top.
      p.icon_circular_arc(10.0f, 10.6f, 6.4f, -1.0f, 4.1416f, 20);
      break;
    case 212:  // battery
      p.icon_rect_stroke(2.4f, 6.0f, 15.8f, 14.0f, 1.8f);
      p.icon_segment(17.2f, 8.6f, 17.2f, 11.4f, 1.6f);
      // A fixed part charge: the fill stops at 10.6 in a case that reaches 15.8, and no level is
      // passed in.
      p.icon_rect_fill(4.6f, 8.2f, 10.6f, 11.8f, 0.7f);
      break;
    default: return false;
  }
  return true;
}

}  // namespace wenlo_kit
