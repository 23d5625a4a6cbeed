// Navigation and arrows (0..29), files and documents (50..73).
#include "icon_frames.hpp"

namespace wenlo_kit {

using namespace icon_frames;

// Draws codes 0 to 29 and returns true; any other code returns false with p unused. Coordinates
// sit in a square of about 20 units with y growing downwards, so a tip with a small y points up.
bool paint_icons_0(IconPainter& p, IconCode code) {
  // The range starts at 0, so an upper bound is enough here; a value the switch does not list
  // still ends in default.
  if (code >= 30) return false;
  constexpr float L = kLineRadius;
  switch (code) {
    case 0:  // home
      p.icon_polyline({{3.0f, 9.2f}, {10.0f, 3.0f}, {17.0f, 9.2f}}, L);
      // Walls, floor and doorway are one line, which goes up and over the door so that no floor
      // line is drawn across the opening. The walls start just under the roof line, which is at
      // about 7.6 there.
      p.icon_polyline({{4.8f, 8.0f}, {4.8f, 16.8f}, {8.6f, 16.8f}, {8.6f, 12.2f}, {11.4f, 12.2f}, {11.4f, 16.8f},
                       {15.2f, 16.8f}, {15.2f, 8.0f}},
                      L);
      break;
    case 1:  // search
      p.icon_circle(8.6f, 8.6f, 5.1f);
      p.icon_segment(12.3f, 12.3f, 17.0f, 17.0f);
      break;
    // The middle pair of numbers is the tip. Codes 2 to 5 point left, right, up and down in that
    // order; opposite ones mirror each other, as in 20 - 7.2 = 12.8.
    case 2: chevron(p, 12.2f, 5.0f, 7.2f, 10.0f, 12.2f, 15.0f); break;
    case 3: chevron(p, 7.8f, 5.0f, 12.8f, 10.0f, 7.8f, 15.0f); break;
    case 4: chevron(p, 5.0f, 12.2f, 10.0f, 7.2f, 15.0f, 12.2f); break;
    case 5: chevron(p, 5.0f, 7.8f, 10.0f, 12.8f, 15.0f, 7.8f); break;
    case 6:  // double chevron left
      chevron(p, 10.2f, 5.5f, 5.8f, 10.0f, 10.2f, 14.5f);
      chevron(p, 14.4f, 5.5f, 10.0f, 10.0f, 14.4f, 14.5f);
      break;
    case 7:  // double chevron right
      chevron(p, 5.8f, 5.5f, 10.0f, 10.0f, 5.8f, 14.5f);
      chevron(p, 10.0f, 5.5f, 14.2f, 10.0f, 10.0f, 14.5f);
      break;
    case 8:  // chevrons up and down
      chevron(p, 6.6f, 7.4f, 10.0f, 4.0f, 13.4f, 7.4f);
      chevron(p, 6.6f, 12.6f, 10.0f, 16.0f, 13.4f, 12.6f);
      break;
    case 9:  // arrow left
      // The shaft ends on the chevron's tip. The two calls repeat that point, here (3.8, 10), so
      // move it in both; the same holds for the other straight arrows.
      p.icon_segment(16.5f, 10.0f, 3.8f, 10.0f);
      chevron(p, 8.6f, 5.2f, 3.8f, 10.0f, 8.6f, 14.8f);
      break;
    case 10:  // arrow right
      p.icon_segment(3.5f, 10.0f, 16.2f, 10.0f);
      chevron(p, 11.4f, 5.2f, 16.2f, 10.0f, 11.4f, 14.8f);
      break;
    case 11:  // arrow up
      p.icon_segment(10.0f, 16.5f, 10.0f, 3.8f);
      chevron(p, 5.2f, 8.6f, 10.0f, 3.8f, 14.8f, 8.6f);
      break;
    case 12:  // arrow down
      p.icon_segment(10.0f, 3.5f, 10.0f, 16.2f);
      chevron(p, 5.2f, 11.4f, 10.0f, 16.2f, 14.8f, 11.4f);
      break;
    case 13:  // arrow up-right
      p.icon_segment(4.8f, 15.2f, 15.2f, 4.8f);
      chevron(p, 8.4f, 4.8f, 15.2f, 4.8f, 15.2f, 11.6f);
      break;
    case 14:  // arrow down-left
      p.icon_segment(15.2f, 4.8f, 4.8f, 15.2f);
      chevron(p, 4.8f, 8.4f, 4.8f, 15.2f, 11.6f, 15.2f);
      break;
    case 15:  // arrow turning down and right
      p.icon_polyline({{4.5f, 4.0f}, {4.5f, 11.5f}, {15.8f, 11.5f}}, 2.0f);
      chevron(p, 12.2f, 7.9f, 15.8f, 11.5f, 12.2f, 15.1f);
      break;
    case 16:  // arrow turning up and left
      // The previous arrow given a half turn about (10, 10): every point becomes 20 minus its old
      // value.
      p.icon_polyline({{15.5f, 16.0f}, {15.5f, 8.5f}, {4.2f, 8.5f}}, 2.0f);
      chevron(p, 7.8f, 4.9f, 4.2f, 8.5f, 7.8f, 12.1f);
      break;
    case 17:  // open in new window
      // The frame is open at the upper right, from (9, 4) to (16, 11), to let the arrow out
      // through the corner.
      p.icon_polyline({{9.0f, 4.0f}, {4.0f, 4.0f}, {4.0f, 16.0f}, {16.0f, 16.0f}, {16.0f, 11.0f}}, 1.6f);
      p.icon_segment(9.6f, 10.4f, 16.0f, 4.0f);
      chevron(p, 11.2f, 4.0f, 16.0f, 4.0f, 16.0f, 8.8f);
      break;
    case 18:  // more (horizontal)
      for (float x : {5.0f, 10.0f, 15.0f}) p.icon_dot(x, 10.0f, 1.25f);
      break;
    case 19:  // more (vertical)
      for (float y : {5.0f, 10.0f, 15.0f}) p.icon_dot(10.0f, y, 1.25f);
      break;
    case 20:  // move
      p.icon_segment(10.0f, 2.8f, 10.0f, 17.2f);
      p.icon_segment(2.8f, 10.0f, 17.2f, 10.0f);
      chevron(p, 7.6f, 5.2f, 10.0f, 2.8f, 12.4f, 5.2f);
      chevron(p, 7.6f, 14.8f, 10.0f, 17.2f, 12.4f, 14.8f);
      chevron(p, 5.2f, 7.6f, 2.8f, 10.0f, 5.2f, 12.4f);
      chevron(p, 14.8f, 7.6f, 17.2f, 10.0f, 14.8f, 12.4f);
      break;
    case 21:  // drag handle (vertical)
      // Two columns of three dots; the next icon swaps the roles of x and y to get two rows of
      // three.
      for (float x : {7.6f, 12.4f})
        for (float y : {5.0f, 10.0f, 15.0f}) p.icon_dot(x, y, 1.05f);
      break;
    case 22:  // drag handle (horizontal)
      for (float y : {7.6f, 12.4f})
        for (float x : {5.0f, 10.0f, 15.0f}) p.icon_dot(x, y, 1.05f);
      break;
    case 23:  // expand
      p.icon_segment(11.4f, 8.6f, 16.0f, 4.0f);
      // The heads sit at the outer ends of the strokes and point to the corners. In the shrink
      // icon they sit at the inner ends, which is what tells the two apart.
      chevron(p, 11.4f, 4.0f, 16.0f, 4.0f, 16.0f, 8.6f);
      p.icon_segment(8.6f, 11.4f, 4.0f, 16.0f);
      chevron(p, 4.0f, 11.4f, 4.0f, 16.0f, 8.6f, 16.0f);
      break;
    case 24:  // shrink
      p.icon_segment(16.2f, 3.8f, 11.6f, 8.4f);
      chevron(p, 11.6f, 4.4f, 11.6f, 8.4f, 15.6f, 8.4f);
      p.icon_segment(3.8f, 16.2f, 8.4f, 11.6f);
      chevron(p, 4.4f, 11.6f, 8.4f, 11.6f, 8.4f, 15.6f);
      break;
    case 25:  // full screen
      // Here chevron serves as a corner bracket: the middle point is the corner and both arms are
      // 4 long.
      chevron(p, 3.5f, 7.5f, 3.5f, 3.5f, 7.5f, 3.5f);
      chevron(p, 12.5f, 3.5f, 16.5f, 3.5f, 16.5f, 7.5f);
      chevron(p, 16.5f, 12.5f, 16.5f, 16.5f, 12.5f, 16.5f);
      chevron(p, 7.5f, 16.5f, 3.5f, 16.5f, 3.5f, 12.5f);
      break;
    case 26:  // copy
      p.icon_rect_stroke(3.2f, 6.6f, 13.4f, 16.8f, 1.5f);
      // The rear sheet starts on the front sheet's top edge and ends on its right edge, leaving
      // out the part that would be covered.
      p.icon_polyline({{6.6f, 6.6f}, {6.6f, 3.2f}, {16.8f, 3.2f}, {16.8f, 13.4f}, {13.4f, 13.4f}}, 1.5f);
      break;
    case 27:  // sign in
      // The door frame is open on the left, where the arrow enters and stops inside at 12.4. For
      // signing out the frame stands on the left and the arrow leaves through its open right side.
      p.icon_polyline({{10.8f, 3.5f}, {16.2f, 3.5f}, {16.2f, 16.5f}, {10.8f, 16.5f}}, L);
      p.icon_segment(3.2f, 10.0f, 12.4f, 10.0f);
      chevron(p, 9.0f, 6.6f, 12.4f, 10.0f, 9.0f, 13.4f);
      break;
    case 28:  // sign out
      p.icon_polyline({{9.2f, 3.5f}, {3.8f, 3.5f}, {3.8f, 16.5f}, {9.2f, 16.5f}}, L);
      p.icon_segment(7.6f, 10.0f, 16.8f, 10.0f);
      chevron(p, 13.4f, 6.6f, 16.8f, 10.0f, 13.4f, 13.4f);
      break;
    case 29:  // compass
      round_frame(p);
      // Opposite corners add up to (20, 20), so the needle is centred on (10, 10).
      p.icon_polygon_stroke({{13.4f, 6.6f}, {11.3f, 11.3f}, {6.6f, 13.4f}, {8.7f, 8.7f}}, kOutlineRadius);
      break;
    default: return false;
  }
  return true;
}

// Same contract as paint_icons_0, for codes 50 to 73. The folder and page icons draw their shared
// base first and then add a mark placed to fit inside it.
bool paint_icons_50(IconPainter& p, IconCode code) {
  // 49 wraps to a large unsigned value and 74 gives 24, so neither gets past this test.
  if (static_cast<unsigned>(code) - 50u >= 24u) return false;
  constexpr float L = kLineRadius;
  switch (code) {
    case 50: folder(p); break;
    case 51:  // open folder
      // The back of the folder starts at the flap's lower left corner and stops at 8.6, just above
      // the flap's top edge at 8.8.
      p.icon_polyline({{2.6f, 15.8f}, {2.6f, 4.4f}, {7.6f, 4.4f}, {9.4f, 6.2f}, {15.8f, 6.2f}, {15.8f, 8.6f}}, 1.3f);
      p.icon_polygon_stroke({{2.6f, 15.8f}, {5.0f, 8.8f}, {17.6f, 8.8f}, {15.2f, 15.8f}}, 1.2f);
      break;
    case 52:  // new folder
      folder(p);
      plus(p, 10.0f, 11.2f, 2.6f);
      break;
    case 53: page(p); break;
    case 54:  // text file
      // The marks in codes 54 to 60 have fixed places chosen for this page shape, so a change to
      // page() affects all of them as well as the plain file.
      page(p);
      p.icon_segment(7.2f, 9.4f, 12.8f, 9.4f);
      p.icon_segment(7.2f, 12.0f, 12.8f, 12.0f);
      p.icon_segment(7.2f, 14.6f, 10.8f, 14.6f);
      break;
    case 55:  // new file
      page(p);
      p.icon_segment(10.0f, 9.2f, 10.0f, 14.4f);
      p.icon_segment(7.4f, 11.8f, 12.6f, 11.8f);
      break;
    case 56:  // code file
      page(p);
      chevron(p, 8.4f, 9.6f, 6.8f, 11.8f, 8.4f, 14.0f);
      chevron(p, 11.6f, 9.6f, 13.2f, 11.8f, 11.6f, 14.0f);
      break;
    case 57:  // audio file
      page(p);
      p.icon_polyline({{9.8f, 14.0f}, {9.8f, 9.0f}, {12.5f, 9.9f}}, L);
      p.icon_dot(8.5f, 14.1f, 1.35f);
      break;
    case 58:  // image file
      page(p);
      p.icon_dot(8.2f, 9.6f, 1.15f);
      p.icon_polyline({{6.4f, 15.0f}, {8.8f, 12.2f}, {10.6f, 13.8f}, {12.0f, 12.4f}, {13.6f, 14.4f}}, L);
      break;
    case 59:  // archive file
      page(p);
      // The zip's teeth alternate left and right of x = 10 in steps of 2, down to the pull at
      // 12.6.
      p.icon_segment(8.6f, 4.6f, 9.8f, 4.6f);
      p.icon_segment(10.2f, 6.6f, 11.4f, 6.6f);
      p.icon_segment(8.6f, 8.6f, 9.8f, 8.6f);
      p.icon_segment(10.2f, 10.6f, 11.4f, 10.6f);
      p.icon_rect_stroke_centered(8.4f, 12.6f, 11.6f, 15.4f, 0.6f);
      break;
    case 60:  // checked file
      page(p);
      check(p, 7.0f, 12.0f, 9.2f, 14.2f, 13.2f, 10.0f);
      break;
    case 61:  // download
      p.icon_segment(10.0f, 3.0f, 10.0f, 12.2f);
      chevron(p, 6.6f, 8.8f, 10.0f, 12.2f, 13.4f, 8.8f);
      // The tray has the same points in the upload icon; keep the two alike.
      p.icon_polyline({{3.4f, 12.6f}, {3.4f, 16.6f}, {16.6f, 16.6f}, {16.6f, 12.6f}}, 1.4f);
      break;
    case 62:  // upload
      p.icon_segment(10.0f, 12.6f, 10.0f, 3.4f);
      chevron(p, 6.6f, 6.8f, 10.0f, 3.4f, 13.4f, 6.8f);
      p.icon_polyline({{3.4f, 12.6f}, {3.4f, 16.6f}, {16.6f, 16.6f}, {16.6f, 12.6f}}, 1.4f);
      break;
    case 63:  // import
      // Starts and ends on the left side, leaving it open from 7.2 to 12.8. The gap is centred on
      // y = 10, where the arrow comes in.
      p.icon_polyline({{7.4f, 7.2f}, {7.4f, 2.8f}, {12.8f, 2.8f}, {16.6f, 6.6f}, {16.6f, 17.2f}, {7.4f, 17.2f},
                       {7.4f, 12.8f}},
                      1.2f);
      p.icon_segment(2.8f, 10.0f, 12.0f, 10.0f);
      chevron(p, 9.0f, 7.0f, 12.0f, 10.0f, 9.0f, 13.0f);
      break;
    case 64:  // export
      // The opening is on the right side, from 7.0 to 14.4. Its middle is 10.7, the height of the
      // arrow.
      p.icon_polyline({{13.4f, 14.4f}, {13.4f, 17.2f}, {3.6f, 17.2f}, {3.6f, 2.8f}, {10.0f, 2.8f}, {13.4f, 6.2f},
                       {13.4f, 7.0f}},
                      1.3f);
      p.icon_polyline({{9.9f, 3.0f}, {9.9f, 6.3f}, {13.2f, 6.3f}}, 0.8f);
      p.icon_segment(8.0f, 10.7f, 17.6f, 10.7f);
      chevron(p, 14.8f, 8.0f, 17.6f, 10.7f, 14.8f, 13.4f);
      break;
    case 65:  // save
      p.icon_polygon_stroke({{3.2f, 3.2f}, {14.0f, 3.2f}, {16.8f, 6.0f}, {16.8f, 16.8f}, {3.2f, 16.8f}}, kOutlineRadius);
      // The label shares the outline's top edge at 3.2, and the lower rectangle shares its bottom
      // edge at 16.8.
      p.icon_rect_stroke_centered(6.2f, 3.2f, 12.8f, 7.8f, 0.5f);
      p.icon_rect_stroke_centered(5.8f, 11.8f, 14.2f, 16.8f, 0.5f);
      break;
    case 66:  // archive box
      p.icon_rect_stroke(2.6f, 3.6f, 17.4f, 7.6f, 1.2f);
      // Open at the top, since the lid's lower edge at 7.6 closes the box.
      p.icon_polyline({{4.0f, 7.6f}, {4.0f, 16.4f}, {16.0f, 16.4f}, {16.0f, 7.6f}}, 1.2f);
      p.icon_segment(8.0f, 10.6f, 12.0f, 10.6f);
      break;
    case 67:  // inbox
      p.icon_polygon_stroke({{2.6f, 10.6f}, {5.4f, 4.0f}, {14.6f, 4.0f}, {17.4f, 10.6f}, {17.4f, 16.0f}, {2.6f, 16.0f}},
                            1.0f);
      // Begins and ends on the two side corners of the outline at y = 10.6 and dips in the middle
      // to form the tray.
      p.icon_polyline({{2.6f, 10.6f}, {6.8f, 10.6f}, {8.0f, 12.8f}, {12.0f, 12.8f}, {13.2f, 10.6f}, {17.4f, 10.6f}},
                      0.6f);
      break;
    case 68:  // clipboard
    case 69:  // clipboard with check
      p.icon_rect_stroke_centered(7.2f, 2.8f, 12.8f, 5.4f, 1.0f);
      // The board's outline stops at the clip's sides, x = 7.2 and x = 12.8, so it does not run
      // through the clip.
      p.icon_polyline({{7.2f, 4.2f}, {4.4f, 4.2f}, {4.4f, 17.0f}, {15.6f, 17.0f}, {15.6f, 4.2f}, {12.8f, 4.2f}}, L);
      if (code == 69) check(p, 7.0f, 11.4f, 9.2f, 13.6f, 13.0f, 9.8f);
      break;
    case 70: {  // paper clip: a narrow loop inside a wider one
      // One continuous line from the inner free end to the outer one. Only the bends are listed;
      // the straight legs come from joining them. Each bend must therefore start at the x where
      // the last one ended: 12.4, then 8.4 (10.4 - 2.0 = 10.9 - 2.5), then 13.4 (10.9 + 2.5 = 10.1
      // + 3.3), then 6.8.
      std::vector<Vec2> pts{{12.4f, 7.4f}};
      auto append = [&](std::vector<Vec2> more) { pts.insert(pts.end(), more.begin(), more.end()); };
      append(arc_points(10.4f, 13.2f, 2.0f, 0.0f, kPi, 8));
      append(arc_points(10.9f, 5.2f, 2.5f, kPi, 2.0f * kPi, 8));
      append(arc_points(10.1f, 14.2f, 3.3f, 0.0f, kPi, 8));
      pts.push_back({6.8f, 8.2f});
      p.icon_polyline(std::move(pts), 0.2f);
      break;
    }
    case 71:  // link
      // From pi / 2 up to 1.5 pi the arc passes the left side. It ends at y = 10 ± 3.4, which
      // gives the 6.6 and 13.4 of the straight strokes.
      p.icon_circular_arc(6.4f, 10.0f, 3.4f, kPi / 2.0f, 1.5f * kPi, 10);
      p.icon_segment(6.4f, 6.6f, 8.4f, 6.6f);
      p.icon_segment(6.4f, 13.4f, 8.4f, 13.4f);
      p.icon_circular_arc(13.6f, 10.0f, 3.4f, -kPi / 2.0f, kPi / 2.0f, 10);
      p.icon_segment(11.6f, 6.6f, 13.6f, 6.6f);
      p.icon_segment(11.6f, 13.4f, 13.6f, 13.4f);
      p.icon_segment(7.4f, 10.0f, 12.6f, 10.0f);
      break;
    case 72:  // broken link
      p.icon_circular_arc(6.6f, 10.0f, 3.2f, kPi / 2.0f, 1.5f * kPi, 10);
      p.icon_segment(6.6f, 6.8f, 8.2f, 6.8f);
      p.icon_segment(6.6f, 13.2f, 8.2f, 13.2f);
      p.icon_circular_arc(13.4f, 10.0f, 3.2f, -kPi / 2.0f, kPi / 2.0f, 10);
      p.icon_segment(11.8f, 6.8f, 13.4f, 6.8f);
      p.icon_segment(11.8f, 13.2f, 13.4f, 13.2f);
      // Takes the place of the joining bar of the whole link; the halves are also slightly
      // smaller, with radius 3.2 and straights of 1.6.
      p.icon_segment(4.2f, 4.2f, 15.8f, 15.8f);
      break;
    case 73:  // bookmark
      // The fourth corner, raised to 13.2 on the centre line, cuts the notch in the lower edge.
      p.icon_polygon_stroke({{5.2f, 3.2f}, {14.8f, 3.2f}, {14.8f, 16.8f}, {10.0f, 13.2f}, {5.2f, 16.8f}}, 1.0f);
      break;
    default: return false;
  }
  return true;
}

}  // namespace wenlo_kit
