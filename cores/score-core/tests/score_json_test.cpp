/*
 * Checks the JSON form of a score from text to struct and back, through the real parser and
 * writers. Exact output strings fix member order and number format, and exact error messages fix
 * which problem is reported when a document has several. Other cases cover absent members, values
 * JSON cannot express, and a full round trip.
 */
#include "score_core/score_json.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "json_core/parse.hpp"
#include "json_core/write.hpp"

namespace {

using namespace score_core;

// Parses and reads in one step. The expectation marks malformed text as a test failure in its own
// right, so a typo in a case is not mistaken for a rejection by the score reader, whose errors
// come back to the caller.
json_core::Read<DrumScore> read_text(std::string_view text) {
  auto tree = json_core::parse(text);
  EXPECT_TRUE(tree.has_value()) << text;
  if (!tree) return base_core::unexpected(tree.error());
  return drum_score_from_json(*tree);
}

TEST(ScoreJson, WritesMembersInOrderWithShortFloats) {
  DrumScore score;
  score.title = "Groove";
  score.tempo_bpm = 106.0f;
  score.duration_ms = 566;
  score.events = {DrumScoreEvent::create("demo-001", 0, 420, DrumKitPiece::Crash, DrumArticulation::Accent, 120,
                                         0.96f, DrumEventSource::Audio)};
  // Floats use the shortest digits that identify the 32-bit value: 0.96, not the 0.95999997...
  // that widening to double would show. A whole tempo keeps its ".0".
  EXPECT_EQ(json_core::write_compact(to_json(score)),
            R"({"title":"Groove","tempoBpm":106.0,"timeSignature":{"numerator":4,"denominator":4},)"
            R"("durationMs":566,"events":[{"id":"demo-001","timestampMs":0,"durationMs":420,"piece":"crash",)"
            R"("articulation":"accent","velocity":120,"confidence":0.96,"source":"audio"}]})");
}

TEST(ScoreJson, BarOneIsStoredOnlyWhereItMovedAndReadBack) {
  DrumScore score;
  score.duration_ms = 4000;
  // A score with bar 1 at 0 must not gain the new key, and its absence must read back as 0.
  EXPECT_EQ(json_core::write_compact(to_json(score)).find("barOneMs"), std::string::npos);
  EXPECT_EQ(read_text(json_core::write_compact(to_json(score)))->bar_one_ms, 0u);
  score.bar_one_ms = 1850;
  const std::string text = json_core::write_compact(to_json(score));
  EXPECT_NE(text.find(R"("durationMs":4000,"barOneMs":1850,"events")"), std::string::npos) << text;
  const auto back = read_text(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->bar_one_ms, 1850u);
}

TEST(ScoreJson, FillsDefaultsOfAbsentMembers) {
  // Leaves out every optional member of the score except the events, and all four optional ones of
  // the hit.
  const auto score = read_text(R"({"title":"t","tempoBpm":120,"durationMs":0,
      "events":[{"id":"a","timestampMs":5,"piece":"snare","velocity":0}]})");
  ASSERT_TRUE(score.has_value()) << score.error().message();
  EXPECT_EQ(score->time_signature, (TimeSignature{4, 4}));
  ASSERT_EQ(score->events.size(), 1u);
  const auto& e = score->events[0];
  EXPECT_EQ(e.duration_ms, 90u);
  EXPECT_EQ(e.articulation, DrumArticulation::Normal);
  EXPECT_EQ(e.confidence, 1.0f);
  EXPECT_EQ(e.source, DrumEventSource::Manual);
  EXPECT_EQ(e.velocity, 0);  // kept until the next normalize

  // 1e40 is beyond the 32-bit float range and is read as infinity instead of failing; normalize()
  // then makes it 120. The unknown member "extra" is ignored.
  const auto bare = read_text(R"({"title":"t","tempoBpm":1e40,"durationMs":7,"extra":[1,2]})");
  ASSERT_TRUE(bare.has_value());
  EXPECT_TRUE(bare->events.empty());
  EXPECT_TRUE(std::isinf(bare->tempo_bpm));
  auto normalized = *bare;
  normalized.normalize();
  EXPECT_EQ(normalized.tempo_bpm, 120.0f);
}

// A repeated key is not an error: the last value replaces the earlier one.
TEST(ScoreJson, LaterDuplicateKeyWins) {
  const auto score = read_text(R"({"title":"first","tempoBpm":90,"durationMs":0,"title":"second"})");
  ASSERT_TRUE(score.has_value());
  EXPECT_EQ(score->title, "second");
}

TEST(ScoreJson, ReportsTheFirstProblem) {
  struct Case { const char* text; const char* message; };
  // Values present are read before absent members are looked for, so the hit without an id below
  // is reported for its unknown source instead. Absent members follow the order of the field
  // table: an empty object names `title`, although `durationMs` sorts first.
  const Case cases[] = {
      {R"({})", "missing field `title`"},
      {R"({"title":"t","durationMs":0})", "missing field `tempoBpm`"},
      {R"({"title":"t","tempoBpm":120})", "missing field `durationMs`"},
      {R"({"title":null,"tempoBpm":120,"durationMs":0})", "invalid type: null, expected a string"},
      {R"([])", "invalid type: sequence, expected struct DrumScore"},
      {R"({"title":"t","tempoBpm":"fast","durationMs":0})", "invalid type: string \"fast\", expected f32"},
      {R"({"title":"t","tempoBpm":120,"durationMs":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"title":"t","tempoBpm":120,"durationMs":1.5})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"title":"t","tempoBpm":120,"durationMs":0,"timeSignature":{"numerator":4}})",
       "missing field `denominator`"},
      {R"({"title":"t","tempoBpm":120,"durationMs":0,"timeSignature":{"numerator":256,"denominator":4}})",
       "invalid value: integer `256`, expected u8"},
      {R"({"title":"t","tempoBpm":120,"durationMs":0,"events":null})", "invalid type: null, expected a sequence"},
      {R"({"title":"t","tempoBpm":120,"durationMs":0,"events":[{"id":"a","timestampMs":0,"piece":"Kick","velocity":1}]})",
       "unknown variant `Kick`, expected one of `kick`, `snare`, `closed_hat`, `open_hat`, `pedal_hat`, `ride`, "
       "`crash`, `low_tom`, `mid_tom`, `high_tom`"},
      {R"({"title":"t","tempoBpm":120,"durationMs":0,"events":[{"id":"a","timestampMs":0,"piece":"kick","velocity":300}]})",
       "invalid value: integer `300`, expected u8"},
      {R"({"title":"t","tempoBpm":120,"durationMs":0,"events":[{"id":"a","timestampMs":0,"piece":"kick"}]})",
       "missing field `velocity`"},
      {R"({"title":"t","tempoBpm":120,"durationMs":0,"events":[{"timestampMs":0,"piece":"kick","velocity":1,"source":"user"}]})",
       "unknown variant `user`, expected one of `audio`, `drum_stem`, `midi`, `internal`, `manual`"},
      // Sorted key order: "durationMs" is read before "title", so its fault is the one reported.
      {R"({"title":5,"tempoBpm":120,"durationMs":"x"})", "invalid type: string \"x\", expected u64"},
  };
  for (const auto& c : cases) {
    const auto score = read_text(c.text);
    ASSERT_FALSE(score.has_value()) << c.text;
    EXPECT_EQ(score.error().message(), c.message) << c.text;
  }
}

// Both fallbacks must match those of normalize(), so saving a score before or after normalizing
// stores the same tempo and confidence. An infinite confidence becomes 0, not 1.
TEST(ScoreJson, WritesNonFiniteFloatsAsNormalizingWould) {
  DrumScore score;
  score.tempo_bpm = std::nanf("");
  DrumScoreEvent e;
  e.id = "a";
  e.confidence = INFINITY;
  score.events = {e};
  const auto text = json_core::write_pretty(to_json(score));
  const auto back = read_text(text);
  ASSERT_TRUE(back.has_value()) << text;
  EXPECT_EQ(back->tempo_bpm, 120.0f);
  EXPECT_EQ(back->events[0].confidence, 0.0f);
}

TEST(ScoreJson, RoundTripsToTheSameBytes) {
  // The title mixes multi-byte characters with quotes that need escaping, and 97.3 has no exact
  // binary form, so its printed digits must lead back to the same float.
  DrumScore score = DrumScore::new_empty("Ünïcode \"quoted\"", 97.3f, 3);
  score.time_signature = {7, 8};
  // The timestamp is the largest 64-bit integer; passing through a double would round it up to
  // 2^64 and lose it. The hit also ends far beyond the score's duration, and equality below holds
  // only because neither writing nor reading normalizes.
  score.events = {DrumScoreEvent::create("x", 18446744073709551615ull, 10000, DrumKitPiece::HighTom,
                                         DrumArticulation::Choke, 127, 0.1f, DrumEventSource::DrumStem)};
  const auto text = json_core::write_pretty(to_json(score));
  const auto back = read_text(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, score);
  // Comparing the text as well catches differences that struct equality cannot show, such as a
  // changed member order or number format.
  EXPECT_EQ(json_core::write_pretty(to_json(*back)), text);
}

}  // namespace
