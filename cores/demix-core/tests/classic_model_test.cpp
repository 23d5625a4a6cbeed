/*
 * Tests the built-in model manifest, the loading of a model file by its digest, and the manifest
 * parser's field rules. The accepted digest and size are set through a testing hook and stay in
 * force for later calls, so each test that depends on them sets its own first. Expected errors are
 * compared as full text, including the column, which makes the exact spacing of the JSON snippets
 * part of the tests.
 */
#include <gtest/gtest.h>

#include "demix_core/classic_model.hpp"
#include "tolvane_testing/standin_models.hpp"

using namespace demix_core;

namespace {

namespace fs = std::filesystem;

// Folds success and failure into one string, so a table row can state either outcome. The "loaded"
// prefix also shows which path the loader reports back.
std::string load_text(const fs::path& path) {
  auto loaded = load_classic_model(path);
  return loaded ? std::string("loaded ") + loaded->local_path.string() : loaded.error();
}

}  // namespace

TEST(BuiltInManifest, ReadsAsTheHtdemucsOrtModel) {
  // The mixed case is deliberate input: the resolved artifact must return the digest unchanged,
  // and its first eight characters, ABCDEF01, appear in the bundled file name.
  const std::string digest = "ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef0123456789";
  set_classic_artifact_for_testing(digest, 123456);
  const auto m = sunder_core::parse_model_manifest(htdemucs_ort_manifest_text());
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->name, "HTDemucs-ORT");
  EXPECT_EQ(m->format, "ort");
  EXPECT_EQ(m->version, "0.1.0");
  EXPECT_EQ(m->opset, std::optional<std::uint32_t>(18));
  EXPECT_EQ(m->sample_rate, 44100u);
  EXPECT_EQ(m->window, 343980u);
  // Half of the window: 343980 / 2 = 171990.
  EXPECT_EQ(m->hop, 171990u);
  EXPECT_EQ(m->stems, (std::vector<std::string>{"drums", "bass", "other", "vocals"}));
  ASSERT_EQ(m->inputs.size(), 2u);
  EXPECT_EQ(m->inputs[1].name, "x");
  EXPECT_EQ(m->inputs[1].layout, "BSCF");
  EXPECT_EQ(m->inputs[1].shape, (std::vector<std::string>{"1", "4", "2048", "336"}));
  ASSERT_EQ(m->outputs.size(), 1u);
  EXPECT_EQ(m->outputs[0].name, "add_67");
  EXPECT_EQ(m->outputs[0].shape, (std::vector<std::string>{"1", "4", "2", "343980"}));
  // The manifest's own location and digest fields stay empty; the digest, size and address checked
  // below come from the resolved artifact.
  EXPECT_TRUE(m->backend.empty() && m->url.empty() && m->sha256.empty() && m->filesize == 0);
  const auto artifact = m->resolve_artifact();
  ASSERT_TRUE(artifact) << artifact.error();
  EXPECT_EQ(artifact->file, "htdemucs.ort");
  EXPECT_EQ(artifact->sha256, digest);
  EXPECT_EQ(artifact->size_bytes, 123456u);
  EXPECT_EQ(artifact->url, "bundled://models/htdemucs-ort/HTDemucs-ORT-ABCDEF01.ort");
}

TEST(LoadClassicModel, AcceptsTheContentUnderAnyNameAndNothingElse) {
  tolvane_testing::TempDir dir;
  const fs::path model = dir.path() / "renamed.bin";
  tolvane_testing::write_file(model, "four-stem model bytes");
  // This file has the expected model name but one extra byte, while the accepted one is called
  // renamed.bin. Together they show that content decides, not the name.
  const fs::path longer = dir.path() / "htdemucs.ort";
  tolvane_testing::write_file(longer, "four-stem model bytes!");
  const fs::path missing = dir.path() / "missing.ort";
  const std::string digest = tolvane_testing::digest_of(model);
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string pinned;
    fs::path path;
    std::string text;
  };
  // The missing file and the directory are pinned to a valid digest too, yet they report their own
  // errors instead of a checksum mismatch.
  const Case cases[] = {
      {digest, model, "loaded " + model.string()},
      {upper, model, "loaded " + model.string()},  // digests compare ignoring letter case
      {digest, longer, "model checksum mismatch: " + longer.string()},
      {digest, missing, "model file does not exist: " + missing.string()},
      {digest, dir.path(), "Is a directory"},
  };
  for (const Case& c : cases) {
    // The size of 0 does not match the file, and the matching rows still load, so the digest alone
    // decides here.
    set_classic_artifact_for_testing(c.pinned, 0);
    EXPECT_EQ(load_text(c.path), c.text);
  }
  set_classic_artifact_for_testing(digest, 0);
  const auto loaded = load_classic_model(model);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->manifest.name, "HTDemucs-ORT");
  EXPECT_EQ(loaded->manifest.hop, 171990u);
}

TEST(ManifestReading, FollowsTheFieldRulesOfTheFormat) {
  // Written with `sample_rate_hz`, which fills the same field as `sample_rate`. Giving both is
  // therefore a duplicate.
  constexpr const char* kRequired = R"("name": "M", "sample_rate_hz": 44100, "window": 8)";
  struct Case {
    std::string members;  // after the required ones but "hop"
    std::string error;    // empty: readable
  };
  // Columns count from 1 in the assembled text. The required part and its opening brace take 50
  // characters, so a missing `hop` is reported at the closing brace, column 51. A duplicate is
  // reported at the end of its key: 60 characters up to the first hop value plus 7 give 67. The
  // `sample_rate` row also holds a number too large for u32, but the repeated key is reported
  // first. Unknown keys are skipped whatever they contain, and a null opset counts as absent.
  const Case cases[] = {
      {R"(, "hop": 4)", ""},
      {"", "missing field `hop` at line 1 column 51"},
      {R"(, "hop": 4, "hop": 4)", "duplicate field `hop` at line 1 column 67"},
      {R"(, "hop": 4, "opset": null, "x": {"a": [1]}, "y": [null], "z": -3.5, "w": null)", ""},
      {R"(, "hop": 4, "opset": -1)", "invalid value: integer `-1`, expected u32 at line 1 column 73"},
      {R"(, "hop": 4, "sample_rate": 4294967296)", "duplicate field `sample_rate` at line 1 column 75"},
      {R"(, "hop": 1.5)", "invalid type: floating point `1.5`, expected u64 at line 1 column 62"},
      {R"(, "hop": 4, "stems": "drums")", "invalid type: string \"drums\", expected a sequence at line 1 column 78"},
      {R"(, "hop": 4, "inputs": [{"name": "input"}])", ""},
      {R"(, "hop": 4, "inputs": [{"layout": "BCT"}])", "missing field `name` at line 1 column 90"},
      {R"(, "hop": 4, "artifacts": [{"file": "m.ort", "sha256": "ab", "size_bytes": 0}])",
       "missing field `url` at line 1 column 126"},
  };
  for (const Case& c : cases) {
    // `hop` is left to the rows, so that they can omit, repeat or mistype it.
    const std::string text = std::string("{") + kRequired + c.members + "}";
    const auto read = sunder_core::parse_model_manifest(text);
    EXPECT_EQ(read ? std::string() : read.error(), c.error) << text;
  }
  // The widest sample rate is fine; one more is not.
  const auto widest = sunder_core::parse_model_manifest(R"({"name": "M", "sample_rate": 4294967295, "window": 8, "hop": 4})");
  ASSERT_TRUE(widest) << widest.error();
  EXPECT_EQ(widest->sample_rate, 4294967295u);
  const auto wider = sunder_core::parse_model_manifest(R"({"name": "M", "sample_rate": 4294967296, "window": 8, "hop": 4})");
  ASSERT_FALSE(wider);
  EXPECT_EQ(wider.error(), "invalid value: integer `4294967296`, expected u32 at line 1 column 39");

  // Optional fields that are left out read as empty, zero or no value, not as errors.
  const auto minimal = sunder_core::parse_model_manifest(std::string("{") + kRequired + R"(, "hop": 4, "inputs": [{"name": "input"}]})");
  ASSERT_TRUE(minimal);
  EXPECT_EQ(minimal->opset, std::nullopt);
  EXPECT_EQ(minimal->filesize, 0u);
  EXPECT_TRUE(minimal->version.empty() && minimal->entry.empty() && minimal->stems.empty() && minimal->artifacts.empty());
  EXPECT_TRUE(minimal->inputs[0].layout.empty() && minimal->inputs[0].dtype.empty() && minimal->inputs[0].shape.empty());
}
