// Score edits through the undo history: what changes, what is recorded, what is selected.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app_fixture.hpp"
#include "base_core/application_limits.hpp"

namespace app_test {
namespace {

namespace a = ui_action;

// The score must exist, since it is dereferenced unchecked. Times come in the order the score
// holds its events.
std::vector<std::uint64_t> times_of(const ProjectState& p) {
  std::vector<std::uint64_t> out;
  for (const auto& e : p.score->events) out.push_back(e.timestamp_ms);
  return out;
}

TEST(EditActions, AddHitWithoutAScoreStartsANewGrooveThatUndoEmpties) {
  AppFixture f;
  f.dispatch(a::AddHit{100, a::Piece::Snare, a::Articulation::Normal, 500});
  ASSERT_TRUE(f.project().score);
  // This reference is used only up to the undo. After it the score is read from the project again,
  // because undo may put another score in its place.
  const auto& s = *f.project().score;
  EXPECT_EQ(s.title, "New Groove");
  EXPECT_EQ(s.tempo_bpm, 120.0f);
  EXPECT_EQ(s.duration_ms, 8000u);
  ASSERT_EQ(s.events.size(), 1u);
  EXPECT_EQ(s.events[0].duration_ms, 95u);
  EXPECT_EQ(f.app->ui_state().selection, std::set<std::string>{s.events[0].id});
  EXPECT_EQ(s.events[0].id.rfind("hit-", 0), 0u);
  EXPECT_EQ(f.app->document().name(), "New Groove");
  EXPECT_TRUE(f.app->document().dirty());
  ASSERT_EQ(f.audio().calls_named("audition").size(), 1u);
  // The fake records the piece as a number, and the snare is 1.
  EXPECT_EQ(f.audio().calls_named("audition")[0].piece, 1);

  // Undo goes back to the empty new groove, not to having no score, so creating the score is not
  // itself undone.
  f.dispatch(a::Undo{});
  ASSERT_TRUE(f.project().score);
  EXPECT_EQ(f.project().score->title, "New Groove");
  EXPECT_TRUE(f.project().score->events.empty());
}

TEST(EditActions, EditsThatChangeNothingLeaveNoUndoEntry) {
  struct Case { const char* name; UiAction action; };
  // Each action is valid but leaves the score as it was: h0 already has velocity 100 and lies at
  // 500 on the snare, no hit is called nope, and bar 5 is empty. The unchanged revision shows that
  // they do not count as edits either.
  const Case cases[] = {
      {"same velocity", a::SetHitVelocity{100, {"h0"}}},
      {"same place", a::MoveHits{{{"h0", 500, a::Piece::Snare}}}},
      {"unknown ids", a::DeleteHits{{"nope"}}},
      {"nudge by 0", a::NudgeHits{0, {"h0"}}},
      {"empty bar", a::ClearBar{5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture f;
    f.give_score({500});
    f.dispatch(c.action);
    EXPECT_FALSE(f.app->document().history().can_undo());
    EXPECT_FALSE(f.app->document().dirty());
    EXPECT_EQ(f.app->document().score_revision(), 1u);
  }
}

TEST(EditActions, VelocityArticulationAndMoveFollowTheScoreRules) {
  AppFixture f;
  f.give_score({500, 900});
  f.dispatch(a::SetHitVelocity{0, {"h0"}});
  // A velocity of 0 is raised to 1, the lowest a hit keeps.
  EXPECT_EQ(f.project().score->events[0].velocity, 1);
  f.dispatch(a::SetHitVelocity{90, {"h1"}});
  f.dispatch(a::SetHitArticulation{a::Articulation::Accent, {"h1"}});  // accent lifts 90 to 118
  EXPECT_EQ(f.project().score->events[1].velocity, 118);
  // Lowered by hand so that the reset is visible: a hit the user has moved counts as fully
  // certain, with confidence 1.
  f.project().score->events[0].confidence = 0.4f;
  f.dispatch(a::MoveHits{{{"h0", 700, a::Piece::Kick}}});
  const auto& moved = f.project().score->events[0];
  EXPECT_EQ(moved.timestamp_ms, 700u);
  EXPECT_EQ(moved.piece, score_core::DrumKitPiece::Kick);
  EXPECT_EQ(moved.confidence, 1.0f);
  // Two velocity edits, one articulation and one move. The direct write to confidence is not an
  // edit and leaves no entry.
  EXPECT_EQ(f.app->document().history().undo_depth(), 4u);
}

TEST(EditActions, TempoChangeRescalesHitsWithoutAudioAndKeepsThemWithAudio) {
  AppFixture f;
  f.give_score({0, 250, 400}, 120.0f, 400);
  f.dispatch(a::SetTempoAndMeter{60.0f, 3, 4});
  // Without audio the hits keep their place in the bar: halving the tempo doubles each time, so
  // 250 becomes 500 and 400 becomes 800. The length ends at 1000, beyond the doubled 800.
  EXPECT_EQ(times_of(f.project()), (std::vector<std::uint64_t>{0, 500, 800}));
  EXPECT_EQ(f.project().score->duration_ms, 1000u);
  EXPECT_EQ(f.project().score->time_signature.numerator, 3);

  AppFixture g;
  g.give_score({0, 250}, 120.0f);
  // An empty buffer is enough, as what counts is that the document has audio. Hits then stay at
  // the times where they sound in the recording.
  g.app->document().set_audio(std::make_shared<const pcm_core::AudioBuffer>(), {});
  g.dispatch(a::SetTempoAndMeter{300.0f, 4, 4});
  // A tempo of 300 is cut to the maximum of 260, and the change is still recorded although no hit
  // moves.
  EXPECT_EQ(g.project().score->tempo_bpm, 260.0f);
  EXPECT_EQ(times_of(g.project()), (std::vector<std::uint64_t>{0, 250}));
  EXPECT_TRUE(g.app->document().history().can_undo());
}

TEST(EditActions, TheTempoDialogsBarOneIsOneUndoableEdit) {
  AppFixture f;
  f.give_score({1000, 1500, 3500}, 120.0f);
  f.app->document().set_audio(std::make_shared<const pcm_core::AudioBuffer>(), {});
  f.dispatch(a::SetTempoAndMeter{120.0f, 4, 4, 1500});
  EXPECT_EQ(f.project().score->bar_one_ms, 1500u);
  EXPECT_EQ(times_of(f.project()), (std::vector<std::uint64_t>{1000, 1500, 3500}));
  EXPECT_TRUE(f.app->document().dirty());
  // The same values again change nothing and record nothing.
  f.dispatch(a::SetTempoAndMeter{120.0f, 4, 4, 1500});
  EXPECT_EQ(f.app->document().history().undo_depth(), 1u);
  // Without a bar 1 in the action it stays where it is.
  f.dispatch(a::SetTempoAndMeter{100.0f, 4, 4});
  EXPECT_EQ(f.project().score->bar_one_ms, 1500u);
  // Two entries exist by now, the bar 1 edit and the change to 100 BPM, as the repeated action
  // left none. Two undos therefore return to bar 1 at 0, and one redo brings back 1500.
  f.dispatch(a::Undo{});
  f.dispatch(a::Undo{});
  EXPECT_EQ(f.project().score->bar_one_ms, 0u);
  f.dispatch(a::Redo{});
  EXPECT_EQ(f.project().score->bar_one_ms, 1500u);
}

TEST(EditActions, ClearBarCountsThePickupBarFirst) {
  // Bar 1 at 1500: measure 0 is the pickup bar, 1 is bar 1 (its downbeat hit 30 ms early, within
  // half a sixteenth, as the chart draws it).
  struct Case { std::uint64_t measure; std::vector<std::uint64_t> left; };
  // At 120 BPM a sixteenth is 125 ms, so hits up to 62.5 ms before a bar line belong to the bar
  // after it. The hit at 1470 thus goes with bar 1, which runs from 1500 to 3500, and survives
  // clearing the pickup bar. The hit at 3600 is in measure 2.
  for (const auto& c : {Case{0, {1470, 2000, 3600}}, Case{1, {1000, 3600}}, Case{2, {1000, 1470, 2000}}}) {
    AppFixture f;
    f.give_score({1000, 1470, 2000, 3600});
    f.project().score->bar_one_ms = 1500;
    f.dispatch(a::ClearBar{c.measure});
    EXPECT_EQ(times_of(f.project()), c.left) << c.measure;
  }
}

TEST(EditActions, PasteLandsAtThePlayheadKeepingTheSpacing) {
  AppFixture f;
  f.give_score({500, 750, 3000});
  f.dispatch(a::CopyHits{{"h0", "h1"}});
  ASSERT_EQ(f.app->ui_state().toasts.size(), 1u);
  EXPECT_EQ(f.app->ui_state().toasts[0].text, "Copied 2 hit(s)");
  f.project().playback_position_ms = 2000;
  f.dispatch(a::PasteHits{});
  std::vector<std::uint64_t> pasted;
  for (const auto& e : f.project().score->events) {
    if (e.id.rfind("paste-", 0) == 0) pasted.push_back(e.timestamp_ms);
  }
  // The earliest copied hit lands on the playhead and the others keep their distance from it: 500
  // becomes 2000, and 750 becomes 2000 + 250.
  EXPECT_EQ(pasted, (std::vector<std::uint64_t>{2000, 2250}));
  // The selection moves to the new hits, so a following edit acts on the paste and not on the
  // originals.
  EXPECT_EQ(f.app->ui_state().selection.size(), 2u);
  EXPECT_EQ(f.app->ui_state().selection.begin()->rfind("paste-", 0), 0u);
}

// Edits hold to the score's limit as imports do, so an edited score always saves: what would pass
// it is refused with a sentence and changes nothing.
TEST(EditActions, HitsPastTheScoreLimitAreRefused) {
  // The cases follow the shared constant, but the sentences below spell out 60000, so a new limit
  // needs new texts too.
  const std::uint64_t limit = base_core::kApplicationLimits.max_score_events;
  struct Case { const char* name; std::uint64_t held; UiAction action; const char* text; };
  // An edit is refused as a whole: with room for one hit, neither of two is added. Filling the
  // score to exactly the limit is allowed, which the case without a text checks.
  const Case cases[] = {
      {"add at the limit", limit, a::AddHit{100, a::Piece::Snare, a::Articulation::Normal, 500}, "A score holds at most 60000 hits, so the hit was not added."},
      {"paste past it", limit - 1, a::PasteHits{}, "A score holds at most 60000 hits, so 2 hits were not added."},
      {"duplicate past it", limit - 1, a::DuplicateHits{{"h0", "h1"}},
       "A score holds at most 60000 hits, so 2 hits were not added."},
      {"paste up to it", limit - 2, a::PasteHits{}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture f;
    std::vector<std::uint64_t> times(c.held);
    for (std::uint64_t i = 0; i < c.held; ++i) times[i] = i * 10;
    // The hits lie 10 ms apart, and the length runs 1000 ms beyond them so that all of them lie
    // within the song.
    f.give_score(times, 120.0f, c.held * 10 + 1000);
    // Done in every case, though only the paste cases need the clipboard. Copying does not change
    // the score.
    f.dispatch(a::CopyHits{{"h0", "h1"}});
    f.dispatch(c.action);
    if (c.text) {
      EXPECT_EQ(f.app->error_text(), std::string(c.text));
      EXPECT_EQ(f.project().score->events.size(), c.held);
    } else {
      EXPECT_FALSE(f.app->error_text());
      EXPECT_EQ(f.project().score->events.size(), limit);
    }
  }
}

TEST(EditActions, CopyOfUnknownIdsEmptiesTheClipboardWithoutAToast) {
  AppFixture f;
  f.give_score({500});
  f.dispatch(a::CopyHits{{"h0"}});
  f.dispatch(a::CopyHits{{"nope"}});
  EXPECT_TRUE(f.app->document().clipboard().empty());
  // The one toast is from the first copy; the second, which found nothing, stays silent but still
  // replaces the clipboard.
  EXPECT_EQ(f.app->ui_state().toasts.size(), 1u);
  f.dispatch(a::PasteHits{});
  EXPECT_EQ(f.project().score->events.size(), 1u);
}

TEST(EditActions, DuplicateOffsetsByOneGridStepWithAFloorOf40) {
  struct Case { float tempo; QuantizeGrid grid; std::uint64_t expected; };
  // At 120 BPM a sixteenth is 500 / 4 = 125 ms. At 320 BPM a thirty-second would be about 23 ms,
  // so the floor of 40 applies and the copy stays clearly apart from its original.
  for (const Case c : {Case{120.0f, QuantizeGrid::Sixteenth, 125}, Case{320.0f, QuantizeGrid::ThirtySecond, 40}}) {
    AppFixture f;
    f.give_score({1000}, c.tempo, 8000);
    f.dispatch(a::SetGrid{c.grid});
    f.dispatch(a::DuplicateHits{{"h0"}});
    ASSERT_EQ(f.project().score->events.size(), 2u);
    EXPECT_EQ(f.project().score->events[1].timestamp_ms, 1000 + c.expected);
    EXPECT_EQ(f.app->ui_state().selection, std::set<std::string>{f.project().score->events[1].id});
  }
}

TEST(EditActions, RedoAfterANewEditDoesNothing) {
  AppFixture f;
  f.give_score({500});
  f.dispatch(a::NudgeHits{10, {"h0"}});
  f.dispatch(a::Undo{});
  // This edit replaces the undone one, so there is nothing left to redo. Had the old entry
  // survived, the redo would have led back to 510.
  f.dispatch(a::NudgeHits{20, {"h0"}});
  f.dispatch(a::Redo{});
  EXPECT_EQ(times_of(f.project()), std::vector<std::uint64_t>{520});
}

// Past the history's limit each edit's copy reuses a dropped snapshot's storage: undo must still
// walk back through every kept score unchanged, and a refused edit must not disturb the next.
TEST(EditActions, UndoPastTheHistoryLimitRestoresEveryKeptScore) {
  AppFixture f;
  f.give_score({500, 900});
  // 130 steps of 1 ms take h0 from 500 to 630, which is more entries than the history keeps. As
  // each step has its own time, every restored score can be told apart.
  for (int i = 0; i < 130; ++i) {
    f.dispatch(a::NudgeHits{1, {"h0"}});
    f.dispatch(a::NudgeHits{0, {"h0"}});  // no change, no entry
  }
  // The undos run from 629 down to 530, which is 100 entries. The 30 oldest were dropped, so the
  // start at 500 cannot be reached again.
  for (std::uint64_t t = 629; t >= 530; --t) {
    f.dispatch(a::Undo{});
    ASSERT_EQ(times_of(f.project()), (std::vector<std::uint64_t>{t, 900})) << t;
  }
  f.dispatch(a::Undo{});  // the oldest kept entry is the last
  EXPECT_EQ(times_of(f.project()), (std::vector<std::uint64_t>{530, 900}));
}

// Before the history is full, the copies go to storage made ahead, full of default hits: each
// edit and each undo must give exactly its score, whatever the storage held or its size.
TEST(EditActions, EditsInStorageMadeAheadKeepExactlyTheirScores) {
  AppFixture f;
  f.give_score({500, 900, 1300});
  // Runs a logic step and then waits until the reserve is full, so that the next edit or undo
  // finds storage made ahead. Without the wait the test could pass without ever using it.
  const auto ready = [&] {
    f.app->logic();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (f.app->document().snapshot_reserve().ready_count() != SnapshotReserve::kAhead &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(f.app->document().snapshot_reserve().ready_count(), SnapshotReserve::kAhead);
  };
  // The edits change the number of hits in both directions, from 3 to 2, back to 3 and up to 5
  // before the bar is cleared. The storage thus has to fit scores of different sizes, with no
  // leftover hits.
  const std::vector<UiAction> edits = {
      a::NudgeHits{5, {"h1"}},          a::DeleteHits{{"h0"}},
      a::AddHit{90, a::Piece::ClosedHat, a::Articulation::Normal, 2000},        a::DuplicateHits{{"h1", "h2"}},
      a::ShiftHitsAcrossPieces{1, {"h2"}}, a::ClearBar{0},
  };
  // Id, time and piece go into the text, so a shift to another piece shows up even though the time
  // stays the same.
  const auto hits = [&] {
    std::vector<std::string> out;
    for (const auto& e : f.project().score->events)
      out.push_back(e.id + "@" + std::to_string(e.timestamp_ms) + "/" + std::to_string(static_cast<int>(e.piece)));
    return out;
  };
  std::vector<std::vector<std::string>> before;
  for (const auto& edit : edits) {
    ready();
    before.push_back(hits());
    f.dispatch(edit);
    // Makes sure that each edit really changes something; one without effect would leave no entry,
    // and the undos below would no longer line up with before[i].
    ASSERT_NE(hits(), before.back()) << action_name(edit);
  }
  const auto last = hits();
  // The index is tested before it is lowered, so the unsigned counter runs from the last edit to 0
  // without wrapping. before[i] is the score as it was just ahead of edit i.
  for (std::size_t i = edits.size(); i-- > 0;) {
    ready();
    f.dispatch(a::Undo{});
    EXPECT_EQ(hits(), before[i]) << "undo of " << action_name(edits[i]);
  }
  for (std::size_t i = 0; i < edits.size(); ++i) f.dispatch(a::Redo{});
  EXPECT_EQ(hits(), last);
}

TEST(EditActions, AnEditWhilePlayingRestartsPlaybackWithTheEditedScore) {
  AppFixture f;
  f.give_score({500});
  // Set on the fake, so that the app finds the port playing when the edit arrives.
  f.audio().playing = true;
  f.project().playback_position_ms = 1500;
  f.dispatch(a::NudgeHits{10, {"h0"}});
  // Playback is started again from the playhead, and the latest synth call must carry the
  // document's current revision. Otherwise the score from before the edit would still be heard.
  ASSERT_EQ(f.audio().calls_named("play").size(), 1u);
  EXPECT_EQ(f.audio().calls_named("play")[0].position_ms, 1500u);
  const auto synth = f.audio().calls_named("synth");
  ASSERT_FALSE(synth.empty());
  EXPECT_EQ(synth.back().revision, f.app->document().score_revision());
}

TEST(EditActions, ClearBarDeleteAndSelectAllShapeTheSelection) {
  AppFixture f;
  f.give_score({100, 2100, 2500});
  f.dispatch(a::SelectAll{});
  EXPECT_EQ(f.app->ui_state().selection.size(), 3u);
  f.dispatch(a::DeleteHits{{"h0"}});
  // A deleted hit leaves the selection as well, while the remaining ones stay selected.
  EXPECT_EQ(f.app->ui_state().selection, (std::set<std::string>{"h1", "h2"}));
  // Bars last 2000 ms here, so measure 1 runs from 2000 to 4000 and holds both remaining hits.
  f.dispatch(a::ClearBar{1});
  EXPECT_TRUE(f.app->ui_state().selection.empty());
  EXPECT_TRUE(f.project().score->events.empty());
}

TEST(EditActions, NextHitIdSkipsIdsTheScoreAlreadyHas) {
  AppFixture f;
  f.give_score({100, 200});
  // Written into the score directly, so the document has not handed out these ids itself and must
  // look at the score to find them taken.
  f.project().score->events[0].id = "hit-2";
  f.project().score->events[1].id = "hit-3";
  EXPECT_EQ(f.app->document().next_hit_id("hit"), "hit-4");
}

TEST(EditActions, QuantizeSnapsToTheGridAndSaysSo) {
  AppFixture f;
  f.give_score({0, 130, 510});
  f.dispatch(a::SetGrid{QuantizeGrid::Sixteenth});
  // Full strength puts each hit right on the grid. With steps of 125 ms, 130 goes to 125 and 510
  // to 500.
  f.dispatch(a::SetQuantizeStrength{1.0f});
  f.dispatch(a::QuantizeScore{});
  EXPECT_EQ(times_of(f.project()), (std::vector<std::uint64_t>{0, 125, 500}));
  ASSERT_FALSE(f.app->ui_state().toasts.empty());
  EXPECT_EQ(f.app->ui_state().toasts.back().text, "Groove quantized to 1/16");
}

TEST(EditActions, OneGestureIsOneUndoStepAndItsHitsFollowLive) {
  AppFixture f;
  f.give_score({500, 900});
  f.dispatch(a::NudgeHits{10, {"h1"}});  // an older entry the drag must not disturb
  for (int frame = 0; frame < 150; ++frame) {
    // The velocity runs through 1 to 127 and starts over, so it never reaches 0 and differs from
    // one frame to the next.
    const auto velocity = static_cast<std::uint8_t>(1 + frame % 127);
    // The last value, 7, marks the gesture. It stays the same when the drag passes from h0 to h1
    // halfway, so both hits belong to one entry.
    f.dispatch(a::SetHitVelocity{velocity, {frame < 75 ? "h0" : "h1"}, 7});
    ASSERT_EQ(f.project().score->events[frame < 75 ? 0 : 1].velocity, velocity);
  }
  // One entry for the nudge and one for all 150 frames. The undo then takes both hits back to 100
  // at once and leaves the nudge to 910 in place.
  EXPECT_EQ(f.app->document().history().undo_depth(), 2u);
  f.dispatch(a::Undo{});
  EXPECT_EQ(f.project().score->events[0].velocity, 100);
  EXPECT_EQ(f.project().score->events[1].velocity, 100);
  EXPECT_EQ(f.project().score->events[1].timestamp_ms, 910u);

  // Undo during a drag closes its entry: the drag's next edit opens a new one.
  f.dispatch(a::SetHitVelocity{40, {"h0"}, 8});
  f.dispatch(a::Undo{});
  f.dispatch(a::SetHitVelocity{50, {"h0"}, 8});
  f.dispatch(a::SetHitVelocity{60, {"h0"}, 8});
  // The nudge is the first entry. The 40 was undone, the 50 opened the second entry, and the 60
  // joined it because its gesture was still open.
  EXPECT_EQ(f.app->document().history().undo_depth(), 2u);
  // So does any other edit, and a new gesture or an untagged edit is a step of its own.
  f.dispatch(a::NudgeHits{10, {"h1"}});
  f.dispatch(a::SetHitVelocity{70, {"h0"}, 8});
  f.dispatch(a::SetHitVelocity{80, {"h0"}, 9});
  f.dispatch(a::SetHitVelocity{90, {"h0"}});
  f.dispatch(a::SetHitVelocity{91, {"h0"}});
  // From 2, the nudge makes 3. Gesture 8 was closed by it, so 70 makes 4; the new gesture 9 makes
  // 5, and the two untagged edits, which never merge, make 6 and 7.
  EXPECT_EQ(f.app->document().history().undo_depth(), 7u);
}

}  // namespace
}  // namespace app_test
