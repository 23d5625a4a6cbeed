#include <gtest/gtest.h>

#include "demix_core/classic_model.hpp"
#include "standin.hpp"

using namespace demix_core;

namespace {

namespace fs = std::filesystem;

std::string load_text(const fs::path& path) {
  auto loaded = load_classic_model(path);
  return loaded ? std::string("loaded ") + loaded->local_path.string() : loaded.error();
}

}  // namespace

TEST(BuiltInManifest, ReadsAsTheHtdemucsOrtModel) {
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
  EXPECT_EQ(m->hop, 171990u);
  EXPECT_EQ(m->stems, (std::vector<std::string>{"drums", "bass", "other", "vocals"}));
  ASSERT_EQ(m->inputs.size(), 2u);
  EXPECT_EQ(m->inputs[1].name, "x");
  EXPECT_EQ(m->inputs[1].layout, "BSCF");
  EXPECT_EQ(m->inputs[1].shape, (std::vector<std::string>{"1", "4", "2048", "336"}));
  ASSERT_EQ(m->outputs.size(), 1u);
  EXPECT_EQ(m->outputs[0].name, "add_67");
  EXPECT_EQ(m->outputs[0].shape, (std::vector<std::string>{"1", "4", "2", "343980"}));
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
  const fs::path longer = dir.path() / "htdemucs.ort";
  tolvane_testing::write_file(longer, "four-stem model bytes!");
  const fs::path missing = dir.path() / "missing.ort";
  const std::string digest = demix_test::digest_of(model);
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string pinned;
    fs::path path;
    std::string text;
  };
  const Case cases[] = {
      {digest, model, "loaded " + model.string()},
      {upper, model, "loaded " + model.string()},  // digests compare ignoring letter case
      {digest, longer, "model checksum mismatch: " + longer.string()},
      {digest, missing, "model file does not exist: " + missing.string()},
      {digest, dir.path(), "Is a directory"},
  };
  for (const Case& c : cases) {
    set_classic_artifact_for_testing(c.pinned, 0);
    EXPECT_EQ(load_text(c.path), c.text);
  }
  set_classic_artifact_for_testing(digest, 0);
  const auto loaded = load_classic_model(model);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->manifest.name, "HTDemucs-ORT");
  EXPECT_EQ(loaded->manifest.hop, 171990u);
}
