/*
 * Tests the inspector strip at two levels. The text helpers are called directly with values and a
 * project, while the rest goes through InspectorRig, which draws the view into a harness. Those
 * tests change the project or the selection, draw a frame and find widgets by their accessibility
 * records. Then they send pointer input and draw again: that frame yields the recorded actions,
 * which are checked beside the view state, since some clicks change only the state.
 */
#include <gtest/gtest.h>

#include "tolvane_engine/domain/demo_project.hpp"
#include "tolvane_views/workspace/inspector.hpp"
#include "views_fixture.hpp"

namespace {

using namespace views_test;
using namespace tolvane_views::inspector;
using wenlo_kit::Vec2;
namespace a = tolvane_app_core::ui_action;

TEST(Inspector, DynamicMarks) {
  // Both ends of each band are listed, so moving a boundary by one velocity fails: 32 is still pp
  // and 33 already p.
  const std::pair<int, const char*> marks[] = {{1, "pp"},  {32, "pp"}, {33, "p"},  {54, "p"},   {55, "mp"}, {76, "mp"},
                                               {77, "mf"}, {96, "mf"}, {97, "f"},  {114, "f"},  {115, "ff"}, {127, "ff"}};
  for (auto [v, mark] : marks) EXPECT_EQ(dynamic_mark(static_cast<std::uint8_t>(v)), mark) << v;
}

TEST(Inspector, Summaries) {
  tolvane_engine::ProjectState project;
  EXPECT_EQ(summary_text(project, 0), "4/4 · 120 BPM · 8 Bars");
  project = tolvane_engine::build_demo_project();
  EXPECT_EQ(summary_text(project, 0), "106 BPM · 4/4 · 8 Bars · 117 Hits · 1/16");
  // The tempo is rounded, not cut: 99.6 reads 100. The seven bytes compared are plain ASCII; the
  // dot after them takes more than one byte.
  project.score->tempo_bpm = 99.6f;
  project.analysis_options.quantization = "1/8T";
  EXPECT_EQ(summary_text(project, 0).substr(0, 7), "100 BPM");
  EXPECT_NE(summary_text(project, 0).find("· 1/8T"), std::string::npos);
  // Bars as charted from bar 1 to the last hit, the pickup bar counted and the audio's tail not;
  // a hit within half a grid slot before bar 1 is its downbeat, no pickup.
  project.analysis_options.quantization = "1/16";
  project.score = DrumScore::new_empty("t", 120.0f, 2);
  // A bar is 2000 ms here and half a sixteenth 62.5 ms, so a hit 20 ms early opens bar 1. The 4000
  // ms of audio after bar 1 would make two bars if they counted.
  project.score->events = {hit("a", 1480, DrumKitPiece::Kick)};
  project.score->bar_one_ms = 1500;
  project.score->duration_ms = 5500;
  EXPECT_NE(summary_text(project, 0).find("· 1 Bars ·"), std::string::npos) << summary_text(project, 0);
  // The hit at 1000 is a full beat before bar 1 and adds the pickup bar. The one at 3480 is 20 ms
  // short of bar 2 at 3500 and counts there: pickup, 1 and 2 make three.
  project.score->events = {hit("a", 1000, DrumKitPiece::Kick), hit("b", 3480, DrumKitPiece::Kick)};
  EXPECT_NE(summary_text(project, 0).find("· 3 Bars ·"), std::string::npos) << summary_text(project, 0);
}

// Draws the strip once on construction, so that the lookups below have a frame to read. Both see
// the last frame only: after a change to project or state, call frame() first.
struct InspectorRig : Rig {
  explicit InspectorRig(float width = 900.0f) : Rig(inspector_view, {width, 300.0f}) { frame(); }
  const wenlo_kit::AccessRecord* button(std::string_view label) const {
    return harness.last().access_labelled(label);
  }
  bool shows_text(std::string_view text) const {
    for (auto* t : harness.last().shapes<wenlo_kit::TextShape>()) {
      if (t->layout->text == text) return true;
    }
    return false;
  }
};

TEST(Inspector, HitBarPlaceAndButtons) {
  InspectorRig rig;
  rig.state.selection = {"k0"};
  rig.frame();
  EXPECT_TRUE(rig.shows_text("B1·1.0"));
  EXPECT_TRUE(rig.shows_text("Velocity ff"));
  rig.project.score->bar_one_ms = 500;  // k0 is then a pickup beat
  rig.frame();
  EXPECT_TRUE(rig.shows_text("B0·4.0"));
  rig.project.score->bar_one_ms = 0;
  // The set orders these as h0, k0, s0, while the ids expected below run k0, h0, s0: the view must
  // follow the score and not the selection.
  rig.state.selection = {"s0", "k0", "h0"};
  rig.frame();
  EXPECT_TRUE(rig.shows_text("3×"));
  EXPECT_TRUE(rig.shows_text("Velocity ff"));  // the first in score order: k0 (127)

  ASSERT_NE(rig.button("▶"), nullptr);
  rig.harness.click(rig.button("▶")->rect.center());
  rig.frame();
  ASSERT_EQ(rig.of<a::NudgeHits>().size(), 1u);
  EXPECT_EQ(rig.of<a::NudgeHits>()[0].delta_ms, 125);  // a 1/16 at 120 BPM
  EXPECT_EQ(rig.of<a::NudgeHits>()[0].ids, (tolvane_app_core::HitIds{"k0", "h0", "s0"}));

  // The clock moves on a second between clicks so that two of them are not taken for a double
  // click.
  rig.harness.advance(1.0).click(rig.button("Hear")->rect.center());
  rig.frame();
  EXPECT_EQ(rig.of<a::Audition>(), (std::vector<a::Audition>{{127, a::Piece::Kick, a::Articulation::Normal}}));
  rig.harness.advance(1.0).click(rig.button("Duplicate")->rect.center());
  rig.frame();
  EXPECT_EQ(rig.names(), (std::vector<std::string>{"DuplicateHits"}));
  // Closing clears the selection in the view state and records no action; the next frame then
  // shows the groove summary in place of the hit.
  rig.harness.advance(1.0).click(rig.button("Close")->rect.center());
  rig.frame();
  EXPECT_TRUE(rig.actions.empty());
  EXPECT_TRUE(rig.state.selection.empty());
  rig.frame();
  EXPECT_TRUE(rig.shows_text("120 BPM · 4/4 · 2 Bars · 16 Hits · 1/16"));
}

TEST(Inspector, GrooveOverviewZoomsTheStaff) {
  InspectorRig rig;
  // Zoom is held in tenths of a percent: 1250 shows as 125%, and 1000 is 100%.
  rig.state.score_zoom = 1250;
  rig.frame();
  EXPECT_TRUE(rig.shows_text("125%"));
  const auto* percent = rig.button("125%");
  ASSERT_NE(percent, nullptr);
  rig.harness.click(percent->rect.center());
  rig.frame();
  EXPECT_EQ(rig.state.score_zoom, 1000) << "the percentage resets the zoom";
}

TEST(Inspector, NarrowStripsHideTheNudges) {
  for (auto [width, shown] : {std::pair{900.0f, true}, std::pair{420.0f, false}}) {
    InspectorRig rig(width);
    rig.state.selection = {"k0"};
    rig.frame();
    EXPECT_EQ(rig.button("▶") != nullptr, shown) << width;
    EXPECT_NE(rig.button("Delete"), nullptr) << width;
  }
}

TEST(Inspector, OneVelocityDragIsOneGesture) {
  InspectorRig rig;
  rig.state.selection = {"h0"};  // velocity 40
  rig.frame();
  const wenlo_kit::AccessRecord* field = nullptr;
  for (const auto& r : rig.harness.last().access) {
    if (r.info.role == wenlo_kit::WidgetRole::Slider) field = &r;
  }
  ASSERT_NE(field, nullptr);
  const Vec2 start = field->rect.center();
  rig.harness.move_to(start).press(start);
  rig.frame();
  std::vector<a::SetHitVelocity> sets;
  for (int i = 1; i <= 150; ++i) {
    rig.harness.move_to({start.x + 0.5f * static_cast<float>(i), start.y});
    rig.frame();
    // The list holds the actions of the latest frame, so they are gathered inside the loop.
    for (const auto& s : rig.of<a::SetHitVelocity>()) sets.push_back(s);
    // The score follows live, as the dispatcher would have applied it.
    if (!sets.empty()) rig.project.score->events[1].velocity = sets.back().velocity;
  }
  rig.harness.release({start.x + 75.0f, start.y});
  rig.frame();
  ASSERT_GT(sets.size(), 20u);
  for (const auto& s : sets) EXPECT_EQ(s.gesture, sets.front().gesture);
  EXPECT_NE(sets.front().gesture, 0u);
  EXPECT_EQ(rig.state.insert_velocity, sets.back().velocity);
}

TEST(Inspector, SelectsShowTheFirstHitAndSetEverySelectedHit) {
  InspectorRig rig;
  rig.state.selection = {"h3", "s1"};  // both at 1500 ms; the snare comes first in score order
  rig.frame();
  std::vector<std::string> combos;
  std::vector<wenlo_kit::Rect> rects;
  for (auto* r : rig.harness.last().access_with_role(wenlo_kit::WidgetRole::ComboBox)) {
    combos.push_back(r->info.label.value_or(""));
    rects.push_back(r->rect);
  }
  ASSERT_EQ(combos.size(), 2u);
  // The set puts h3 ahead of s1, so reading Snare here shows that the score's order decides.
  EXPECT_EQ(combos, (std::vector<std::string>{"Snare", "Normal"}));
  rig.harness.click(rects[0].center());
  // One frame takes the click; the popup needs further ones before its entries can be looked up
  // and clicked.
  rig.frame();
  rig.frame();
  rig.frame();  // the popup has measured itself
  const auto* ride = rig.harness.last().access_labelled("Ride");
  ASSERT_NE(ride, nullptr);
  rig.harness.click(ride->rect.center());
  rig.frame();
  ASSERT_EQ(rig.of<a::SetHitPiece>().size(), 1u);
  EXPECT_EQ(rig.of<a::SetHitPiece>()[0].piece, a::Piece::Ride);
  EXPECT_EQ(rig.of<a::SetHitPiece>()[0].ids.size(), 2u);
  EXPECT_EQ(rig.state.insert_piece, a::Piece::Ride);
}

}  // namespace
