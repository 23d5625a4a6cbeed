#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tolvane_views/piece_color.hpp"
#include "tolvane_views/workspace/grid.hpp"
#include "views_fixture.hpp"

namespace {

using namespace views_test;
using namespace tolvane_views;
using wenlo_kit::Vec2;
namespace a = tolvane_app_core::ui_action;

// The demo-sized grid: 2 bars filling the 640-point view after the 8-point inset of the time
// axis (316 a bar, 0.158 points a ms), content 300 high: lanes of 22.8 from y 20, strip 48 from y 252.
struct GridRig : Rig {
  GridRig() : Rig(grid::groove_grid_view) { frame(); }

  float left() const { return region.left() + grid::kHeaderColumnWidth; }
  float top() const { return region.top(); }
  float x(double ms) const { return left() + grid::kTimeInset + static_cast<float>(ms * 632.0 / 4000.0); }
  float lane_y(DrumKitPiece piece) const {
    return top() + 20.0f + (static_cast<float>(grid::lane_of(piece)) + 0.5f) * 22.8f;
  }
  Vec2 at(double ms, DrumKitPiece piece) const { return {x(ms), lane_y(piece)}; }
  float strip_bottom() const { return top() + 300.0f; }
  float header_y() const { return top() + 10.0f; }

};

TEST(GrooveGrid, SixteenDiamondsAtTheirCentres) {
  GridRig rig;
  rig.frame();
  const auto& paths = rig.harness.last().shapes<wenlo_kit::PathShape>();
  std::vector<const wenlo_kit::PathShape*> diamonds;
  for (auto* p : paths) {
    if (p->closed && p->points.size() == 4) diamonds.push_back(p);
  }
  ASSERT_EQ(diamonds.size(), 16u);
  const auto& events = rig.project.score->events;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const auto& e = events[i];
    const auto* d = diamonds[i];
    const Vec2 c{d->points[0].x, (d->points[0].y + d->points[2].y) * 0.5f};
    EXPECT_NEAR(c.x, rig.x(static_cast<double>(e.timestamp_ms)), 0.01f) << e.id;
    EXPECT_NEAR(c.y, rig.lane_y(e.piece), 0.01f) << e.id;
    const float v = std::clamp(e.velocity / 127.0f, 0.15f, 1.0f);
    EXPECT_NEAR((d->points[2].y - d->points[0].y) * 0.5f, std::min(3.6f + 3.0f * v, 0.34f * 22.8f), 0.01f) << e.id;
    EXPECT_EQ(d->stroke.color, piece_color(e.piece, true));
    // Whole beside the header column, the hits at 0 ms too.
    EXPECT_GE(d->points[3].x - d->stroke.width * 0.5f, rig.left()) << e.id;
  }
  EXPECT_EQ(events.front().timestamp_ms, 0u);
  // A bar label per bar.
  int labels = 0;
  for (auto* t : rig.harness.last().shapes<wenlo_kit::TextShape>()) labels += t->layout->text.rfind("Bar ", 0) == 0;
  EXPECT_EQ(labels, 2);
}

TEST(GrooveGrid, ClicksSelectSeekAddAndDelete) {
  GridRig rig;
  // A click on empty lane space clears the selection and seeks.
  rig.state.selection = {"k0"};
  rig.harness.click(rig.at(1250, DrumKitPiece::Ride));
  rig.frame();
  EXPECT_TRUE(rig.state.selection.empty());
  ASSERT_EQ(rig.of<a::Seek>().size(), 1u);
  EXPECT_EQ(rig.of<a::Seek>()[0].position_ms, 1250u);

  // A double click there adds one hit at the snapped time, with the pencil's velocity and
  // articulation, and makes the lane's piece the pencil piece.
  rig.state.insert_velocity = 77;
  rig.state.insert_articulation = a::Articulation::Accent;
  rig.harness.click(rig.at(1190, DrumKitPiece::Ride));
  rig.frame();
  rig.harness.click(rig.at(1190, DrumKitPiece::Ride));
  rig.frame();
  ASSERT_EQ(rig.of<a::AddHit>().size(), 1u);
  EXPECT_EQ(rig.of<a::AddHit>()[0], (a::AddHit{77, a::Piece::Ride, a::Articulation::Accent, 1250}));
  EXPECT_EQ(rig.state.insert_piece, a::Piece::Ride);

  // A double click on a hit adds nothing, and selects and auditions it.
  for (int i = 0; i < 2; ++i) {
    rig.harness.click(rig.at(1000, DrumKitPiece::Kick));
    rig.frame();
    EXPECT_TRUE(rig.of<a::AddHit>().empty());
    EXPECT_EQ(rig.of<a::Audition>().size(), 1u);
  }
  EXPECT_EQ(rig.state.selection, (std::set<std::string>{"k1"}));

  // Shift-click toggles a hit and auditions it either way.
  rig.harness.advance(1.0);
  for (bool selected : {true, false}) {
    rig.harness.hold_modifiers(wenlo_kit::Modifiers::shift_only());
    rig.harness.click(rig.at(2000, DrumKitPiece::Kick));
    rig.frame();
    rig.harness.advance(1.0);
    EXPECT_EQ(rig.state.selection.count("k2") == 1, selected);
    EXPECT_EQ(rig.of<a::Audition>(), (std::vector<a::Audition>{{127, a::Piece::Kick, a::Articulation::Normal}}));
  }
  rig.harness.hold_modifiers({});

  // Right-click deletes only the hit under the pointer; on empty space it does nothing.
  rig.state.selection = {"k1", "s1"};
  rig.harness.click(rig.at(1500, DrumKitPiece::Snare), wenlo_kit::PointerButton::Secondary);
  rig.frame();
  ASSERT_EQ(rig.of<a::DeleteHits>().size(), 1u);
  EXPECT_EQ(rig.of<a::DeleteHits>()[0].ids, (tolvane_app_core::HitIds{"s1"}));
  EXPECT_EQ(rig.state.selection, (std::set<std::string>{"k1"}));
  rig.harness.click(rig.at(1700, DrumKitPiece::Snare), wenlo_kit::PointerButton::Secondary);
  rig.frame();
  EXPECT_TRUE(rig.actions.empty());
}

TEST(GrooveGrid, DragsMoveOnlyAtReleaseAndOnlyPastTheThreshold) {
  {  // 3 points: no move
    GridRig rig;
    const Vec2 k1 = rig.at(1000, DrumKitPiece::Kick);
    rig.drag(k1, {{k1.x + 1.5f, k1.y}, {k1.x + 3.0f, k1.y}});
    EXPECT_EQ(std::count_if(rig.all.begin(), rig.all.end(),
                            [](const auto& x) { return std::holds_alternative<a::MoveHits>(x); }),
              0);
  }
  {  // across two lanes (kick → low tom → snare) and 250 ms later
    GridRig rig;
    const Vec2 k1 = rig.at(1000, DrumKitPiece::Kick);
    std::vector<Vec2> path;
    for (int i = 1; i <= 6; ++i) path.push_back({k1.x + 6.6f * i, k1.y - 7.6f * i});  // 45.6 up: two lanes
    rig.drag(k1, path);
    std::vector<std::string> names;
    for (const auto& x : rig.all) names.emplace_back(tolvane_app_core::action_name(x));
    // The press audition comes in the frame the drag starts (among `all`).
    EXPECT_EQ(names, (std::vector<std::string>{"Audition", "Audition", "Audition", "MoveHits"}));
    const auto& move = std::get<a::MoveHits>(rig.all.back());
    ASSERT_EQ(move.moves.size(), 1u);
    EXPECT_EQ(move.moves[0].id, "k1");
    EXPECT_EQ(move.moves[0].piece, a::Piece::Snare);
    EXPECT_EQ(move.moves[0].time_ms, 1250u);     // 39.6 points = 247.5 ms, snapped to 1/16
    EXPECT_FALSE(views_state(rig.state).hit_drag);
  }
}

TEST(GrooveGrid, VelocityStripAndHeaderScrub) {
  GridRig rig;
  // The strip's bottom edge floors the level at 0.02: velocity 3.
  rig.harness.click({rig.x(2000), rig.strip_bottom() - 0.5f});
  rig.frame();
  ASSERT_EQ(rig.of<a::SetHitVelocity>().size(), 1u);
  const auto set = rig.of<a::SetHitVelocity>()[0];
  EXPECT_EQ(set.velocity, 3);
  EXPECT_EQ(set.ids, (tolvane_app_core::HitIds{"k2"}));  // the first of the hits at 2000 ms
  EXPECT_NE(set.gesture, 0u);

  // A drag along the header seeks every frame and the grid does not follow meanwhile.
  std::vector<Vec2> path;
  for (int i = 1; i <= 5; ++i) path.push_back({rig.x(1000) + 20.0f * i, rig.header_y()});
  rig.harness.move_to({rig.x(1000), rig.header_y()});
  rig.frame();
  rig.harness.press({rig.x(1000), rig.header_y()});
  rig.frame();
  int seeks = 0;
  for (auto p : path) {
    rig.harness.move_to(p);
    rig.frame();
    seeks += static_cast<int>(rig.of<a::Seek>().size());
  }
  EXPECT_GE(seeks, 4);  // the first move may still be within the click distance
  EXPECT_TRUE(views_state(rig.state).grid_scrubbing);
  rig.harness.release(path.back());
  rig.frame();
  rig.frame();
  EXPECT_FALSE(views_state(rig.state).grid_scrubbing);
}

TEST(GrooveGrid, SixEightLinesAtTheSnappingStep) {
  // 6/8 at 120: a bar is 1500 ms with six beat lines, and 1/16 snaps quarter beats at 125 ms:
  // 12 steps a bar, of which the 6 off the beat lines get a line of their own.
  GridRig rig;
  rig.project.score = six_eight_score();
  rig.frame();
  const float lanes_bottom = rig.top() + 20.0f + 228.0f;
  int beat_lines = 0, step_lines = 0;
  for (auto* l : rig.harness.last().shapes<wenlo_kit::LineShape>()) {
    if (l->a.x != l->b.x || l->a.y != rig.top() + 20.0f) continue;
    if (std::abs(l->b.y - lanes_bottom) < 0.01f) ++step_lines;
    else if (std::abs(l->b.y - (rig.top() + 300.0f)) < 0.01f) ++beat_lines;
  }
  EXPECT_EQ(beat_lines, 2 * 5);
  EXPECT_EQ(step_lines, 2 * 6);
}

TEST(GrooveGrid, BarsCountFromBarOneAndTheGridIsLaidFromIt) {
  // Bar 1 at 1530 ms of the 4 s score: the axis still starts at 0 and spans 1530 ms and two
  // bars (5530 ms over the 632 points).
  GridRig rig;
  rig.project.score->bar_one_ms = 1530;
  rig.frame();
  const auto x = [&](double ms) { return rig.left() + grid::kTimeInset + static_cast<float>(ms * 632.0 / 5530.0); };
  std::vector<std::pair<std::string, float>> labels;
  for (auto* t : rig.harness.last().shapes<wenlo_kit::TextShape>()) {
    if (t->layout->text.rfind("Bar ", 0) == 0) labels.emplace_back(t->layout->text, t->pos.x);
  }
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].first, "Bar 1");
  EXPECT_NEAR(labels[0].second, x(1530) + 5.0f, 0.05f);
  EXPECT_EQ(labels[1].first, "Bar 2");
  EXPECT_NEAR(labels[1].second, x(3530) + 5.0f, 0.05f);
  // Bar lines (the full height) only from bar 1; the beats before it still get their lines.
  std::vector<float> bar_lines, beat_lines_before;
  for (auto* l : rig.harness.last().shapes<wenlo_kit::LineShape>()) {
    // The header column's edge and the playhead at 0 ms run the full height too.
    if (l->a.x != l->b.x || std::abs(l->b.y - (rig.top() + 300.0f)) > 0.01f || l->a.x <= x(0) + 0.5f) continue;
    if (l->a.y == rig.top()) bar_lines.push_back(l->a.x);
    else if (l->a.y == rig.top() + 20.0f && l->a.x < x(1530) - 1.0f) beat_lines_before.push_back(l->a.x);
  }
  ASSERT_EQ(bar_lines.size(), 2u);
  EXPECT_NEAR(bar_lines[0], x(1530), 0.05f);
  ASSERT_EQ(beat_lines_before.size(), 3u);  // beats at 30, 530 and 1030 ms
  EXPECT_NEAR(beat_lines_before[0], x(30), 0.05f);

  // A hit added at 1190 ms snaps to the sixteenths from bar 1: 1155, not 1250.
  rig.harness.click({x(1190), rig.lane_y(DrumKitPiece::Ride)});
  rig.frame();
  rig.harness.click({x(1190), rig.lane_y(DrumKitPiece::Ride)});
  rig.frame();
  ASSERT_EQ(rig.of<a::AddHit>().size(), 1u);
  EXPECT_EQ(rig.of<a::AddHit>()[0].time_ms, 1155u);
}

TEST(GrooveGrid, LaneHeaderClickPicksThePencilPiece) {
  GridRig rig;
  rig.state.insert_velocity = 90;
  rig.harness.click({rig.region.left() + 40.0f, rig.lane_y(DrumKitPiece::Ride)});
  rig.frame();
  EXPECT_EQ(rig.state.insert_piece, a::Piece::Ride);
  EXPECT_EQ(rig.of<a::Audition>(), (std::vector<a::Audition>{{90, a::Piece::Ride, a::Articulation::Normal}}));
  EXPECT_EQ(rig.state.lane_flash.piece, a::Piece::Ride);
}

TEST(GrooveGrid, WithoutAScoreEightEmptyBarsStillTakeHits) {
  GridRig rig;
  rig.project.score.reset();
  rig.frame();
  int labels = 0;
  for (auto* t : rig.harness.last().shapes<wenlo_kit::TextShape>()) labels += t->layout->text.rfind("Bar ", 0) == 0;
  EXPECT_GE(labels, 4);  // 8 bars of 156 in 640 points: those in view
  const Vec2 p{rig.left() + 100.0f, rig.lane_y(DrumKitPiece::Snare)};
  rig.harness.click(p);
  rig.frame();
  rig.harness.click(p);
  rig.frame();
  EXPECT_EQ(rig.of<a::AddHit>().size(), 1u);
}

}  // namespace
