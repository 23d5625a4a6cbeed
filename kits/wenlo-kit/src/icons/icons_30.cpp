// Layout, panels and lists (30..49).
#include "icon_frames.hpp"

namespace wenlo_kit {

using namespace icon_frames;

// Draws the icon for the code and returns true, or returns false without touching p. Paired icons
// share one case body and test code again for the stroke that sets them apart.
bool paint_icons_30(IconPainter& p, IconCode code) {
  // 20 codes from 30: 49 gives 19 and passes, while 29 wraps round and is refused like 50.
  if (static_cast<unsigned>(code) - 30u >= 20u) return false;
  constexpr float L = kLineRadius;
  switch (code) {
    case 30:  // grid of four
      // Four cells of 6 by 6 with a gap of 2 between them and a margin of 3 on every side of a
      // 20-unit square.
      p.icon_rect_stroke(3.0f, 3.0f, 9.0f, 9.0f, 1.2f);
      p.icon_rect_stroke(11.0f, 3.0f, 17.0f, 9.0f, 1.2f);
      p.icon_rect_stroke(3.0f, 11.0f, 9.0f, 17.0f, 1.2f);
      p.icon_rect_stroke(11.0f, 11.0f, 17.0f, 17.0f, 1.2f);
      break;
    case 31:  // left side panel
      panel_frame(p);
      // Full dividers in the panel icons run from 3.2 to 16.8 down or 2.4 to 17.6 across. They
      // have to agree with what panel_frame draws, so a change to that frame means changing each
      // of them.
      p.icon_segment(7.4f, 3.2f, 7.4f, 16.8f);
      p.icon_segment(4.4f, 6.6f, 5.2f, 6.6f);
      p.icon_segment(4.4f, 9.2f, 5.2f, 9.2f);
      break;
    case 32:  // right side panel
      panel_frame(p);
      // The left panel mirrored about x = 10: 20 - 7.4 = 12.6, and the two short marks likewise.
      p.icon_segment(12.6f, 3.2f, 12.6f, 16.8f);
      p.icon_segment(14.8f, 6.6f, 15.6f, 6.6f);
      p.icon_segment(14.8f, 9.2f, 15.6f, 9.2f);
      break;
    case 33:  // top panel
      panel_frame(p);
      p.icon_segment(2.4f, 7.6f, 17.6f, 7.6f);
      break;
    case 34:  // bottom panel
      panel_frame(p);
      p.icon_segment(2.4f, 12.4f, 17.6f, 12.4f);
      break;
    case 35:  // resize columns
      panel_frame(p);
      p.icon_segment(10.0f, 3.2f, 10.0f, 16.8f);
      // Tips point away from the divider, each 5.2 from it.
      chevron(p, 7.0f, 7.8f, 4.8f, 10.0f, 7.0f, 12.2f);
      chevron(p, 13.0f, 7.8f, 15.2f, 10.0f, 13.0f, 12.2f);
      break;
    case 36:  // resize rows
      panel_frame(p);
      p.icon_segment(2.4f, 10.0f, 17.6f, 10.0f);
      chevron(p, 7.8f, 7.4f, 10.0f, 5.4f, 12.2f, 7.4f);
      chevron(p, 7.8f, 12.6f, 10.0f, 14.6f, 12.2f, 12.6f);
      break;
    case 37:  // three columns
      panel_frame(p);
      // The dividers cut the width into thirds: 15.2 / 3 is about 5.1, and 2.4 + 5.1 = 7.5. The
      // three rows split the height of 13.6 in the same way.
      p.icon_segment(7.5f, 3.2f, 7.5f, 16.8f);
      p.icon_segment(12.5f, 3.2f, 12.5f, 16.8f);
      break;
    case 38:  // three rows
      panel_frame(p);
      p.icon_segment(2.4f, 7.7f, 17.6f, 7.7f);
      p.icon_segment(2.4f, 12.3f, 17.6f, 12.3f);
      break;
    case 39:  // bulleted list
      for (float y : {5.4f, 10.0f, 14.6f}) {
        p.icon_dot(4.2f, y, 0.95f);
        p.icon_segment(7.4f, y, 16.6f, y);
      }
      break;
    case 40:  // outline list
      p.icon_segment(3.4f, 4.4f, 13.0f, 4.4f);
      // The trunk and the lower branch are one line; the upper branch is added separately where it
      // leaves the trunk at y = 10.2.
      p.icon_polyline({{5.6f, 6.8f}, {5.6f, 14.6f}, {8.2f, 14.6f}}, L);
      p.icon_segment(5.6f, 10.2f, 8.2f, 10.2f);
      p.icon_segment(10.8f, 10.2f, 16.6f, 10.2f);
      p.icon_segment(10.8f, 14.6f, 16.6f, 14.6f);
      break;
    case 41:  // board
      p.icon_rect_stroke(3.0f, 3.0f, 17.0f, 17.0f, 2.0f);
      // The three bars hang from the same height, 6.6, and differ in length, like columns filled
      // to different depths. They pass a fifth argument that the plain lines leave out.
      p.icon_segment(7.0f, 6.6f, 7.0f, 13.4f, 1.95f);
      p.icon_segment(10.0f, 6.6f, 10.0f, 10.2f, 1.95f);
      p.icon_segment(13.0f, 6.6f, 13.0f, 11.8f, 1.95f);
      break;
    case 42:  // table
      p.icon_rect_stroke(2.8f, 3.6f, 17.2f, 16.4f, 1.6f);
      p.icon_segment(2.8f, 7.8f, 17.2f, 7.8f);
      p.icon_segment(2.8f, 12.1f, 17.2f, 12.1f);
      // Starts at 7.8, under the header line, so the header row stays undivided. The two rows
      // below are 4.3 high each.
      p.icon_segment(8.4f, 7.8f, 8.4f, 16.4f);
      break;
    case 43:  // layers
      p.icon_polygon_stroke({{10.0f, 2.6f}, {17.0f, 6.6f}, {10.0f, 10.6f}, {3.0f, 6.6f}}, kOutlineRadius);
      // The lower sheets show just their front edges, each 3.4 below the one above; their back
      // corners would lie behind the top sheet.
      p.icon_polyline({{3.0f, 10.0f}, {10.0f, 14.0f}, {17.0f, 10.0f}}, L);
      p.icon_polyline({{3.0f, 13.4f}, {10.0f, 17.4f}, {17.0f, 13.4f}}, L);
      break;
    case 44:  // zoom in
    case 45:  // zoom out
      p.icon_circle(8.6f, 8.6f, 5.2f);
      p.icon_segment(12.4f, 12.4f, 17.0f, 17.0f);
      // The upright turns the minus into a plus, so it is drawn for 44 alone; the horizontal
      // stroke serves both icons.
      if (code == 44) p.icon_segment(8.6f, 6.2f, 8.6f, 11.0f);
      p.icon_segment(6.2f, 8.6f, 11.0f, 8.6f);
      break;
    case 46:  // crosshair
      p.icon_circle(10.0f, 10.0f, 6.5f);
      // Each tick starts outside the ring, crosses it and stops 4 short of the centre, which
      // leaves the middle open.
      p.icon_segment(10.0f, 1.8f, 10.0f, 6.0f);
      p.icon_segment(10.0f, 14.0f, 10.0f, 18.2f);
      p.icon_segment(1.8f, 10.0f, 6.0f, 10.0f);
      p.icon_segment(14.0f, 10.0f, 18.2f, 10.0f);
      break;
    case 47:  // pin
    case 48:  // unpin
      p.icon_polygon_stroke({{7.2f, 3.0f}, {12.8f, 3.0f}, {11.6f, 4.6f}, {13.6f, 10.8f}, {6.4f, 10.8f}, {8.4f, 4.6f}},
                            kOutlineRadius);
      p.icon_segment(10.0f, 10.8f, 10.0f, 16.8f);
      // Drawn last, over the finished pin.
      if (code == 48) off_slash(p);
      break;
    case 49:  // browser window
      p.icon_rect_stroke(2.6f, 3.6f, 17.4f, 16.4f, 2.0f);
      p.icon_segment(2.6f, 7.4f, 17.4f, 7.4f);
      // 5.5 is halfway between the top edge at 3.6 and the title line at 7.4.
      for (float x : {5.0f, 7.2f, 9.4f}) p.icon_dot(x, 5.5f, 0.75f);
      break;
    default: return false;
  }
  return true;
}

}  // namespace wenlo_kit
