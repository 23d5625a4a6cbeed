/*
 * Checks how project documents are parsed, written and repaired, using JSON text held in the test
 * and no files on disk. Parsing reports the first problem it meets as a fixed message, fills
 * absent members with defaults and keeps members it does not know. Writing gives a stable text
 * that parses back to an equal document. Sanitizing is a separate step on the in-memory document:
 * it replaces values that JSON or the program's ranges cannot hold, and raises the schema version,
 * which parsing leaves as it was read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "tolvane_engine/project/project_document.hpp"

namespace tolvane_engine {
namespace {

// Folds both outcomes into one string, so accepted inputs can sit in the same table as refused
// ones, with "ok" as their expected text.
std::string message_of(std::string_view text) {
  auto r = parse_project_document(text);
  return r ? std::string("ok") : r.error().message();
}

// The texts are compared whole, so a change of wording, quoting or column number in the parser
// shows up here.
TEST(ProjectDocument, RefusalsCarryTheirTexts) {
  struct Case { std::string input; std::string text; };
  // Row order follows the order of the checks: JSON syntax, product, schema version, then the
  // data. An input that fails several gets the earliest message: {"product": "Tolvane"} also lacks
  // a version and a project, yet the product is what is reported. Columns count from 1, so the
  // stray x after the 70-character object and one space is at column 72. A version must be an
  // unsigned integer: 2.0, -1 and "2" are invalid, while 3 and 0 are readable but out of range.
  // Null is refused for extensions and workspace but accepted for practice, and repeated keys are
  // accepted.
  const Case cases[] = {
      {"", "Invalid project JSON: EOF while parsing a value at line 1 column 0"},
      {R"({"product": "tolvane", "schemaVersion": 2, "project": {"session": {}}} x)",
       "Invalid project JSON: trailing characters at line 1 column 72"},
      {"[1]", "This file is missing its project product identifier."},
      {"\"tolvane\"", "This file is missing its project product identifier."},
      {R"({"product": "Tolvane"})", "This project belongs to 'Tolvane', not Tolvane."},
      {R"({"product": "other", "project": {}})", "This project belongs to 'other', not Tolvane."},
      {R"({"product": "tolvane", "schemaVersion": 2.0})", "This file is missing a valid project schema version."},
      {R"({"product": "tolvane", "schemaVersion": -1})", "This file is missing a valid project schema version."},
      {R"({"product": "tolvane", "schemaVersion": "2"})", "This file is missing a valid project schema version."},
      {R"({"product": "tolvane", "schemaVersion": 3})",
       "This project uses schema version 3, but this Tolvane build supports up to version 2."},
      {R"({"product": "tolvane", "schemaVersion": 0, "project": {"session": {}}})",
       "This Tolvane project has no supported schema version."},
      {R"({"product": "tolvane", "schemaVersion": 2})", "Invalid project data: missing field `project`"},
      {R"({"product": "tolvane", "schemaVersion": 2, "project": {}})", "Invalid project data: missing field `session`"},
      {R"({"product": "tolvane", "schemaVersion": 2, "project": {"session": {}}, "extensions": null})",
       "Invalid project data: invalid type: null, expected a map"},
      {R"({"product": "tolvane", "schemaVersion": 2, "project": {"session": {"extensions": null}}})",
       "Invalid project data: invalid type: null, expected a map"},
      {R"({"product": "tolvane", "schemaVersion": 2, "project": {"session": {}, "workspace": null}})",
       "Invalid project data: invalid type: null, expected struct TolvaneProjectWorkspace"},
      {R"({"product": "tolvane", "schemaVersion": 2, "project": {"session": {}, "workspace": {"playbackPositionMs": -1}}})",
       "Invalid project data: invalid value: integer `-1`, expected u64"},
      {R"({"product": "tolvane", "schemaVersion": 2, "project": {"session": {}, "workspace": {"playbackPositionMs": 1.5}}})",
       "Invalid project data: invalid type: floating point `1.5`, expected u64"},
      {R"({"product": "tolvane", "schemaVersion": 2, "project": {"session": []}})",
       "Invalid project data: invalid type: sequence, expected struct TolvaneProjectSession"},
      {R"({"product": "tolvane", "schemaVersion": 2, "project": {"session": {"sourcePath": 1, "inputKind": "x"}}})",
       "Invalid project data: unknown variant `x`, expected one of `audio_mix`, `drum_stem`, `midi`, `rhythm_events`"},
      {R"({"product": "tolvane", "schemaVersion": 2, "project": {"session": {}, "workspace": {"practice": null}}})", "ok"},
      {R"({"product": "tolvane", "product": "tolvane", "schemaVersion": 1, "schemaVersion": 2, "project": {"session": {}}})", "ok"},
  };
  // The failing input is printed because several rows share one expected text.
  for (const auto& c : cases) EXPECT_EQ(message_of(c.input), c.text) << c.input;
}

// Only the version, the product and an empty session are given. Version 1 must come back as 1,
// since parsing does not upgrade it; the missing app version becomes an empty string, and the
// missing workspace and options equal default-constructed ones.
TEST(ProjectDocument, SmallestDocumentTakesDefaults) {
  auto d = parse_project_document(R"({"schemaVersion": 1, "product": "tolvane", "project": {"session": {}}})");
  ASSERT_TRUE(d) << d.error().message();
  EXPECT_EQ(d->schema_version, 1u);
  EXPECT_EQ(d->app_version, "");
  const auto& s = d->project.session;
  EXPECT_EQ(s.input_kind, InputKind::AudioMix);
  EXPECT_FALSE(s.score);
  EXPECT_EQ(s.model_status, default_model_status());
  EXPECT_EQ(s.mixer, MixerState{});
  EXPECT_EQ(d->project.analysis_options, AnalysisOptions{});
  EXPECT_EQ(d->project.workspace, TolvaneProjectWorkspace{});
}

// Unknown members are placed at four levels: document, project, session and workspace. Keys are
// deliberately out of order in the input, so keeping the input order would fail the text
// comparison. 18446744073709551615 is the largest 64-bit unsigned value and would lose digits if
// it passed through a double.
TEST(ProjectDocument, UnknownMembersAndExtensionsSurviveInKeyOrder) {
  const std::string input = R"({"zeta": {"b": 1, "a": [true, {"y": 2, "x": 1}]}, "schemaVersion": 2,
    "product": "tolvane", "alpha": 18446744073709551615, "extensions": {"k": -3, "j": 0.5},
    "project": {"session": {"mystery": "m", "extensions": {"e": null}}, "workspace": {"w": 1}, "p": 2}})";
  auto d = parse_project_document(input);
  ASSERT_TRUE(d) << d.error().message();
  std::string text = write_project_document(*d);
  // Extensions come before the unknown members, and nested objects are sorted too: y, x in the
  // input becomes x, y. Array order carries meaning and stays as it was.
  const char* expected_tail = R"(  "extensions": {
    "j": 0.5,
    "k": -3
  },
  "alpha": 18446744073709551615,
  "zeta": {
    "a": [
      true,
      {
        "x": 1,
        "y": 2
      }
    ],
    "b": 1
  }
})";
  // Must stop the test when the text is too short, because the unsigned subtraction below would
  // wrap and substr would throw.
  ASSERT_GE(text.size(), std::strlen(expected_tail));
  EXPECT_EQ(text.substr(text.size() - std::strlen(expected_tail)), expected_tail);
  // The four-space indent marks the project level. The input gave no extensions there, yet an
  // empty object is written before the unknown member p.
  EXPECT_NE(text.find("    \"extensions\": {},\n    \"p\": 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"extensions\": {\n        \"e\": null\n      },\n      \"mystery\": \"m\""), std::string::npos) << text;
  auto again = parse_project_document(text);
  ASSERT_TRUE(again);
  // The input itself cannot be the reference, since its order and spacing differ from the
  // writer's. Equality of the documents shows nothing was lost, and equality of the two texts
  // shows that saving again changes nothing.
  EXPECT_EQ(*again, *d);
  EXPECT_EQ(write_project_document(*again), text);
}

// JSON has no form for NaN or infinity, so these must be gone before writing. Finite values
// outside their range move to the nearest limit, while non-finite ones take a default.
TEST(ProjectDocument, SanitizeRepairsWhatASaveCannotWrite) {
  TolvaneProjectDocument d;
  d.schema_version = 1;
  d.project.analysis_options.sensitivity = std::nanf("");
  d.project.analysis_options.quantize_strength = 7.0f;
  // Three spaces count as no choice, so the field must return to "1/16" and not keep the blank
  // text.
  d.project.analysis_options.quantization = "   ";
  d.project.session.mixer.master_volume = 5.0f;
  d.project.session.mixer.stems.push_back(MixerStemState{"drums", "drums", "Drums", -1.0f, false, false, 0, {}});
  // Infinity becomes 1.0 and not the upper limit 2.0, which tells the non-finite rule apart from
  // clamping; the -1.0 of the stem before it is clamped to 0.0.
  d.project.session.mixer.stems.push_back(
      MixerStemState{"other", "other", "Other", std::numeric_limits<float>::infinity(), false, false, 0, {}});
  d.project.session.audio_metadata = AudioMetadata{"a.wav", 1, 44100, 2, "wav", 1000, std::nullopt};
  // The session holds the time and the metadata does not. Sanitizing must copy 77 into the
  // metadata, then build a fingerprint from it and the file size of 1000. No file is read, so that
  // fingerprint has no hash.
  d.project.session.source_modified_unix_ms = 77;
  sanitize_project_document(d);
  EXPECT_EQ(d.schema_version, 2u);
  EXPECT_EQ(d.project.analysis_options.sensitivity, 0.62f);
  EXPECT_EQ(d.project.analysis_options.quantize_strength, 1.0f);
  EXPECT_EQ(d.project.analysis_options.quantization, "1/16");
  EXPECT_EQ(d.project.session.mixer.master_volume, 2.0f);
  EXPECT_EQ(d.project.session.mixer.stems[0].volume, 0.0f);
  EXPECT_EQ(d.project.session.mixer.stems[1].volume, 1.0f);
  EXPECT_EQ(d.project.session.audio_metadata->source_modified_unix_ms, 77u);
  ASSERT_TRUE(d.project.session.source_fingerprint);
  EXPECT_EQ(d.project.session.source_fingerprint->size_bytes, 1000u);
  EXPECT_EQ(d.project.session.source_fingerprint->modified_unix_ms, 77u);
  EXPECT_FALSE(d.project.session.source_fingerprint->sha256);

  struct Case { std::uint64_t file_size; std::optional<std::uint64_t> time; };
  // A fingerprint needs both a non-zero size and a modification time. Each pair here lacks one of
  // the two, and none may be made from the half that remains.
  for (Case c : {Case{0, 77}, Case{1000, std::nullopt}}) {
    TolvaneProjectDocument e;
    e.project.session.audio_metadata = AudioMetadata{"a.wav", 1, 44100, 2, "wav", c.file_size, std::nullopt};
    e.project.session.source_modified_unix_ms = c.time;
    sanitize_project_document(e);
    EXPECT_FALSE(e.project.session.source_fingerprint) << c.file_size;
  }
}

}  // namespace
}  // namespace tolvane_engine
