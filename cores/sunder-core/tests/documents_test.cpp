/*
 * Checks manifest texts, artifact choices and errors against exact expected strings. The reader
 * cases join a shared core, a case body and braces into one document and compare the error, where
 * empty means success. The resolver cases build a manifest in code and run resolve_artifact and
 * then cache_file_name, as prepare_model does. A change to the wording or column counting of the
 * readers shows up here.
 */
#include <gtest/gtest.h>

#include "sunder_core/model_manager.hpp"
#include "sunder_core/types.hpp"

namespace sunder_core {
namespace {

// Leaves out sample_rate, so that each case supplies it under either key or shows its absence. The
// columns in the expected errors depend on this text's length: with the opening brace it takes 45
// characters.
constexpr const char* kCore = R"("name": "M", "window": 343980, "hop": 171990)";

TEST(ModelManifestReader, AcceptsAndRefusesDocuments) {
  struct Case {
    std::string body;     // members after the core ones
    std::string error;    // empty: readable
  };
  // A duplicate is placed at the end of the repeated key: 45 characters, then 24 up to the second
  // "hop" and 5 for the key itself, give column 74. A value of the wrong kind is placed at its own
  // end, 45 + 17 + 7 = 69. The unknown key given twice is accepted because only known keys are
  // tracked.
  const Case cases[] = {
      {R"(, "sample_rate": 44100)", ""},
      {R"(, "sample_rate_hz": 44100)", ""},
      {R"(, "sample_rate": 44100, "opset": null, "unknown": [1, {"x": 2}], "unknown": 3)", ""},
      {R"(, "sample_rate": 44100, "sample_rate_hz": 44100)", "duplicate field `sample_rate` at line 1 column 85"},
      {R"(, "sample_rate": 44100, "hop": 1)", "duplicate field `hop` at line 1 column 74"},
      {"", "missing field `sample_rate` at line 1 column 46"},
      {R"(, "sample_rate": "44100")", "invalid type: string \"44100\", expected u32 at line 1 column 69"},
      {R"(, "sample_rate": 44100, "artifacts": [{"file": "a", "sha256": "b", "url": "c"}])",
       "missing field `size_bytes` at line 1 column 123"},
      {R"(, "sample_rate": 44100, "stems": ["drums", "bass_2", "other-mix"])", ""},
      {R"(, "sample_rate": 44100, "stems": ["drums", "../x"])", "stem name \"../x\" is not a plain name"},
      {R"(, "sample_rate": 44100, "stems": ["a/b"])", "stem name \"a/b\" is not a plain name"},
      {R"(, "sample_rate": 44100, "stems": [""])", "stem name \"\" is not a plain name"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("{") + kCore + c.body + "}";
    const auto read = parse_model_manifest(text);
    EXPECT_EQ(read ? std::string() : read.error(), c.error) << text;
  }
  // Accepting a document does not show where a value went, so this checks that the alias fills
  // sample_rate and that a number reaches the optional opset.
  const auto hz = parse_model_manifest(std::string("{") + kCore + R"(, "sample_rate_hz": 48000, "opset": 17})");
  ASSERT_TRUE(hz);
  EXPECT_EQ(hz->sample_rate, 48000u);
  EXPECT_EQ(hz->opset, std::optional<std::uint32_t>(17));
}

TEST(ModelManifest, ResolvesTheArtifactAndItsCacheFileName) {
  const Artifact a{"htdemucs.ort", "0123456789abcdef", 10, "https://h/a"};
  const Artifact b{"model", "fedcba9876543210", 0, "https://h/b"};
  struct Case {
    std::vector<Artifact> artifacts;
    std::string entry, url, sha256;
    std::uint64_t filesize;
    std::string expected;  // the cache file name, or the message
  };
  // The digest "ab/cdefgh" is long enough, but its first eight characters keep the slash, so the
  // name is refused; "abc" fails earlier on its length.
  const Case cases[] = {
      {{a}, "", "", "", 0, "M-01234567.ort"},
      {{a, b}, "model", "", "", 0, "M-fedcba98.model"},
      {{a, b}, "", "", "", 0, "multiple artifacts present but no 'entry' specified"},
      {{a}, "other.ort", "", "", 0, "entry 'other.ort' not found in artifacts[]"},
      {{}, "ignored", "https://h/dir/legacy.onnx", "aabbccddeeff0011", 5, "M-aabbccdd.onnx"},
      {{}, "", "https://h/legacy.onnx", "aabbccddeeff0011", 0, "manifest missing artifacts and legacy url/sha256/filesize"},
      {{}, "", "", "aabbccddeeff0011", 5, "manifest missing artifacts and legacy url/sha256/filesize"},
      {{Artifact{"x.ort", "ab/cdefgh", 0, "https://h/x"}}, "", "", "", 0,
       "manifest error: cache file name 'M-ab/cdefg.ort' is not a plain file name"},
      {{Artifact{"x.ort", "abc", 0, "https://h/x"}}, "", "", "", 0,
       "manifest error: artifact sha256 'abc' is too short to name a cache file"},
  };
  for (const Case& c : cases) {
    ModelManifest m;
    m.name = "M";
    m.artifacts = c.artifacts;
    m.entry = c.entry;
    m.url = c.url;
    m.sha256 = c.sha256;
    m.filesize = c.filesize;
    const auto artifact = m.resolve_artifact();
    // resolve_artifact fails with a bare string, while cache_file_name fails with a SunderError
    // whose text gains the "manifest error: " prefix.
    if (!artifact) {
      EXPECT_EQ(artifact.error(), c.expected);
      continue;
    }
    const auto name = cache_file_name(m, *artifact);
    EXPECT_EQ(name ? *name : to_string(name.error()), c.expected);
  }
}

TEST(SunderError, RendersEachVariant) {
  struct Case {
    SunderError error;
    std::string text;
  };
  const Case cases[] = {
      {SunderError::other("boom"), "boom"},
      {SunderError::registry("Model `x` not found in registry"), "Registry error: Model `x` not found in registry"},
      {SunderError::checksum("/c/m.ort"), "Checksum mismatch for /c/m.ort"},
      {SunderError::cache_dir_unavailable(), "Cache dir not available"},
      {SunderError::manifest("m"), "manifest error: m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_string(c.error), c.text);
  }
}

}  // namespace
}  // namespace sunder_core
