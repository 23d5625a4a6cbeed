/*
 * Checks the JSON readers and writers of the session types in both directions. The tables parse a
 * text into a tree, hand it to one reader, and compare either the exact error text or the compact
 * output. Error wording and member order are therefore part of what is tested, and changing either
 * means changing the tables. The remaining tests cover defaults, optional members and numbers that
 * JSON cannot express.
 */
#include "tolvane_engine/domain/session_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "json_core/parse.hpp"
#include "json_core/write.hpp"

namespace {

using namespace tolvane_engine;
using json_core::Value;

// A text that does not parse fails the test and yields a default Value, so the case runs on
// without dereferencing an empty result.
Value tree(std::string_view text) {
  auto parsed = json_core::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed ? *parsed : Value();
}

// Reads a text and renders the error text (empty on success).
template <class Reader>
std::string read_error(Reader reader, std::string_view text) {
  // The tree is a temporary that is gone after this statement, so neither the value nor the error
  // may point into it.
  auto r = reader(tree(text));
  return r ? std::string() : r.error().message();
}

// Reads, writes and reads again: the bytes of both writes agree.
template <class Reader>
std::string rewrite(Reader reader, std::string_view text) {
  // The first read takes the case's text, the second the writer's own output. Equal values show
  // that writing lost nothing; the returned text lets the caller check the bytes as well.
  auto first = reader(tree(text));
  EXPECT_TRUE(first.has_value()) << text << ": " << (first ? "" : first.error().message());
  if (!first) return {};
  const std::string written = json_core::write_compact(to_json(*first));
  auto second = reader(tree(written));
  EXPECT_TRUE(second.has_value()) << written;
  // A failed EXPECT only records and carries on, so the dereference needs its own guard.
  if (second) {
    EXPECT_EQ(*second, *first);
  }
  return written;
}

TEST(SessionJson, MalformedInputsGetTheirExactTexts) {
  const auto stem = [](const Value& v) { return mixer_stem_state_from_json(v); };
  const auto mixer = [](const Value& v) { return mixer_state_from_json(v); };
  const auto practice = [](const Value& v) { return practice_settings_from_json(v); };
  const auto options = [](const Value& v) { return analysis_options_from_json(v); };
  const auto meta = [](const Value& v) { return audio_metadata_from_json(v); };
  const auto level = [](const Value& v) { return waveform_level_from_json(v); };
  const auto point = [](const Value& v) { return waveform_point_from_json(v); };
  const auto print = [](const Value& v) { return source_fingerprint_from_json(v); };
  const auto loop = [](const Value& v) { return loop_region_from_json(v); };
  const auto status = [](const Value& v) { return analysis_model_status_from_json(v); };
  const auto kind = [](const Value& v) { return input_kind_from_json(v); };
  using Fn = std::function<std::string(std::string_view)>;
  // The readers return different types. This turns each into a function from text to error text,
  // so that one table can hold them all.
  const auto with = [](auto reader) -> Fn { return [reader](std::string_view t) { return read_error(reader, t); }; };
  // These fragments have no braces and lack one required member each: durationMs here,
  // auditionMode and sampleRate in the next two. A row adds the missing member, a broken one, or
  // nothing. A row may also repeat a key, as with "volume":null after "volume":1; the later value
  // is the one read.
  const std::string stem_ok = R"("id":"drums","kind":"drums","label":"Drums","volume":1,"muted":false,"solo":false)";
  const std::string practice_ok =
      R"("synthVolume":0.92,"synthMuted":false,"synthSolo":false,"metronomeEnabled":false,"metronomeVolume":0.65,"speed":1.0)";
  const std::string meta_ok = R"("path":"a.wav","durationMs":1,"channels":2,"format":"wav","fileSize":4)";

  struct Case { Fn read; std::string text; std::string message; };
  // The wording separates type from range. A whole number that does not fit the field, such as
  // 4294967296 for u32, is an invalid value. A number written with a fraction or an exponent is a
  // floating point, so 1e3 is an invalid type for u64. One past the largest u64 is also parsed as
  // floating point and appears rounded. Variant names match by exact case, and errors from nested
  // objects come through without a path.
  const Case cases[] = {
      {with(stem), "{" + stem_ok + R"(,"durationMs":1.5})", "invalid type: floating point `1.5`, expected u64"},
      {with(stem), "{" + stem_ok + R"(,"durationMs":-1})", "invalid value: integer `-1`, expected u64"},
      {with(stem), "{" + stem_ok + R"(,"durationMs":"5"})", "invalid type: string \"5\", expected u64"},
      {with(stem), "{" + stem_ok + R"(,"durationMs":1e3})", "invalid type: floating point `1000.0`, expected u64"},
      {with(stem), "{" + stem_ok + R"(,"durationMs":18446744073709551616})",
       "invalid type: floating point `18446744073709552000.0`, expected u64"},
      {with(stem), "{" + stem_ok + "}", "missing field `durationMs`"},
      {with(stem), R"({"id":"drums"})", "missing field `kind`"},
      {with(stem), "[]", "invalid type: sequence, expected struct MixerStemState"},
      {with(stem), "{" + stem_ok + R"(,"durationMs":1,"volume":null})", "invalid type: null, expected f32"},
      {with(stem), "{" + stem_ok + R"(,"durationMs":1,"muted":1})", "invalid type: integer `1`, expected a boolean"},
      {with(mixer), R"({"masterVolume":1.0,"stems":null})", "invalid type: null, expected a sequence"},
      {with(mixer), R"({"masterVolume":1.0})", "missing field `stems`"},
      {with(mixer), R"({"masterVolume":true,"stems":[]})", "invalid type: boolean `true`, expected f32"},
      {with(mixer), R"("mix")", "invalid type: string \"mix\", expected struct MixerState"},
      {with(practice), "{" + practice_ok + R"(,"auditionMode":"Blend"})",
       "unknown variant `Blend`, expected one of `audio`, `blend`, `synth`"},
      {with(practice), "{" + practice_ok + R"(,"auditionMode":3})", "invalid type: integer `3`, expected string or map"},
      {with(practice), "{" + practice_ok + "}", "missing field `auditionMode`"},
      {with(practice), "{" + practice_ok + R"(,"auditionMode":"synth","loopRegion":{"startMs":0,"endMs":5}})",
       "missing field `enabled`"},
      {with(practice), "{" + practice_ok + R"(,"auditionMode":"synth","loopRegion":[]})",
       "invalid type: sequence, expected struct LoopRegion"},
      {with(practice), "7", "invalid type: integer `7`, expected struct PracticeSettings"},
      {with(options), R"({"sensitivity":null})", "invalid type: null, expected f32"},
      {with(options), R"({"quantization":16})", "invalid type: integer `16`, expected a string"},
      {with(options), "null", "invalid type: null, expected struct AnalysisOptions"},
      {with(meta), "{" + meta_ok + R"(,"sampleRate":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {with(meta), "{" + meta_ok + R"(,"sampleRate":48000,"channels":-2})", "invalid value: integer `-2`, expected usize"},
      {with(meta), "{" + meta_ok + R"(,"sampleRate":48000,"sourceModifiedUnixMs":"now"})",
       "invalid type: string \"now\", expected u64"},
      {with(meta), "{" + meta_ok + "}", "missing field `sampleRate`"},
      {with(meta), "[1]", "invalid type: sequence, expected struct AudioMetadata"},
      {with(level), R"({"msPerPoint":10,"samplesPerPoint":1.5,"points":[]})",
       "invalid type: floating point `1.5`, expected usize"},
      {with(level), R"({"msPerPoint":10,"samplesPerPoint":1,"points":[{"offsetMs":0,"min":0,"max":0}]})",
       "missing field `rms`"},
      {with(level), R"({"msPerPoint":10,"samplesPerPoint":1,"points":{}})", "invalid type: map, expected a sequence"},
      {with(level), "{}", "missing field `msPerPoint`"},
      {with(point), "false", "invalid type: boolean `false`, expected struct WaveformPoint"},
      {with(print), R"({"sizeBytes":1,"modifiedUnixMs":2,"extensions":null})", "invalid type: null, expected a map"},
      {with(print), R"({"sizeBytes":1,"modifiedUnixMs":2,"extensions":[]})", "invalid type: sequence, expected a map"},
      {with(print), R"({"sizeBytes":1})", "missing field `modifiedUnixMs`"},
      {with(print), R"({"sizeBytes":1,"modifiedUnixMs":2,"sha256":5})", "invalid type: integer `5`, expected a string"},
      {with(print), "[1,2]", "invalid type: sequence, expected struct SourceFingerprint"},
      {with(loop), R"({"startMs":0,"endMs":1,"enabled":null})", "invalid type: null, expected a boolean"},
      {with(status), R"({"backend":"b","modelName":"m","available":true})", "missing field `detail`"},
      {with(status), "1.5", "invalid type: floating point `1.5`, expected struct AnalysisModelStatus"},
      {with(kind), R"("Audio_mix")",
       "unknown variant `Audio_mix`, expected one of `audio_mix`, `drum_stem`, `midi`, `rhythm_events`"},
      {with(kind), "null", "invalid type: null, expected string or map"},
      // Members are read in ascending key order; absent members are reported only afterwards.
      {with(stem), R"({"volume":"x","id":5})", "invalid type: integer `5`, expected a string"},
      {with(stem), R"({"solo":"x"})", "invalid type: string \"x\", expected a boolean"},
  };
  // The last two rows show the order of checks. In the first, "id" sorts before "volume", so the 5
  // is reported although "x" comes earlier in the text. In the second, the bad "solo" is reported
  // although "id" and others are absent.
  for (const auto& c : cases) EXPECT_EQ(c.read(c.text), c.message) << c.text;
}

TEST(SessionJson, DefaultsAndOptionalMembers) {
  // An empty object is enough for the options, since each member has a default; the mixer and
  // practice readers report missing members instead.
  const auto options = analysis_options_from_json(tree("{}"));
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(*options, AnalysisOptions{});
  EXPECT_EQ(options->quantization, "1/16");
  EXPECT_EQ(options->sensitivity, 0.62f);

  // The reader keeps the label as it stands, even one outside the grid table. It is
  // grid_index_for_label that falls back to sixteenths for it.
  const auto odd_grid = analysis_options_from_json(tree(R"({"quantization":"1/12"})"));
  ASSERT_TRUE(odd_grid.has_value());
  EXPECT_EQ(odd_grid->quantization, "1/12");

  const std::string practice =
      R"({"synthVolume":0.92,"synthMuted":false,"synthSolo":false,"metronomeEnabled":false,)"
      R"("metronomeVolume":0.65,"auditionMode":"blend","speed":1.0)";
  // An absent loop region and an explicit null both mean no loop. Not every member allows this: a
  // null "extensions" or "volume" is an error.
  for (const std::string tail : {"}", R"(,"loopRegion":null})"}) {
    const auto p = practice_settings_from_json(tree(practice + tail));
    ASSERT_TRUE(p.has_value());
    EXPECT_FALSE(p->loop_region.has_value());
  }
}

TEST(SessionJson, WritesEveryMemberInOrder) {
  struct Case { std::function<std::string(std::string_view)> rewrite; std::string in; std::string out; };
  const auto r = [](auto reader) {
    // The reader is captured by value, because the returned function outlives the parameter it
    // came from.
    return [reader](std::string_view t) { return rewrite(reader, t); };
  };
  // Inputs come with members shuffled, missing or unknown; outputs have a fixed order. The stem
  // drops the unknown "gain", while the fingerprint keeps unknown members and writes them after
  // its own, sorted by key. Empty optionals such as confidence and sha256 are written as null.
  // Floats always show a fraction, so 1 becomes 1.0, and single-precision values are written in
  // short form: 0.85 comes back as 0.85, without the digits that widening to double would add. The
  // repeated "z" keeps its later value.
  const Case cases[] = {
      {r(mixer_stem_state_from_json),
       R"({"solo":false,"id":"drums","kind":"drums","label":"Drums","volume":1,"muted":false,"durationMs":5,"gain":3})",
       R"({"id":"drums","kind":"drums","label":"Drums","volume":1.0,"muted":false,"solo":false,"durationMs":5,"confidence":null})"},
      {r(mixer_state_from_json), R"({"masterVolume":0.85,"stems":[]})", R"({"masterVolume":0.85,"stems":[]})"},
      {r(analysis_options_from_json), R"({"sensitivity":0.62})",
       R"({"autoSeparate":true,"sensitivity":0.62,"quantization":"1/16","quantizeStrength":0.85})"},
      {r(practice_settings_from_json),
       R"({"synthVolume":0.95,"synthMuted":true,"synthSolo":false,"metronomeEnabled":true,"metronomeVolume":1e-7,)"
       R"("auditionMode":"synth","speed":0.5,"loopRegion":{"startMs":0,"endMs":9056,"enabled":false}})",
       R"({"synthVolume":0.95,"synthMuted":true,"synthSolo":false,"metronomeEnabled":true,"metronomeVolume":1e-7,)"
       R"("auditionMode":"synth","speed":0.5,"loopRegion":{"startMs":0,"endMs":9056,"enabled":false}})"},
      {r(audio_metadata_from_json),
       R"({"path":"a.wav","durationMs":1,"sampleRate":48000,"channels":2,"format":"wav","fileSize":4})",
       R"({"path":"a.wav","durationMs":1,"sampleRate":48000,"channels":2,"format":"wav","fileSize":4,"sourceModifiedUnixMs":null})"},
      {r(waveform_level_from_json), R"({"msPerPoint":12.5,"samplesPerPoint":2,"points":[]})",
       R"({"msPerPoint":12.5,"samplesPerPoint":2,"points":[]})"},
      {r(waveform_point_from_json), R"({"offsetMs":3,"min":-0.1,"max":0.1,"rms":0.056})",
       R"({"offsetMs":3,"min":-0.1,"max":0.1,"rms":0.056})"},
      {r(analysis_model_status_from_json), R"({"detail":"d","available":false,"modelName":"m","backend":"b"})",
       R"({"backend":"b","modelName":"m","available":false,"detail":"d"})"},
      {r(source_fingerprint_from_json), R"({"sizeBytes":1,"modifiedUnixMs":2})",
       R"({"sizeBytes":1,"modifiedUnixMs":2,"sha256":null,"extensions":{}})"},
      {r(source_fingerprint_from_json),
       R"({"zeta":[1,{"b":2}],"sha256":"AB","extensions":{"z":1,"a":null,"z":2},"alpha":"x","sizeBytes":1,"modifiedUnixMs":2})",
       R"({"sizeBytes":1,"modifiedUnixMs":2,"sha256":"AB","extensions":{"a":null,"z":2},"alpha":"x","zeta":[1,{"b":2}]})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.rewrite(c.in), c.out) << c.in;
}

TEST(SessionJson, NonFiniteFloatsNeverReachTheText) {
  // JSON has no notation for NaN or infinity, so the writer has to put something else in their
  // place, and the readers must accept it.
  MixerState mixer;
  mixer.master_volume = INFINITY;
  // The first NaN is the volume, the last one the confidence. The volume has a default and becomes
  // 1.0; the confidence is optional and becomes null.
  mixer.stems.push_back(MixerStemState{"drums", "drums", "Drums", std::nanf(""), false, false, 1, std::nanf("")});
  EXPECT_EQ(json_core::write_compact(to_json(mixer)),
            R"({"masterVolume":1.0,"stems":[{"id":"drums","kind":"drums","label":"Drums","volume":1.0,)"
            R"("muted":false,"solo":false,"durationMs":1,"confidence":null}]})");
  PracticeSettings practice;
  practice.speed = std::nan("");
  practice.synth_volume = -INFINITY;
  // Both broken members are written as their defaults and the others already hold theirs, so the
  // result equals a fresh PracticeSettings.
  const auto back = practice_settings_from_json(to_json(practice));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, PracticeSettings{});
  // For a waveform point the replacement is 0.0 in all three members, whatever the sign of the
  // infinity.
  WaveformPoint point{1, std::nanf(""), INFINITY, -INFINITY};
  EXPECT_EQ(json_core::write_compact(to_json(point)), R"({"offsetMs":1,"min":0.0,"max":0.0,"rms":0.0})");
  AnalysisOptions options;
  options.sensitivity = std::nanf("");
  options.quantize_strength = INFINITY;
  // The result is dereferenced without a check, so this also relies on the reader accepting what
  // the writer produced.
  EXPECT_EQ(*analysis_options_from_json(to_json(options)), AnalysisOptions{});
}

}  // namespace
