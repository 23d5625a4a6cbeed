/*
 * Samples the dialog animations at chosen clock times and checks the painted icon tile and pill.
 * The entrance timeline is kept in the context under a widget id, so it moves on as frames are run
 * and starts over once a frame leaves it out. The repaint flag matters as much as the values: a
 * running effect must ask for another frame, and a settled or reduced one must not. The tile and
 * pill tests read sizes, colours and path points instead.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "wenlo_kit/dialogs/motion/effects.hpp"
#include "wenlo_kit/dialogs/motion/marks.hpp"
#include "wenlo_kit/memory/motion.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;

namespace {

void reduce_motion(Context& ctx) {
  Theme t = Theme::dark_default();
  // The whole theme is replaced by the dark default with this flag set, so other theme settings do
  // not survive the call.
  t.reduced_motion = true;
  apply_theme(t, ctx);
}

}  // namespace

TEST(DialogMotion, EntranceRunsThenSettlesAndStopsRepainting) {
  Harness h;
  const WidgetId sheet = WidgetId::from_string("sheet");
  timeline::Entrance e;
  // The first call for an id starts its timeline, so this frame shows time zero: fully transparent
  // and 12 px away from its place.
  const auto& first = h.frame([&](Ui& ui) { e = timeline::entrance(ui.ctx(), sheet, false); });
  EXPECT_EQ(e.scrim_opacity, 0.0f);
  EXPECT_EQ(e.surface_opacity, 0.0f);
  EXPECT_EQ(e.settle_progress, 0.0f);
  EXPECT_EQ(e.slide_offset, 12.0f);
  EXPECT_TRUE(first.repaint());
  // Running a frame adds 1/60 s by itself, so that much is taken off to land on 0.23.
  h.advance(0.23 - 1.0 / 60.0);
  h.frame([&](Ui& ui) { e = timeline::entrance(ui.ctx(), sheet, false); });
  EXPECT_NEAR(e.elapsed, 0.23f, 1e-4);
  EXPECT_EQ(e.scrim_opacity, 1.0f);
  EXPECT_EQ(e.settle_progress, 1.0f);
  EXPECT_EQ(e.slide_offset, 0.0f);
  // Together with the frame's own step this passes 0.36 s, by which time the entrance no longer
  // asks for repaints.
  h.advance(0.12);
  EXPECT_FALSE(h.frame([&](Ui& ui) { e = timeline::entrance(ui.ctx(), sheet, false); }).repaint());
  EXPECT_GT(e.elapsed, 0.348f);
  // A frame without the dialog replays the entrance.
  h.frame([](Ui&) {});
  h.frame([&](Ui& ui) { e = timeline::entrance(ui.ctx(), sheet, false); });
  EXPECT_EQ(e.slide_offset, 12.0f);
  // Instant: settled and nothing asked for.
  EXPECT_FALSE(h.frame([&](Ui& ui) { e = timeline::entrance(ui.ctx(), WidgetId::from_string("i"), true); }).repaint());
  // This id was not used before, so the entrance is settled on its very first frame.
  EXPECT_TRUE(e.settled);
}

TEST(DialogMotion, ShakeAndPulse) {
  Harness h;
  h.advance(3.3);
  // The starting values differ from the expected results, so a closure that did not run could not
  // pass.
  float shake = 1.0f, phase = -1.0f, short_period = -1.0f;
  const auto& f = h.frame([&](Ui& ui) {
    shake = effects::shake(ui.ctx(), WidgetId::from_string("sheet"));
    phase = effects::pulse_phase(ui.ctx(), 2.0f);
    short_period = effects::pulse_phase(ui.ctx(), 0.1f);
  });
  const double now = h.ctx().time();
  EXPECT_EQ(shake, 0.0f);  // nothing started a shake
  EXPECT_NEAR(phase, std::fmod(now, 2.0) / 2.0, 1e-5);
  // A period of 0.1 s is raised to 0.25 s, which keeps a short period from flickering.
  EXPECT_NEAR(short_period, std::fmod(now, 0.25) / 0.25, 1e-5);
  EXPECT_TRUE(f.repaint());

  reduce_motion(h.ctx());
  const auto& still = h.frame([&](Ui& ui) { phase = effects::pulse_phase(ui.ctx(), 2.0f); });
  // Reduced motion holds the phase at its middle, whatever the clock says.
  EXPECT_EQ(phase, 0.5f);
  EXPECT_FALSE(still.repaint());
}

TEST(DialogMarks, TileRadiusAndColours) {
  struct Case {
    float size;
    float radius;
  };
  // The radius grows with the size in whole pixels between limits of 8 and 16: 38 gives 9 and 46
  // gives 11, while 20 stays at 8 and 100 stops at 16. NaN takes the lower limit.
  for (const Case c : {Case{20, 8}, Case{33, 8}, Case{38, 9}, Case{46, 11}, Case{100, 16}, Case{NAN, 8}}) {
    EXPECT_EQ(icon_tile_radius(c.size), c.radius) << c.size;
  }
  Harness h;
  const Theme dark = Theme::dark_default();
  Rect tile;
  const auto& f = h.frame([&](Ui& ui) { tile = icon_tile(ui, dark, IconCode{133}, 42.0f, 3, true, 0.25f); });
  EXPECT_EQ(tile.size(), (Vec2{42, 42}));
  const auto rects = f.shapes<RectShape>();
  ASSERT_FALSE(rects.empty());
  EXPECT_EQ(rects[0]->fill, color::mix(dark.bg_raised, dark.warning, 0.15f));
  EXPECT_EQ(rects[0]->radius, CornerRadius::same(10));
  // The busy arc: 17 points on a circle of 0.44 x size from the phase's angle.
  const PathShape* arc = nullptr;
  for (const auto* p : f.shapes<PathShape>()) {
    // The arc is recognised as the open path with 17 points, which sets it apart from the other
    // paths of the icon.
    if (p->points.size() == 17 && !p->closed) arc = p;
  }
  ASSERT_NE(arc, nullptr);
  const Vec2 c = tile.center();
  // The radius is 0.44 * 42 = 18.48, so the first point lies that far right of the centre and
  // level with it.
  EXPECT_NEAR(arc->points[0].x - c.x, 0.44f * 42.0f, 1e-3);  // phase 0.25: starts at angle 0
  EXPECT_NEAR(arc->points[0].y, c.y, 1e-3);
}

TEST(DialogMarks, PillWidthFollowsItsParts) {
  Harness h;
  const Theme light = Theme::light_default();
  std::vector<float> widths;
  h.frame([&](Ui& ui) {
    for (const auto& [icon, pulsing] : {std::pair{kNoIcon, false}, {IconCode{131}, false}, {kNoIcon, true}}) {
      const float before = ui.cursor().y;
      // The pill gets a row of its own, so the row's used width is the width of the pill.
      ui.with_layout(Layout::left_to_right(Align::Center), [&](Ui& row) {
        pill(row, light, icon, "Ready", 2, pulsing, 0.0f);
        widths.push_back(row.min_rect().width());
      });
      EXPECT_GT(ui.cursor().y, before);
    }
    const float text = ui.painter().layout("Ready", FontId::proportional(11.0f), light.text)->width();
    // A pill is its text plus 16 px but at least 28. The icon adds another 16 and the pulsing mark
    // 13, both compared with the plain pill.
    EXPECT_FLOAT_EQ(widths[0], std::max(text + 16.0f, 28.0f));
    EXPECT_FLOAT_EQ(widths[1], widths[0] + 16.0f);
    EXPECT_FLOAT_EQ(widths[2], widths[0] + 13.0f);
  });
}
