/*
 * Checks the setters and ruler arithmetic directly, then runs the widget in a headless harness for
 * pointer, painting and keyboard. The Rig calls waveform_preview_ui and keyboard_seek in the order
 * an application needs, and keeps both results for the test to read after a frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "wenlo_kit_testing/harness.hpp"
#include "wenlo_studio_kit/waveform_preview.hpp"

namespace {

using namespace wenlo_kit;
using namespace wenlo_studio_kit;
namespace wp = wenlo_studio_kit::waveform_preview;

TEST(WaveformPreview, BuildersClamp) {
  WaveformPreview c;
  EXPECT_FLOAT_EQ(c.height(10.0f).height_points, 28.0f);
  EXPECT_FLOAT_EQ(c.height(500.0f).height_points, 220.0f);
  // NaN leaves the 220 set just before; the playhead below likewise stays at 1.
  EXPECT_FLOAT_EQ(c.height(std::nanf("")).height_points, 220.0f);
  EXPECT_FLOAT_EQ(*c.playhead(1.5f).playhead_fraction, 1.0f);
  EXPECT_FLOAT_EQ(*c.playhead(std::nanf("")).playhead_fraction, 1.0f);
  c.loop_range(0.8f, -0.2f);
  EXPECT_EQ(c.loop, (std::pair{0.0f, 0.8f}));
}

TEST(WaveformRuler, StepsAndLabels) {
  EXPECT_EQ(wp::ruler_step_ms(10000.0, 750.0f), 1000u);   // 10 ticks of 75 points
  EXPECT_EQ(wp::ruler_step_ms(1000.0, 750.0f), 100u);
  EXPECT_EQ(wp::ruler_step_ms(10.0, 750.0f), 50u);
  EXPECT_EQ(wp::ruler_step_ms(180000.0, 10.0f), 300000u); // narrow: one tick
  // More than 5 hours per 75 points: whole hours.
  EXPECT_EQ(wp::ruler_step_ms(30.0 * 3600000.0, 150.0f), 15u * 3600000u);
  struct Case {
    std::uint64_t t, step;
    char sep;
    const char* text;
  };
  // Hundredths depend on the step, not the time: 1500 shows them at a step of 500. 59999 reads
  // 0:59 because seconds are cut.
  const Case cases[] = {
      {125000, 1000, '.', "2:05"},     {3725000, 1000, '.', "1:02:05"}, {1500, 500, '.', "0:01.50"},
      {1500, 500, ',', "0:01,50"},     {0, 50, '.', "0:00.00"},         {59999, 60000, '.', "0:59"},
  };
  for (const auto& c : cases) EXPECT_EQ(wp::ruler_label(c.t, c.step, c.sep), c.text);
}

struct Rig {
  wenlo_kit_testing::Harness h{wenlo_kit_testing::HarnessOptions{{400.0f, 120.0f}, 1, 1.0 / 60.0, true}};
  WaveformPreview config;
  WaveformOutput out;
  std::optional<std::uint64_t> seek;
  // Not updated from seek, so a test case starts from this position whatever the previous one
  // returned.
  std::uint64_t position = 5000;

  Rig() {
    config.id = WidgetId::from_string("wave");
    config.levels.assign(100, 0.5f);
  }
  const wenlo_kit_testing::FrameRecord& frame() {
    return h.frame([&](Ui& ui) {
      out = waveform_preview_ui(config, ui);
      seek = wp::keyboard_seek(out, ui, position, 10000);
    });
  }
};

TEST(WaveformPreview, PointerFractionWhilePressed) {
  Rig rig;
  rig.frame();
  const Rect r = rig.out.response.rect;
  EXPECT_FALSE(rig.out.pointer_fraction);
  // Plot range: 4 points in from each side.
  rig.h.move_to({r.left() + 4.0f + 0.25f * (r.width() - 8.0f), r.center().y});
  rig.frame();
  EXPECT_FALSE(rig.out.pointer_fraction);  // hovering is not pressing
  // The same point as the hover before, so the button alone makes the difference.
  rig.h.press({r.left() + 4.0f + 0.25f * (r.width() - 8.0f), r.center().y});
  rig.frame();
  ASSERT_TRUE(rig.out.pointer_fraction);
  EXPECT_NEAR(*rig.out.pointer_fraction, 0.25f, 1e-4);
  rig.h.move_to({r.left() - 50.0f, r.center().y});
  rig.frame();
  // The drag goes on outside the widget, and the fraction stops at the edge.
  EXPECT_FLOAT_EQ(*rig.out.pointer_fraction, 0.0f);
  const auto* access = rig.h.last().access_labelled("Waveform preview");
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(access->info.role, WidgetRole::Other);
}

TEST(WaveformPreview, BarsFollowTheWidthAndLightUpToThePlayhead) {
  Rig rig;
  rig.config.playhead(0.5f);
  rig.frame();
  const Rect r = rig.out.response.rect;
  const auto count = static_cast<std::size_t>(std::floor((r.width() - 8.0f) / 2.5f));
  // Three lines a lit bar (underlay, body, core), two for the others; plus centre and playhead.
  std::size_t bar_lines = 0;
  // Vertical lines under 2.3 wide are the bar strokes (2.2 and 1.4) and the playhead's 1.5 line;
  // its 4.0 underlay is left out. For 156 bars, 78 are lit, which makes 390 bar lines and one more
  // for the playhead.
  for (auto* l : rig.h.last().shapes<LineShape>()) bar_lines += l->a.x == l->b.x && l->stroke.width < 2.3f;
  EXPECT_GE(bar_lines, 2 * count + count / 2);
  EXPECT_LE(bar_lines, 2 * count + count / 2 + 2);
}

TEST(WaveformPreview, ArrowKeysSeekOnceFocused) {
  Rig rig;
  rig.frame();
  rig.h.tap(Key::ArrowRight);
  rig.frame();
  EXPECT_FALSE(rig.seek);  // not focused yet
  // The click gives the widget focus in the next frame, and the cases below rely on it staying
  // there.
  rig.h.click(rig.out.response.rect.center());
  rig.frame();
  struct Case {
    Key key;
    Modifiers mods;
    std::optional<std::uint64_t> want;
  };
  // Seeks from 5000 of 10000 ms. The last three combinations are not seek keys, so no position
  // comes back.
  const Case cases[] = {
      {Key::ArrowRight, {}, 5010},
      {Key::ArrowRight, Modifiers::shift_only(), 6000},
      {Key::ArrowRight, Modifiers::alt_only(), 5001},
      {Key::ArrowLeft, {}, 4990},
      {Key::End, {}, 10000},
      {Key::Home, {}, 0},
      {Key::ArrowRight, Modifiers::ctrl_command(), std::nullopt},
      {Key::ArrowRight, {true, false, true, false, false}, std::nullopt},  // Alt+Shift
      {Key::End, Modifiers::shift_only(), std::nullopt},
  };
  for (const auto& c : cases) {
    rig.h.tap(c.key, c.mods);
    rig.frame();
    EXPECT_EQ(rig.seek, c.want) << static_cast<int>(c.key);
  }
  rig.position = 9995;
  // 9995 becomes 10000 with the first press, and the second cannot pass it.
  rig.h.tap(Key::ArrowRight).tap(Key::ArrowRight);  // presses apply in turn, capped at the end
  rig.frame();
  EXPECT_EQ(rig.seek, 10000u);
}

}  // namespace
