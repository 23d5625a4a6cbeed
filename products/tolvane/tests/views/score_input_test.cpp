#include <gtest/gtest.h>

#include "score_fixture.hpp"
#include "tolvane_app_core/project_accessors.hpp"
#include "tolvane_views/score/score_input.hpp"

namespace {

using namespace views_test;
using namespace tolvane_views;
using namespace tolvane_views::score;
using wenlo_kit::Vec2;
namespace a = tolvane_app_core::ui_action;
using P = DrumKitPiece;

// The demo-sized page: two bars in one system, or eight bars three to a system (the chart ends
// with the crash in bar 8).
struct InputRig : ScoreRig {
  explicit InputRig(bool eight_bars = false) {
    if (eight_bars) {
      DrumScore s = two_bar_score();
      s.duration_ms = 16000;
      s.events.push_back(hit("c8", 14000, DrumKitPiece::Crash));
      project.score = s;
    }
    frame();
  }

  void click(Vec2 p, wenlo_kit::PointerButton b = wenlo_kit::PointerButton::Primary) {
    harness.click(p, b);
    frame();
    harness.advance(1.0);  // no double-click with the next one
  }
  // A drag of its own: earlier actions dropped, and no double-click with the next press.
  void drag(Vec2 from, std::vector<Vec2> through) {
    all.clear();
    ScoreRig::drag(from, std::move(through));
    harness.advance(1.0);
  }
  // Empty paper inside measure i, above its staff.
  Vec2 paper(std::size_t i, float dx = 20.0f) const {
    const auto& m = measure(i);
    return origin() + Vec2{m.content_left + dx, m.top + 4.0f};
  }
  // A right-click, then the frames the menu takes to show (a closed menu's area lingers for a
  // frame where it was).
  void open_menu(Vec2 p) {
    frame();
    click(p, wenlo_kit::PointerButton::Secondary);
    frames(2);
  }
  const wenlo_kit::AccessRecord* row(std::string_view label) const { return harness.last().access_labelled(label); }

};

TEST(ScoreInput, AltPreviewsTheUnsnappedTimeAndThePieceUnderThePointer) {
  InputRig rig;
  const Vec2 p = rig.at_time(1030.0, 5.2f);
  rig.harness.move_to(p);
  rig.frame();
  EXPECT_FALSE(rig.views().score_hover.has_value());

  rig.harness.hold_modifiers(wenlo_kit::Modifiers::alt_only());
  rig.harness.move_to(p);
  rig.frame();
  ASSERT_TRUE(rig.views().score_hover.has_value());
  const ScoreHover hover = *rig.views().score_hover;
  EXPECT_NEAR(static_cast<double>(hover.time_ms), 1030.0, 1.0);
  EXPECT_EQ(hover.piece, P::Snare);
  EXPECT_EQ(hover.measure, 0u);
  EXPECT_NEAR(hover.y, rig.at_time(1030.0, 5.0f).y - rig.origin().y, 0.01f);
  EXPECT_TRUE(rig.actions.empty());

  // The next frame paints it with its tooltip.
  rig.frame();
  const auto bb = tolvane_app_core::bar_beat_at(rig.project, hover.time_ms);
  char text[64];
  std::snprintf(text, sizeof text, "Bar 1 \u00B7 %.2f \u00B7 Snare", bb.beat);
  int tips = 0;
  for (const auto* t : rig.harness.last().shapes<wenlo_kit::TextShape>()) tips += t->layout->text == text;
  EXPECT_EQ(tips, 1) << text;
  rig.harness.hold_modifiers({});
}

TEST(ScoreInput, ClicksSelectAuditionAndSeek) {
  InputRig rig;
  // A click on a note selects it alone, auditions it and takes its piece as the pencil piece.
  rig.state.selection = {"h0"};
  rig.click(rig.at_note("k1"));
  EXPECT_EQ(rig.state.selection, (std::set<std::string>{"k1"}));
  EXPECT_EQ(rig.of<a::Audition>(), (std::vector<a::Audition>{{127, P::Kick, a::Articulation::Normal}}));
  EXPECT_EQ(rig.state.insert_piece, P::Kick);

  // Shift toggles notes; with Shift on paper it seeks and keeps the selection.
  rig.harness.hold_modifiers(wenlo_kit::Modifiers::shift_only());
  rig.click(rig.at_note("s1"));
  EXPECT_EQ(rig.state.selection, (std::set<std::string>{"k1", "s1"}));
  rig.click(rig.at_time(1250.0, 3.0f));
  EXPECT_EQ(rig.state.selection, (std::set<std::string>{"k1", "s1"}));
  ASSERT_EQ(rig.of<a::Seek>().size(), 1u);
  EXPECT_NEAR(static_cast<double>(rig.of<a::Seek>()[0].position_ms), 1250.0, 1.0);
  rig.harness.hold_modifiers({});

  // A plain click on paper clears the selection and seeks (unsnapped).
  rig.click(rig.at_time(2630.0, 3.0f));
  EXPECT_TRUE(rig.state.selection.empty());
  ASSERT_EQ(rig.of<a::Seek>().size(), 1u);
  EXPECT_NEAR(static_cast<double>(rig.of<a::Seek>()[0].position_ms), 2630.0, 1.0);

  // Outside every measure: the selection is cleared, nothing seeks.
  rig.state.selection = {"k1"};
  rig.click(rig.origin() + Vec2{200.0f, 12.0f});
  EXPECT_TRUE(rig.state.selection.empty());
  EXPECT_TRUE(rig.actions.empty());
}

TEST(ScoreInput, DoubleClickOnPaperAddsOneSnappedHit) {
  InputRig rig;
  rig.state.insert_velocity = 77;
  rig.state.insert_articulation = DrumArticulation::Accent;
  const Vec2 p = rig.at_time(1190.0, 3.0f);
  rig.harness.click(p);
  rig.frame();
  rig.harness.click(p);
  rig.frame();
  EXPECT_EQ(rig.of<a::AddHit>(), (std::vector<a::AddHit>{{77, P::LowTom, a::Articulation::Accent, 1250}}));
  EXPECT_EQ(rig.state.insert_piece, P::LowTom);

  // On a note it only selects and auditions.
  rig.harness.advance(1.0);
  for (int i = 0; i < 2; ++i) {
    rig.harness.click(rig.at_note("k1"));
    rig.frame();
    EXPECT_TRUE(rig.of<a::AddHit>().empty());
    EXPECT_EQ(rig.of<a::Audition>().size(), 1u);
  }
  EXPECT_EQ(rig.state.selection, (std::set<std::string>{"k1"}));
}

TEST(ScoreInput, DraggingNotesMovesThemOnRelease) {
  InputRig rig;
  // Within 4 points nothing moves.
  const Vec2 k1 = rig.at_note("k1");
  rig.drag(k1, {k1 + Vec2{2.0f, 0.0f}, k1 + Vec2{4.0f, 0.0f}});
  EXPECT_TRUE(rig.all_of<a::MoveHits>().empty());
  EXPECT_EQ(rig.state.selection, (std::set<std::string>{"k1"}));

  // Back where it started: no time and no piece change, no move.
  rig.drag(k1, {k1 + Vec2{30.0f, 0.0f}, k1});
  EXPECT_TRUE(rig.all_of<a::MoveHits>().empty());

  // Later and up to the snare: one move, snapped; the newly targeted piece sounds once.
  rig.state.insert_velocity = 90;
  const Vec2 to = rig.at_time(1260.0, 5.0f);
  rig.drag(k1, {k1 + Vec2{20.0f, 0.0f}, to});
  EXPECT_EQ(rig.all_of<a::MoveHits>(),
            (std::vector<a::MoveHits>{{{{"k1", 1250, P::Snare}}}}));
  EXPECT_EQ(rig.all_of<a::Audition>(), (std::vector<a::Audition>{{90, P::Snare, a::Articulation::Normal}}));
  EXPECT_FALSE(rig.views().score_drag.has_value());

  // One note of a selection drags them all by the same delta, each keeping its piece; an id
  // without an event is left out.
  rig.state.selection = {"k1", "s1", "gone"};
  rig.drag(k1, {k1 + Vec2{20.0f, 0.0f}, rig.at_time(1500.0, 1.0f)});
  EXPECT_EQ(rig.all_of<a::MoveHits>(),
            (std::vector<a::MoveHits>{{{{"k1", 1500, P::Kick}, {"s1", 2000, P::Snare}}}}));
}

TEST(ScoreInput, MarqueeReplacesOrAddsAboveFourPoints) {
  InputRig rig;
  const auto& m = rig.measure(0);
  const float b = rig.layout().metrics.staff_space;
  const Vec2 start = rig.paper(0, -4.0f);
  // Down past the staff and along to just past 600 ms: h0, k0, s0, h1.
  const Vec2 cover{rig.at_time(600.0, 0.0f).x, rig.origin().y + m.staff_bottom + 2.0f * b};

  rig.state.selection = {"k1"};
  rig.drag(start, {start + Vec2{30.0f, 30.0f}, start + Vec2{4.0f, 4.0f}});
  EXPECT_EQ(rig.state.selection, (std::set<std::string>{"k1"}));
  EXPECT_EQ(rig.views().score_marquee.state, kMarqueeNone);

  rig.drag(start, {start + Vec2{30.0f, 30.0f}, start + Vec2{5.0f, 5.0f}});
  EXPECT_TRUE(rig.state.selection.empty());

  rig.state.selection = {"k1"};
  rig.drag(start, {start + Vec2{30.0f, 30.0f}, cover});
  EXPECT_EQ(rig.state.selection, (std::set<std::string>{"h0", "h1", "k0", "s0"}));

  rig.state.selection = {"k1"};
  rig.harness.hold_modifiers(wenlo_kit::Modifiers::ctrl_command());
  rig.drag(start, {start + Vec2{30.0f, 30.0f}, cover});
  rig.harness.hold_modifiers({});
  EXPECT_EQ(rig.state.selection, (std::set<std::string>{"h0", "h1", "k0", "k1", "s0"}));

  // While it is drawn the marquee is painted in the accent.
  rig.harness.move_to(start);
  rig.frame();
  rig.harness.press(start);
  rig.frame();
  rig.harness.move_to(cover);
  rig.frame();
  rig.frame();
  EXPECT_EQ(rig.views().score_marquee.state, kMarqueeReplacing);
  int marquees = 0;
  for (const auto* r : rig.harness.last().shapes<wenlo_kit::RectShape>()) marquees += r->stroke.width == 1.1f;
  EXPECT_EQ(marquees, 1);
  rig.harness.release(cover);
  rig.frame();
}

TEST(ScoreContextMenu, NoteEntriesOnANoteAddHereOnPaperNothingOutside) {
  InputRig rig(true);
  // On an unselected note: it becomes the selection, and the menu shows from the next frame.
  rig.state.selection = {"h0"};
  rig.click(rig.at_note("k1"), wenlo_kit::PointerButton::Secondary);
  EXPECT_EQ(rig.state.selection, (std::set<std::string>{"k1"}));
  ASSERT_TRUE(rig.views().score_context_menu.has_value());
  EXPECT_EQ(rig.views().score_context_menu->note_id, "k1");
  rig.frame();
  rig.frame();
  for (const char* label : {"Articulation  \u203A", "Kit Piece  \u203A", "Duplicate", "Delete", "Clear Measure #1"}) {
    EXPECT_NE(rig.row(label), nullptr) << label;
  }
  EXPECT_EQ(rig.row("Add Hit Here"), nullptr);
  rig.click(rig.row("Delete")->rect.center());
  EXPECT_EQ(rig.of<a::DeleteHits>(), (std::vector<a::DeleteHits>{{{"k1"}}}));
  EXPECT_FALSE(rig.views().score_context_menu.has_value());

  // The kit-piece submenu opens beside its row.
  rig.open_menu(rig.at_note("k1"));
  rig.harness.move_to(rig.row("Kit Piece  \u203A")->rect.center());
  rig.frames(3);
  ASSERT_NE(rig.row("Crash"), nullptr);
  rig.click(rig.row("Crash")->rect.center());
  EXPECT_EQ(rig.of<a::SetHitPiece>(), (std::vector<a::SetHitPiece>{{P::Crash, {"k1"}}}));
  EXPECT_FALSE(rig.views().score_context_menu.has_value());

  // On paper in the third measure: add here, clear measure #3.
  rig.open_menu(rig.paper(2));
  EXPECT_EQ(rig.row("Delete"), nullptr);
  ASSERT_NE(rig.row("Add Hit Here"), nullptr);
  ASSERT_NE(rig.row("Clear Measure #3"), nullptr);
  rig.click(rig.row("Clear Measure #3")->rect.center());
  EXPECT_EQ(rig.of<a::ClearBar>(), (std::vector<a::ClearBar>{{2}}));

  rig.state.insert_velocity = 66;
  const Vec2 where = rig.at_time(4000.0 + 760.0, 1.0f);
  rig.open_menu(where);
  rig.click(rig.row("Add Hit Here")->rect.center());
  EXPECT_EQ(rig.of<a::AddHit>(), (std::vector<a::AddHit>{{66, P::Kick, a::Articulation::Normal, 4750}}));

  // A click outside closes it without an action.
  rig.open_menu(where);
  ASSERT_TRUE(rig.views().score_context_menu.has_value());
  rig.click(rig.origin() + Vec2{5.0f, 5.0f});
  EXPECT_FALSE(rig.views().score_context_menu.has_value());
  EXPECT_TRUE(rig.of<a::AddHit>().empty());

  // Outside every measure nothing opens.
  rig.open_menu(rig.origin() + Vec2{200.0f, 12.0f});
  EXPECT_FALSE(rig.views().score_context_menu.has_value());
  EXPECT_EQ(rig.row("Clear Measure #1"), nullptr);
}

TEST(ScoreContextMenu, ClearingABarAfterAPickupNamesTheChartedMeasure) {
  // Bar 1 at 500 ms behind a one-beat pickup: the chart's measures are the pickup, bar 1, bar 2.
  InputRig rig;
  rig.project.score->bar_one_ms = 500;
  ++rig.project.score_revision;
  rig.frame();
  ASSERT_EQ(rig.measure(0).number, 0u);
  rig.open_menu(rig.paper(1));
  ASSERT_NE(rig.row("Clear Measure #1"), nullptr);
  rig.click(rig.row("Clear Measure #1")->rect.center());
  // Index 1 of the chart: clearing it takes bar 1's hits, not the pickup's.
  EXPECT_EQ(rig.of<a::ClearBar>(), (std::vector<a::ClearBar>{{1}}));
}

TEST(ScoreFollow, JumpsOnlyToANewSystemOrOutOfView) {
  const auto layout = tolvane_engine::layout_score(DrumScore::new_empty("Long", 120.0f, 40),
                                                   tolvane_engine::ScoreLayoutMetrics::create(1000.0f, 1.0f, 3));
  ASSERT_GE(layout.systems.size(), 4u);
  const std::uint64_t per_system = layout.systems[0].end_measure;
  const auto in_system = [&](std::uint64_t s) { return static_cast<std::uint64_t>(s * per_system * 2000 + 100); };
  tolvane_app_core::UiState state;
  ViewsState& views = views_state(state);
  FollowInput in{in_system(0), true, true, false, 300.0f};
  const auto top = [&](std::uint64_t s) { return std::max(layout.systems[s].top - 36.0f, 0.0f); };

  EXPECT_EQ(follow_scroll(layout, state, views, in), top(0));
  EXPECT_EQ(state.score_follow_system, 0u);
  in.position_ms += 500;
  EXPECT_EQ(follow_scroll(layout, state, views, in), std::nullopt);
  in.position_ms = in_system(1);  // a new system that also hangs below the view
  EXPECT_EQ(follow_scroll(layout, state, views, in), top(1));
  views.score_scroll_y = top(1);
  EXPECT_EQ(follow_scroll(layout, state, views, in), std::nullopt);
  // Out of view in the same system (scrolled away): back to it.
  views.score_scroll_y = 900.0f;
  EXPECT_EQ(follow_scroll(layout, state, views, in), top(1));
  views.score_scroll_y = top(1);

  // Detached: nothing until playback stops.
  views.score_follow_detached = true;
  in.position_ms = in_system(3);
  EXPECT_EQ(follow_scroll(layout, state, views, in), std::nullopt);
  in.playing = false;
  EXPECT_EQ(follow_scroll(layout, state, views, in), std::nullopt);  // stopped, but the position did not move
  EXPECT_FALSE(views.score_follow_detached);
  in.position_ms += 10;  // a seek while stopped, out of view
  EXPECT_EQ(follow_scroll(layout, state, views, in), top(3));

  // Off, or while a drag or a press is in progress: never.
  in.position_ms = in_system(0);
  in.auto_scroll = false;
  EXPECT_EQ(follow_scroll(layout, state, views, in), std::nullopt);
  in.auto_scroll = true;
  views.score_drag = HitDrag{};
  EXPECT_EQ(follow_scroll(layout, state, views, in), std::nullopt);
  views.score_drag.reset();
  in.placeholder = true;
  EXPECT_EQ(follow_scroll(layout, state, views, in), std::nullopt);
}

TEST(ScoreView, WheelDetachesFollowingAndCtrlWheelZoomsWithoutScrolling) {
  ScoreRig rig({1000.0f, 300.0f});
  rig.project.score = DrumScore::new_empty("Long", 120.0f, 60);
  rig.project.playing = true;
  rig.frame();
  const Vec2 over = rig.region.center();

  rig.harness.move_to(over).wheel({0.0f, 1.0f}, wenlo_kit::Modifiers::ctrl_command());
  rig.frames(5);
  EXPECT_GT(rig.state.score_zoom, 1000);
  EXPECT_EQ(rig.views().score_scroll_y, 0.0f);
  EXPECT_FALSE(rig.views().score_follow_detached);

  rig.harness.move_to(over).wheel({0.0f, -2.0f});
  rig.frame();
  EXPECT_TRUE(rig.views().score_follow_detached);
  // Following stays off while playing, though the playhead moves on to later systems.
  rig.project.playback_position_ms = 50 * 2000;
  rig.frames(10);
  EXPECT_LT(rig.views().score_scroll_y, 1000.0f);
  rig.project.playing = false;
  rig.frame();
  EXPECT_FALSE(rig.views().score_follow_detached);
}

TEST(ScoreView, HoverScrollAndPlaybackFramesKeepOneLayout) {
  float width = 1000.0f;
  Rig sized(
      [&](wenlo_kit::Ui& ui, const auto& view, auto& state, auto& actions) {
        ui.set_max_width(width);
        score::score_view_ui(ui, view, state, actions);
      },
      {1100.0f, 300.0f});
  sized.project.score = DrumScore::new_empty("Long", 120.0f, 60);
  sized.project.score_revision = 4;
  sized.project.playing = true;
  sized.frame();
  const auto first = sized.state.layout_cache.layout;
  for (int i = 0; i < 100; ++i) {
    sized.project.playback_position_ms = static_cast<std::uint64_t>(i) * 700;
    sized.harness.move_to({100.0f + static_cast<float>(i), 150.0f});
    if (i % 10 == 0) sized.harness.wheel({0.0f, -1.0f});
    sized.frame();
    ASSERT_EQ(sized.state.layout_cache.layout, first) << i;
  }
  const auto changes_layout = [&](auto edit) {
    const auto before = sized.state.layout_cache.layout;
    edit();
    sized.frame();
    const auto after = sized.state.layout_cache.layout;
    sized.frame();
    return before != after && sized.state.layout_cache.layout == after;
  };
  EXPECT_TRUE(changes_layout([&] { ++sized.project.score_revision; }));
  EXPECT_TRUE(changes_layout([&] { tolvane_app_core::set_grid(sized.project.analysis_options, tolvane_app_core::QuantizeGrid::Eighth); }));
  EXPECT_TRUE(changes_layout([&] { width = 800.0f; }));
  EXPECT_TRUE(changes_layout([&] { sized.state.score_zoom = 1250; }));
}

TEST(ScoreMoves, ClampedIntoTheScoreAndPiecesKeptOnAMultiNoteDrag) {
  const DrumScore score = two_bar_score();
  HitDrag drag;
  drag.ids = {"k0", "s3"};
  drag.items = {{"k0", 0}, {"s3", 3500}};
  drag.source_piece = drag.target_piece = P::Kick;
  struct Case {
    std::int64_t delta;
    P target;
    std::vector<tolvane_app_core::HitMove> expected;
  };
  const Case cases[] = {
      {250, P::Kick, {{"k0", 250, P::Kick}, {"s3", 3750, P::Snare}}},
      {-1000, P::Kick, {{"k0", 0, P::Kick}, {"s3", 2500, P::Snare}}},
      {1000, P::Kick, {{"k0", 1000, P::Kick}, {"s3", 3999, P::Snare}}},  // the other note stops at the last ms
      {0, P::Crash, {{"k0", 0, P::Crash}, {"s3", 3500, P::Crash}}},       // a new piece moves every note to it
  };
  for (const auto& c : cases) {
    drag.delta_ms = c.delta;
    drag.target_piece = c.target;
    EXPECT_EQ(moved_note_entries(drag, score, 3999), c.expected) << c.delta;
  }
  // One note takes the target piece even when it did not change; an unknown id keeps the target.
  HitDrag one;
  one.ids = {"s0"};
  one.items = {{"s0", 500}};
  one.source_piece = one.target_piece = P::Kick;
  EXPECT_EQ(moved_note_entries(one, score, 3999), (std::vector<tolvane_app_core::HitMove>{{"s0", 500, P::Kick}}));
  HitDrag lost = drag;
  lost.items = {{"zz", 10}, {"k0", 0}};
  lost.delta_ms = 0;
  lost.target_piece = P::Kick;
  EXPECT_EQ(moved_note_entries(lost, score, 3999),
            (std::vector<tolvane_app_core::HitMove>{{"zz", 10, P::Kick}, {"k0", 0, P::Kick}}));
  EXPECT_EQ(drag_entry_for_id(score, "s3"), (DragItem{"s3", 3500}));
  EXPECT_EQ(drag_entry_for_id(score, "nope"), std::nullopt);
}

}  // namespace
