// The small derivations the shell and the views share: stages, grid labels, titles, bar and
// beat, loops, list builders and the status texts.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "tolvane_app_core/list_builders.hpp"
#include "tolvane_app_core/project_accessors.hpp"

namespace app_test {
namespace {

TEST(BusyStages, ReportedStagesMapToTheOverlaysStages) {
  using tolvane_engine::JobProgress;
  using tolvane_engine::JobStage;
  // The stage field alone picks the overlay's stage. Window counts come through for Separating, as
  // with 3 of 12, but the last row reports 4 of 9 while Detecting and gets 0 and 0. A separation
  // that is unavailable still stands on the separate stage.
  struct Case { JobProgress report; BusyStage expected; };
  // The words are the worker's and never read: words that name another stage change nothing.
  const Case cases[] = {
      {{"Separating drum stem \xC2\xB7 window 3 of 12", 0.3f, JobStage::Separating, 3, 12}, {kStageSeparate, 3, 12}},
      {{"Separating drum stem", 0.3f, JobStage::Separating}, {kStageSeparate, 0, 0}},
      {{"Decoding source audio", 0.1f, JobStage::Decoding}, {kStageDecode, 0, 0}},
      {{"Preparing audio for drum separation", 0.1f, JobStage::LoadingModel}, {kStageLoadModel, 0, 0}},
      {{"Drum separation unavailable: analysing the full mix", 0.55f, JobStage::SeparationUnavailable},
       {kStageSeparate, 0, 0}},
      {{"Detecting and classifying drum hits", 0.6f, JobStage::Detecting}, {kStageDetect, 0, 0}},
      {{"Editable drum score ready", 1.0f, JobStage::Spelling}, {kStageEngrave, 0, 0}},
      {{"Verifying .tolv project bundle", 0.15f, JobStage::Other}, {kStageOther, 0, 0}},
      {{"Almost there", 0.9f, JobStage::Other}, {kStageOther, 0, 0}},
      {{"Decoding, window 4 of 9", 0.3f, JobStage::Detecting, 4, 9}, {kStageDetect, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(BusyStage::of(c.report), c.expected) << c.report.text;
  for (std::uint32_t kind : {1u, 2u, 3u, 5u}) EXPECT_EQ(BusyStage::current_index({kind, 0, 0}, false), 1u);
  EXPECT_EQ(BusyStage::current_index({kStageOther, 0, 0}, true), 2u);
  EXPECT_EQ(BusyStage::current_index({kStageEngrave, 0, 0}, false), 2u);
}

TEST(Accessors, GridLabelsTitlesAndBarBeats) {
  // Case and surrounding spaces do not matter, and a label that names no known grid falls back to
  // sixteenths instead of failing.
  EXPECT_EQ(parse_grid_label("1/16T"), QuantizeGrid::SixteenthTriplet);
  EXPECT_EQ(parse_grid_label("1/16t"), QuantizeGrid::SixteenthTriplet);
  EXPECT_EQ(parse_grid_label(" 1/8 "), QuantizeGrid::Eighth);
  EXPECT_EQ(parse_grid_label("1/5"), QuantizeGrid::Sixteenth);

  // The title falls through in steps: a score title that is not blank, then the source name, then
  // the fixed text. A title made of spaces counts as blank.
  ProjectState p = tolvane_engine::default_project_state();
  EXPECT_EQ(display_title(p), "Untitled Groove");
  p.score = score_core::DrumScore::default_score();
  p.score->title = "   ";
  EXPECT_EQ(display_title(p), "Untitled Groove");
  p.source_name = "take.wav";
  EXPECT_EQ(display_title(p), "take.wav");
  // At 120 BPM a beat lasts 500 ms and a 4/4 bar 2000 ms. 2750 ms is 750 ms into bar 2, so 750 /
  // 500 = 1.5 beats have passed, and counting from one gives beat 2.5.
  EXPECT_EQ(bar_beat_at(p, 0), (BarBeat{1, 1.0, 4}));
  EXPECT_EQ(bar_beat_at(p, 2000), (BarBeat{2, 1.0, 4}));
  EXPECT_EQ(bar_beat_at(p, 2750), (BarBeat{2, 2.5, 4}));
}

TEST(Accessors, BarsAndBeatsCountFromBarOne) {
  // 120 BPM 4/4, bar 1 at 1500 ms. Before it every time is bar 0, on the beats the click plays.
  ProjectState p = tolvane_engine::default_project_state();
  p.score = score_core::DrumScore::default_score();
  p.score->bar_one_ms = 1500;
  // Bar 0 is the full bar that ends at bar 1, so it starts at 1500 - 2000 = -500 ms. Time 0 is
  // then 500 ms into it, which is beat 2.0, and 1250 ms is 3.5 beats in, which is beat 4.5. After
  // bar 1, 3499 ms lies 1999 ms into the bar: 1999 / 500 + 1 = 4.998.
  struct Case { std::uint64_t t; BarBeat want; };
  const Case cases[] = {
      {0, {0, 2.0, 4}},     {1000, {0, 4.0, 4}}, {1250, {0, 4.5, 4}},   {1500, {1, 1.0, 4}},
      {3499, {1, 4.998, 4}}, {3500, {2, 1.0, 4}}, {4250, {2, 2.5, 4}},
  };
  for (const auto& c : cases) {
    const BarBeat got = bar_beat_at(p, c.t);
    EXPECT_EQ(got.bar, c.want.bar) << c.t;
    // Beats are fractions of floating-point division and get a tolerance, while the bar number
    // must match exactly.
    EXPECT_NEAR(got.beat, c.want.beat, 1e-9) << c.t;
  }
  // Silence of more than a bar before bar 1 counts its beats round in bar 0.
  p.score->bar_one_ms = 5000;
  // With bar 1 at 5000 ms the bar lines before it fall at 3000 and 1000 ms, and all that time is
  // numbered bar 0. Time 0 is 1000 ms past the line at -1000, so beat 3.0; at 3000 ms the count
  // starts again at 1.0.
  EXPECT_EQ(bar_beat_at(p, 0), (BarBeat{0, 3.0, 4}));
  EXPECT_EQ(bar_beat_at(p, 2999), (BarBeat{0, 4.998, 4}));
  EXPECT_EQ(bar_beat_at(p, 3000), (BarBeat{0, 1.0, 4}));

  // The default loop: the bar the time is in and the next, on the chart's bar lines.
  p.score->bar_one_ms = 1500;
  struct Loop { std::uint64_t t; LoopRegion want; };
  // Time 0 lies in the bar that began at -500 ms. The loop start is held at 0 and its end stays on
  // the line that closes bar 1, 3500 ms, so this loop is shorter than two full bars. At 4000 ms,
  // inside the bar from 3500 to 5500, the loop is 3500 to 7500.
  for (const auto& c : {Loop{0, {0, 3500, true}}, Loop{1499, {0, 3500, true}}, Loop{1500, {1500, 5500, true}},
                        Loop{4000, {3500, 7500, true}}}) {
    EXPECT_EQ(two_bars_at(*p.score, c.t), c.want) << c.t;
  }
  // Half a slot of the project's grid: 1/16 at 120 BPM is 125 ms.
  EXPECT_DOUBLE_EQ(downbeat_lead_ms(p), 62.5);
}

TEST(Accessors, LoopsFitTheDocumentAndNudgeStepsFollowTheGrid) {
  // Cutting this loop at 9040 ms would leave 40 ms, too little to keep, so it is dropped; cut at
  // 10000 ms it keeps 1000 ms. Ends given in reverse are swapped, and the enabled flag passes
  // through unchanged.
  EXPECT_EQ(fit_loop_to_length(LoopRegion{9000, 12000, true}, 9040), std::nullopt);
  EXPECT_EQ(fit_loop_to_length(LoopRegion{9000, 12000, true}, 10000), (LoopRegion{9000, 10000, true}));
  EXPECT_EQ(fit_loop_to_length(LoopRegion{5000, 1000, false}, 10000), (LoopRegion{1000, 5000, false}));
  EXPECT_EQ(fit_loop_to_length(std::nullopt, 10000), std::nullopt);

  ProjectState p = tolvane_engine::default_project_state();
  p.score = score_core::DrumScore::default_score();
  // The step is one grid slot: 60000 / 120 = 500 ms a beat, and a quarter of that for sixteenths
  // is 125. At 300 BPM a beat is 200 ms and a thirty-second is 200 / 8 = 25.
  EXPECT_EQ(nudge_step_ms(p), 125u);
  p.score->tempo_bpm = 300.0f;
  set_grid(p.analysis_options, QuantizeGrid::ThirtySecond);
  EXPECT_EQ(nudge_step_ms(p), 25u);
  p.score->tempo_bpm = 320.0f;
  set_grid(p.analysis_options, QuantizeGrid::ThirtySecond);
  EXPECT_GE(nudge_step_ms(p), 10u);
}

TEST(Accessors, PiecesUnderThePlayheadAndTimeSignatureDigits) {
  ProjectState p = tolvane_engine::default_project_state();
  p.score = score_core::DrumScore::default_score();
  auto hit = [](std::uint64_t t, score_core::DrumKitPiece piece) {
    score_core::DrumScoreEvent e;
    e.timestamp_ms = t;
    e.piece = piece;
    return e;
  };
  using P = score_core::DrumKitPiece;
  p.score->events = {hit(100, P::Kick), hit(180, P::Snare), hit(190, P::Kick), hit(400, P::Crash)};
  // Kick is hit at 100 and again at 190 ms but is listed once. The hit at 100 ms lies exactly on
  // the window's edge and counts; the crash at 400 ms is outside.
  EXPECT_EQ(pieces_hit_in_window(p, 200, 100), (std::vector<P>{P::Kick, P::Snare}));
  EXPECT_EQ(time_signature_digits("34"), "\xEE\x82\x83\xEE\x82\x84");
}

TEST(ListBuilders, OnlySeparatedStemsAreSavedAndPresetsNeedTheirChannels) {
  std::vector<StemTrack> tracks;
  for (const char* id : {"full_mix", "drums", "other"}) tracks.push_back(StemTrack::create(id, id, id, pcm_core::AudioBuffer{}, std::nullopt));
  // The full mix is left out of the stems to save, so three tracks give two, and a list with
  // nothing but the full mix gives none.
  const auto saved = stems_to_save(tracks);
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].id, "drums");
  EXPECT_TRUE(stems_to_save(std::span(tracks).first(1)).empty());

  ProjectState p = tolvane_engine::default_project_state();
  p.mixer.stems = stem_states_from_tracks(std::span(tracks).subspan(1));
  const std::uint8_t presets[] = {0, 1, 2, 3, 4};
  // The translator returns the key itself, so labels can be checked without any language. Presets
  // whose channels are missing stay in the list at their own position, disabled.
  const auto options = mix_preset_options(presets, p, [](std::string_view key) { return std::string(key); });
  std::vector<bool> enabled;
  for (const auto& o : options) enabled.push_back(o.enabled);
  EXPECT_EQ(enabled, (std::vector<bool>{true, true, false, true, false}));
  EXPECT_EQ(options[2].label, "mix.backing_synth");

  const std::uint8_t languages[] = {0, 1, 9};
  const auto langs = language_options(languages);
  EXPECT_EQ(langs[1].detail, "zh-CN");
  EXPECT_EQ(langs[2].label, "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9");
}

TEST(ListBuilders, DragsKeepRowsUnlessTheRowChanged) {
  score_core::DrumScore score;
  score.events.clear();
  for (auto [id, piece] : {std::pair{"k", score_core::DrumKitPiece::Kick}, std::pair{"s", score_core::DrumKitPiece::Snare}}) {
    score_core::DrumScoreEvent e;
    e.id = id;
    e.piece = piece;
    score.events.push_back(e);
  }
  // A dragged hit carries its id and its time before the drag; the piece it keeps is looked up in
  // the score by id.
  const DraggedHit hits[] = {{"k", 100}, {"s", 300}};
  using P = score_core::DrumKitPiece;
  // With the drop row equal to the start row each hit keeps its own piece. The times are limited
  // one by one: 100 - 250 stops at 0 while 300 - 250 gives 50, so the gap between the two hits
  // shrinks from 200 to 50 ms.
  const auto same_row = drag_moves(hits, -250, P::Snare, P::Snare, 2, score, 1000);
  EXPECT_EQ(same_row[0], (HitMove{"k", 0, P::Kick}));
  EXPECT_EQ(same_row[1], (HitMove{"s", 50, P::Snare}));
  const auto other_row = drag_moves(hits, 10, P::Crash, P::Snare, 2, score, 1000);
  EXPECT_EQ(other_row[0].piece, P::Crash);
  EXPECT_EQ(other_row[1].piece, P::Crash);
  // A drop stops at the view's last millisecond; the count of dragged hits, not the hits found
  // for them, decides whether rows are kept.
  EXPECT_EQ(drag_moves(hits, 800, P::Snare, P::Snare, 2, score, 1000),
            (std::vector<HitMove>{{"k", 900, P::Kick}, {"s", 1000, P::Snare}}));
  EXPECT_EQ(drag_moves(std::span(hits).first(1), 0, P::Snare, P::Snare, 2, score, 1000),
            (std::vector<HitMove>{{"k", 100, P::Kick}}));
  // With a count of one, the lone hit takes the row it is dropped on even though start and drop
  // row are the same: k is a Kick in the score and becomes a Snare. The call above differs only in
  // its count of two, and k stays a Kick.
  EXPECT_EQ(drag_moves(std::span(hits).first(1), 0, P::Snare, P::Snare, 1, score, 1000),
            (std::vector<HitMove>{{"k", 100, P::Snare}}));
}

TEST(ListBuilders, NumberTextLosesItsSpacesAndTakesADot) {
  EXPECT_EQ(normalize_number_text("1 234,5"), "1234.5");
  // The literals are split because a hex escape takes in every hex digit that follows it: unsplit,
  // the digits 12 would be read as part of the last escape.
  EXPECT_EQ(normalize_number_text("\xE2\x88\x92" "12\xC2\xA0" "0"), "-120");
  EXPECT_EQ(normalize_number_text("\xE3\x80\x80" "7\t"), "7");
}

TEST(StatusTexts, ReadyScoreAndDetailLines) {
  AppFixture f;
  f.app->refresh_status();
  EXPECT_EQ(f.app->status_line(), "Ready \xC2\xB7 Open audio file or .tolv project \xE2\x80\x94 100% offline");
  // The locale is not set back in this test, and the score and detail lines expected further down
  // still have their English words.
  f.app->settings().set_locale(2);
  f.app->refresh_status();
  EXPECT_EQ(f.app->status_line().rfind("\xE5\xB0\xB1\xE7\xBB\xAA", 0), 0u);
  // The tempo of 119.6 is shown rounded as 120. At that speed 8000 ms is about four bars, but the
  // hits all lie within the first 11 ms.
  f.give_score({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 119.6f, 8000);
  f.project().score->title = "Demo";
  f.app->ui_state().selection = {"h0", "h1", "h2"};
  f.app->refresh_status();
  // Twelve hits in the first bar of 8 s of audio: the chart's one bar, not the audio's four.
  EXPECT_EQ(f.app->status_line(), "Demo \xC2\xB7 12 hits \xC2\xB7 1 bars \xC2\xB7 120 BPM");
  EXPECT_EQ(f.app->status_detail(), "Grid 1/16 \xC2\xB7 3 sel \xC2\xB7 100%");
  // The selection part disappears when nothing is selected, and the speed part appears once the
  // speed is no longer the normal one.
  f.app->ui_state().selection.clear();
  f.project().practice.speed = 0.75;
  f.app->refresh_status();
  EXPECT_EQ(f.app->status_detail(), "Grid 1/16 \xC2\xB7 0.75\xC3\x97 \xC2\xB7 100%");
}

TEST(UiActions, NamesAndTagsRoundTrip) {
  const auto add = action_from_name("AddHit");
  ASSERT_TRUE(add);
  // The tags are pinned as plain numbers, so inserting or reordering actions in a way that shifts
  // them fails here.
  EXPECT_EQ(action_tag(*add), 40);
  EXPECT_EQ(action_tag(*action_from_name("DismissToast")), 66);
  EXPECT_EQ(action_tag(*action_from_name("OpenTempoModal")), 64);
  EXPECT_FALSE(action_from_name("Nope"));
}

}  // namespace
}  // namespace app_test
