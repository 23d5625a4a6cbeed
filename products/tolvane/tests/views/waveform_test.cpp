/*
 * Checks the waveform panel at two depths: the level list that panel_levels computes from a
 * project, and the panel as drawn and operated through a Rig. The interaction tests share one
 * cycle: change the project or feed input to the harness, call frame, then read the shapes,
 * accessible labels, view state or UI actions. Input and project changes are looked at after a
 * frame, so the calls cannot be reordered.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tolvane_views/workspace/waveform.hpp"
#include "tolvane_views/views_state.hpp"
#include "views_fixture.hpp"

namespace {

using namespace views_test;
using namespace tolvane_views;
using wenlo_kit::Vec2;
namespace a = tolvane_app_core::ui_action;

TEST(WaveformLevels, HitsRaiseBinsWithoutAudio) {
  tolvane_engine::ProjectState project;
  project.input_kind = tolvane_engine::InputKind::Midi;
  project.score = two_bar_score();
  const auto levels = waveform::panel_levels(project);
  ASSERT_EQ(levels.size(), 280u);
  // Bins with no hit rest at a floor of 0.04, so silence still draws a thin line.
  EXPECT_FLOAT_EQ(*std::min_element(levels.begin(), levels.end()), 0.04f);
  // k0 (127) and h0 (40) share bin 0: the louder wins, capped at 0.92; s0 (90) at 500 ms.
  EXPECT_FLOAT_EQ(levels[0], 0.85f);
  // 280 bins over 4000 ms make 500 ms land in bin 35 (500 / 4000 * 280). Velocity 90 gives about
  // 0.60, inside the clamp.
  EXPECT_FLOAT_EQ(levels[35], std::clamp(90.0f / 127.0f * 0.85f, 0.12f, 0.92f));
  project.score->events = {hit("quiet", 2000, DrumKitPiece::Snare, 1)};
  // Velocity 1 would scale to about 0.007; a hit is raised to 0.12 so that it stands out from the
  // 0.04 of an empty bin.
  EXPECT_FLOAT_EQ(waveform::panel_levels(project)[140], 0.12f);

  // Waveform data takes precedence over the score, which is still set here. The first level is the
  // larger magnitude of -0.7 and 0.2; in the second a NaN is passed over and 0.1 remains.
  project.waveform = {{0, -0.7f, 0.2f, 0.1f}, {10, -0.1f, std::nanf(""), 0.1f}};
  EXPECT_EQ(waveform::panel_levels(project), (std::vector<float>{0.7f, 0.1f}));
}

// A 4 s score across 1000 plotted points (4 ms a point).
struct WaveRig : Rig {
  // 1008 points leave a 4-point margin on either side of the 1000 plotted ones, so at(1000) lies
  // 254 points from the left edge.
  WaveRig() : Rig(waveform::waveform_panel, {1008.0f, 86.0f}) { frame(); }
  Vec2 at(double ms) const { return {region.left() + 4.0f + static_cast<float>(ms / 4.0), region.top() + 30.0f}; }
};

TEST(WaveformPanel, BarNumbersStartAtBarOne) {
  // Bar 1 at 1500 ms of the 4 s score: numbers 1 and 2 at 1500 and 3500; the pickup bar would
  // start before the song and has no line.
  WaveRig rig;
  rig.project.score->bar_one_ms = 1500;
  rig.project.score->duration_ms = 4000;
  rig.frame();
  std::vector<std::pair<std::string, float>> numbers;
  for (auto* t : rig.harness.last().shapes<wenlo_kit::TextShape>()) {
    const std::string& text = t->layout->text;
    // The empty check matters because all_of is true for an empty range; only all-digit texts
    // count as bar numbers.
    if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      numbers.emplace_back(text, t->pos.x);
    }
  }
  // The overlays span the whole panel.
  const auto x = [&](double ms) { return rig.region.left() + static_cast<float>(ms / 4000.0) * rig.region.width(); };
  ASSERT_EQ(numbers.size(), 2u);
  EXPECT_EQ(numbers[0].first, "1");
  // Each number stands 3 points right of its bar line. x has no margin, unlike at: 1500 ms is 378
  // points in here, 379 there.
  EXPECT_NEAR(numbers[0].second, x(1500) + 3.0f, 0.5f);
  EXPECT_EQ(numbers[1].first, "2");
  EXPECT_NEAR(numbers[1].second, x(3500) + 3.0f, 0.5f);
}

TEST(WaveformPanel, LabelSeekAndShiftDragLoop) {
  WaveRig rig;
  ASSERT_NE(rig.harness.last().access_labelled("Click to seek · Shift+Drag to set A/B loop"), nullptr);
  rig.harness.click(rig.at(1000));
  rig.frame();
  EXPECT_EQ(rig.of<a::Seek>(), (std::vector<a::Seek>{{1000}}));

  // The drag runs leftwards from 1500 ms. 80 ms (to 1420) is still too short for a loop; 81 ms (to
  // 1419) sets one, with its ends put in ascending order.
  for (auto [to, loops] : {std::pair{1080.0, false}, std::pair{1081.0, true}}) {
    rig.harness.advance(1.0);
    rig.harness.hold_modifiers(wenlo_kit::Modifiers::shift_only());
    rig.harness.move_to(rig.at(1500)).press(rig.at(1500));
    rig.frame();
    rig.harness.move_to(rig.at(1500 - (to - 1000)));
    rig.frame();
    EXPECT_TRUE(rig.of<a::Seek>().empty());
    if (loops) {
      EXPECT_EQ(rig.of<a::SetLoop>(), (std::vector<a::SetLoop>{{1419, 1500}}));
    } else {
      EXPECT_TRUE(rig.of<a::SetLoop>().empty());
    }
    rig.harness.release(rig.at(1500 - (to - 1000)));
    rig.frame();
    rig.harness.hold_modifiers({});
    rig.frame();
    // Releasing must drop the anchor in both cases, or the next drag would start from a stale
    // point.
    EXPECT_FALSE(views_state(rig.state).waveform_loop_anchor);
  }
}

TEST(WaveformPanel, FocusedItTakesTheArrowKeys) {
  WaveRig rig;
  rig.state.selection = {"k1"};
  rig.project.playback_position_ms = 2000;
  rig.harness.click(rig.at(2000));
  rig.frame();
  EXPECT_TRUE(views_state(rig.state).waveform_owns_keys);
  rig.harness.tap(wenlo_kit::Key::ArrowRight);
  rig.frame();
  // The exact list shows that the arrow key moves only the playhead, although a hit is selected
  // too.
  EXPECT_EQ(rig.names(), (std::vector<std::string>{"Seek"}));
  EXPECT_EQ(rig.of<a::Seek>()[0].position_ms, 2010u);
  rig.harness.tap(wenlo_kit::Key::End);
  rig.frame();
  EXPECT_EQ(rig.of<a::Seek>()[0].position_ms, 4000u);
}

TEST(WaveformPanel, PlaceholderBeforeAnyDocument) {
  WaveRig rig;
  rig.project = tolvane_engine::ProjectState{};
  rig.frame();
  // Without a document the hint is plain drawn text, not the label of a control.
  EXPECT_EQ(rig.harness.last().access_labelled("Click to seek · Shift+Drag to set A/B loop"), nullptr);
  bool hint = false;
  for (auto* t : rig.harness.last().shapes<wenlo_kit::TextShape>()) hint |= t->layout->text == "Click to seek · Shift+Drag to set A/B loop";
  EXPECT_TRUE(hint);
  const std::string stage = "Decoding";
  rig.model.job_label = stage;
  rig.frame();
  bool staged = false;
  for (auto* t : rig.harness.last().shapes<wenlo_kit::TextShape>()) staged |= t->layout->text == stage;
  EXPECT_TRUE(staged);
}

}  // namespace
