// Media and sound (100..130).
#include "icon_frames.hpp"

namespace wenlo_kit {

using namespace icon_frames;

namespace {

void loop_arrows(IconPainter& p, float top, float bottom) {
  const float h = 2.4f;
  p.icon_polyline({{14.2f, top - h}, {16.6f, top}, {14.2f, top + h}}, kLineRadius);
  // Each rail turns 3.6 towards the other at its tail. With 5.6 and 14.4 the left tail ends at y
  // 9.2 and the right one at 10.8, and each stays clear of the arrowhead on its side.
  p.icon_polyline({{3.4f, top + 3.6f}, {3.4f, top}, {16.6f, top}}, 1.6f);
  p.icon_polyline({{5.8f, bottom + h}, {3.4f, bottom}, {5.8f, bottom - h}}, kLineRadius);
  p.icon_polyline({{16.6f, bottom - 3.6f}, {16.6f, bottom}, {3.4f, bottom}}, 1.6f);
}

// The arc is the lower half circle, because angles from 0 to pi have a positive sine and y points
// down. Its lowest point, 9.0 + 4.8 = 13.8, is where the stem starts, so radius, centre and stem
// have to move together.
void microphone_holder(IconPainter& p) {
  p.icon_circular_arc(10.0f, 9.0f, 4.8f, 0.0f, kPi, 12);
  p.icon_segment(10.0f, 13.8f, 10.0f, 16.4f);
  p.icon_segment(7.0f, 16.6f, 13.0f, 16.6f);
}

}  // namespace

// Returns true once the icon is drawn, and false with nothing drawn for a code outside this range.
bool paint_icons_100(IconPainter& p, IconCode code) {
  // One unsigned comparison covers both ends: 130 gives 30 and passes, 131 gives 31 and fails, and
  // 99 wraps round to a huge value and fails too. A new case past 130 stays unreachable until 31u
  // is raised.
  if (static_cast<unsigned>(code) - 100u >= 31u) return false;
  constexpr float L = kLineRadius;
  switch (code) {
    case 100:  // faders
      // Each rail is drawn in two pieces that stop 0.1 short of its knob, here at 5.0 and 9.0
      // around a box from 5.1 to 8.9. The knobs are outlines, so an unbroken rail would show
      // through them.
      p.icon_segment(5.0f, 3.0f, 5.0f, 5.0f);
      p.icon_segment(5.0f, 9.0f, 5.0f, 17.0f);
      p.icon_rect_stroke_centered(3.1f, 5.1f, 6.9f, 8.9f, 0.9f);
      p.icon_segment(10.0f, 3.0f, 10.0f, 11.0f);
      p.icon_segment(10.0f, 15.0f, 10.0f, 17.0f);
      p.icon_rect_stroke_centered(8.1f, 11.1f, 11.9f, 14.9f, 0.9f);
      p.icon_segment(15.0f, 3.0f, 15.0f, 4.2f);
      p.icon_segment(15.0f, 8.2f, 15.0f, 17.0f);
      p.icon_rect_stroke_centered(13.1f, 4.3f, 16.9f, 8.1f, 0.9f);
      break;
    case 101:  // sliders (horizontal)
      p.icon_segment(3.0f, 5.0f, 9.1f, 5.0f);
      p.icon_segment(12.9f, 5.0f, 17.0f, 5.0f);
      p.icon_rect_stroke_centered(9.1f, 3.1f, 12.9f, 6.9f, 0.9f);
      p.icon_segment(3.0f, 10.0f, 4.1f, 10.0f);
      p.icon_segment(7.9f, 10.0f, 17.0f, 10.0f);
      p.icon_rect_stroke_centered(4.1f, 8.1f, 7.9f, 11.9f, 0.9f);
      p.icon_segment(3.0f, 15.0f, 12.1f, 15.0f);
      p.icon_segment(15.9f, 15.0f, 17.0f, 15.0f);
      p.icon_rect_stroke_centered(12.1f, 13.1f, 15.9f, 16.9f, 0.9f);
      break;
    case 102: {  // waveform
      const float lengths[] = {4.4f, 10.4f, 15.2f, 8.4f, 4.4f};
      for (int i = 0; i < 5; ++i) {
        // Lengths are full heights, halved to spread evenly about y 10: 15.2 gives h = 7.6 and a
        // line from 2.4 to 17.6. The five columns stand at x 4, 7, 10, 13 and 16.
        const float x = 4.0f + 3.0f * static_cast<float>(i), h = lengths[i] / 2.0f;
        p.icon_segment(x, 10.0f - h, x, 10.0f + h);
      }
      break;
    }
    case 103: {  // level bars
      const float tops[] = {13.4f, 11.0f, 8.4f, 6.0f, 3.6f};
      for (int i = 0; i < 5; ++i) {
        const float x = 4.0f + 3.0f * static_cast<float>(i);
        // All bars share the baseline 16.4, and a smaller top means a taller bar.
        p.icon_segment(x, 16.4f, x, tops[i], 1.75f);
      }
      break;
    }
    case 104: p.icon_triangle_fill({6.0f, 3.9f}, {16.2f, 10.0f}, {6.0f, 16.1f}, 1.15f); break;  // play
    case 105:  // pause
      p.icon_rect_fill(5.5f, 4.5f, 8.5f, 15.5f, 1.2f);
      p.icon_rect_fill(11.5f, 4.5f, 14.5f, 15.5f, 1.2f);
      break;
    case 106: p.icon_rect_fill(5.0f, 5.0f, 15.0f, 15.0f, 2.2f); break;  // stop
    case 107:  // record
      p.icon_dot(10.0f, 10.0f, 4.6f);
      p.icon_circle(10.0f, 10.0f, 7.2f);
      break;
    case 108:  // jump to start
      p.icon_segment(4.6f, 4.6f, 4.6f, 15.4f, 1.6f);
      p.icon_polygon_stroke({{15.4f, 4.8f}, {7.6f, 10.0f}, {15.4f, 15.2f}}, 0.85f);
      break;
    case 109:  // jump to end
      p.icon_polygon_stroke({{4.6f, 4.8f}, {12.4f, 10.0f}, {4.6f, 15.2f}}, 0.85f);
      p.icon_segment(15.4f, 4.6f, 15.4f, 15.4f, 1.6f);
      break;
    case 110:  // rewind
      // The first triangle ends at x 10.2 and the tip of the second reaches 9.8, so the two
      // overlap by 0.4. Case 111 is the same pair mirrored with x becoming 20 - x; edit both
      // together.
      p.icon_polygon_stroke({{10.2f, 5.2f}, {3.4f, 10.0f}, {10.2f, 14.8f}}, 0.8f);
      p.icon_polygon_stroke({{16.6f, 5.2f}, {9.8f, 10.0f}, {16.6f, 14.8f}}, 0.8f);
      break;
    case 111:  // fast forward
      p.icon_polygon_stroke({{3.4f, 5.2f}, {10.2f, 10.0f}, {3.4f, 14.8f}}, 0.8f);
      p.icon_polygon_stroke({{9.8f, 5.2f}, {16.6f, 10.0f}, {9.8f, 14.8f}}, 0.8f);
      break;
    case 112: loop_arrows(p, 5.6f, 14.4f); break;  // loop
    case 113:  // repeat once
      // The rails sit 0.6 further out than in case 112, which makes room for the digit between y
      // 8.0 and 12.2.
      loop_arrows(p, 5.0f, 15.0f);
      p.icon_polyline({{9.0f, 9.0f}, {10.4f, 8.0f}, {10.4f, 12.2f}}, L);
      break;
    case 114:  // shuffle
      p.icon_polyline({{3.0f, 6.0f}, {6.6f, 6.0f}, {12.4f, 14.0f}, {16.4f, 14.0f}}, 1.2f);
      p.icon_polyline({{3.0f, 14.0f}, {6.6f, 14.0f}, {12.4f, 6.0f}, {16.4f, 6.0f}}, 1.2f);
      // The middle point of each chevron repeats the end point of its line, so the tip moves only
      // if both are changed.
      chevron(p, 14.4f, 4.0f, 16.4f, 6.0f, 14.4f, 8.0f);
      chevron(p, 14.4f, 12.0f, 16.4f, 14.0f, 14.4f, 16.0f);
      break;
    case 115:  // music notes
      p.icon_polyline({{8.0f, 14.0f}, {8.0f, 4.2f}, {16.0f, 3.0f}, {16.0f, 13.0f}}, L);
      // Second beam, 3.0 below the first at both stems and therefore parallel to it.
      p.icon_segment(8.0f, 7.2f, 16.0f, 6.0f);
      // The heads touch their stems from the left: 5.6 + 2.3 = 7.9 against the stem at 8.0, and
      // 13.6 + 2.3 = 15.9 against 16.0.
      p.icon_dot(5.6f, 14.5f, 2.3f);
      p.icon_dot(13.6f, 13.5f, 2.3f);
      break;
    case 116:  // volume
      speaker(p);
      p.icon_circular_arc(11.5f, 10.0f, 3.0f, -0.8f, 0.8f, 8);
      p.icon_circular_arc(11.5f, 10.0f, 5.3f, -0.8f, 0.8f, 10);
      break;
    case 117:  // low volume
      speaker(p, 0.7f);
      // The arc's centre is 0.7 to the right of the one in case 116, the same amount that is
      // passed to speaker; change the two together.
      p.icon_circular_arc(12.2f, 10.0f, 3.2f, -0.85f, 0.85f, 8);
      break;
    case 118:  // mute
      speaker(p);
      p.icon_segment(13.4f, 8.2f, 16.8f, 11.8f);
      p.icon_segment(16.8f, 8.2f, 13.4f, 11.8f);
      break;
    case 119:  // microphone
      // The corner radius 2.6 is half the width of 5.2, which turns the box into a capsule.
      p.icon_rect_stroke_centered(7.4f, 2.8f, 12.6f, 10.8f, 2.6f);
      microphone_holder(p);
      break;
    case 120:  // microphone off
      // The capsule of case 119 again, built from two half circles and two sides: 5.4 - 2.6 = 2.8
      // is its top and 8.2 + 2.6 = 10.8 its bottom. A change to one capsule needs the same change
      // in the other.
      p.icon_circular_arc(10.0f, 5.4f, 2.6f, kPi, 2.0f * kPi, 8);
      p.icon_segment(12.6f, 5.4f, 12.6f, 8.2f);
      p.icon_circular_arc(10.0f, 8.2f, 2.6f, 0.0f, kPi, 8);
      p.icon_segment(7.4f, 8.2f, 7.4f, 5.4f);
      microphone_holder(p);
      off_slash(p);
      break;
    case 121:  // headphones
      p.icon_circular_arc(10.0f, 10.6f, 6.6f, kPi, 2.0f * kPi, 14);
      // The band ends at 10.0 ± 6.6, that is x 3.4 and 16.6, and these short lines carry it down
      // past the top of the ear cups at 11.6.
      p.icon_segment(3.4f, 10.6f, 3.4f, 12.4f);
      p.icon_segment(16.6f, 10.6f, 16.6f, 12.4f);
      p.icon_rect_stroke_centered(3.0f, 11.6f, 6.8f, 16.8f, 1.4f);
      p.icon_rect_stroke_centered(13.2f, 11.6f, 17.0f, 16.8f, 1.4f);
      break;
    case 122:  // loudspeaker
      p.icon_rect_stroke(4.6f, 2.6f, 15.4f, 17.4f, 2.0f);
      p.icon_dot(10.0f, 6.2f, 1.1f);
      p.icon_circle(10.0f, 12.2f, 3.0f);
      p.icon_dot(10.0f, 12.2f, 0.8f);
      break;
    case 123:  // piano keys
      p.icon_rect_stroke(2.8f, 3.6f, 17.2f, 16.4f, 1.6f);
      // The dividers start at 10.4, just inside the filled keys that end at 10.6, so no gap shows
      // between them.
      for (float x : {6.4f, 10.0f, 13.6f}) p.icon_segment(x, 10.4f, x, 16.4f);
      for (float x : {6.4f, 10.0f, 13.6f}) p.icon_rect_fill(x - 1.0f, 3.6f, x + 1.0f, 10.6f, 0.6f);
      break;
    case 124:  // metronome
      p.icon_polygon_stroke({{3.6f, 16.6f}, {6.8f, 3.2f}, {13.2f, 3.2f}, {16.4f, 16.6f}}, kOutlineRadius);
      p.icon_segment(5.8f, 13.4f, 14.2f, 13.4f);
      p.icon_segment(10.0f, 13.4f, 14.8f, 5.2f);
      // The weight lies on the arm: at y 7.9 the arm has reached x of about 13.2.
      p.icon_dot(13.2f, 7.9f, 1.35f);
      break;
    case 125:  // add loop
      p.icon_polyline({{12.8f, 9.0f}, {12.8f, 3.6f}, {3.6f, 3.6f}, {3.6f, 14.4f}, {9.4f, 14.4f}}, 1.8f);
      chevron(p, 7.4f, 12.4f, 9.4f, 14.4f, 7.4f, 16.4f);
      plus(p, 15.0f, 15.0f, 2.4f);
      break;
    case 126:  // tuning fork
      p.icon_segment(7.2f, 2.8f, 7.2f, 9.0f);
      p.icon_segment(12.8f, 2.8f, 12.8f, 9.0f);
      p.icon_circular_arc(10.0f, 9.0f, 2.8f, 0.0f, kPi, 10);
      p.icon_segment(10.0f, 11.8f, 10.0f, 15.6f);
      p.icon_dot(10.0f, 16.6f, 1.1f);
      break;
    case 127:  // MIDI socket
      round_frame(p);
      // Angles from 180 to 360 degrees have a sine of zero or less, so the five pins fan over the
      // upper half; 270 lands at (10.0, 6.2). The slot below them uses the free lower half.
      for (int d : {180, 225, 270, 315, 360}) {
        const float a = deg(static_cast<float>(d));
        p.icon_dot(10.0f + 4.4f * std::cos(a), 10.6f + 4.4f * std::sin(a), 0.95f);
      }
      p.icon_rect_stroke_centered(8.8f, 13.6f, 11.2f, 15.4f, 0.4f);
      break;
    case 128:  // jack plug
      // Every part is centred on the diagonal x + y = 20: the cable and tip run along it, the
      // body's short sides have their midpoints on it, and the ring crosses it at (13.2, 6.8).
      p.icon_segment(3.0f, 17.0f, 6.6f, 13.4f);
      p.icon_polygon_stroke({{5.4f, 11.8f}, {8.2f, 14.6f}, {11.6f, 11.2f}, {8.8f, 8.4f}}, kOutlineRadius);
      p.icon_segment(10.2f, 9.8f, 16.0f, 4.0f, 1.8f);
      p.icon_segment(12.2f, 5.8f, 14.2f, 7.8f);
      break;
    case 129:  // video camera
      p.icon_rect_stroke(2.6f, 5.6f, 13.0f, 14.4f, 2.0f);
      p.icon_polygon_stroke({{13.0f, 8.6f}, {17.4f, 6.0f}, {17.4f, 14.0f}, {13.0f, 11.4f}}, 0.6f);
      break;
    case 130:  // camera
      p.icon_polygon_stroke({{2.6f, 6.4f}, {6.6f, 6.4f}, {8.0f, 4.2f}, {12.0f, 4.2f}, {13.4f, 6.4f}, {17.4f, 6.4f},
                             {17.4f, 16.0f}, {2.6f, 16.0f}},
                            1.2f);
      p.icon_circle(10.0f, 11.0f, 3.0f);
      break;
    default: return false;
  }
  return true;
}

}  // namespace wenlo_kit
