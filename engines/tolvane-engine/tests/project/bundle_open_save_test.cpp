#include <gtest/gtest.h>
#include <sys/stat.h>

#include "bundle_fixtures.hpp"
#include "base_core/sha256.hpp"
#include "tolvane_engine/project/bundle_open.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace tolvane_engine {
namespace {

using tolvane_testing::TempDir;
using namespace tolvane_engine::testing;

std::vector<std::string> folder_names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

PortableAudio user_audio(const std::filesystem::path& source) {
  return PortableAudio{{drums_stem()}, PortableSourceFile{source, SourceOrigin::opened_by_user, std::nullopt}};
}

// One saved bundle shared by the tests of this file.
class SavedBundle : public ::testing::Test {
protected:
  void SetUp() override {
    source = dir / "Take 3.WAV";
    make_source_wav(source);
    auto saved = save_portable_project(dir / "song.mp3", audio_document(source), user_audio(source));
    ASSERT_TRUE(saved) << saved.error().message();
    result = std::move(saved).value();
  }
  TempDir dir;
  std::filesystem::path source;
  SavedPortableProject result;
};

TEST_F(SavedBundle, SavesPortablyAndOpensToTheSameDocument) {
  EXPECT_EQ(result.path, dir / "song.tolv");
  EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"Take 3.WAV", "song.tolv"}));
  const auto& s = result.document.project.session;
  EXPECT_FALSE(s.source_path);
  EXPECT_FALSE(s.source_modified_unix_ms);
  EXPECT_EQ(s.audio_metadata->path, "Take 3.WAV");
  EXPECT_EQ(result.document.created_at, result.document.saved_at);
  ASSERT_TRUE(result.manifest.source);
  EXPECT_EQ(result.manifest.source->entry, "assets/source.wav");
  EXPECT_EQ(result.manifest.source->media_type, "audio/wav");
  EXPECT_EQ(s.source_fingerprint->sha256, result.manifest.source->sha256);
  EXPECT_EQ(result.manifest.stems.at("drums").size_bytes, 44u + 4000u);

  auto opened = open_project_file(result.path);
  ASSERT_TRUE(opened) << opened.error().message();
  EXPECT_EQ(opened->document, result.document);
  EXPECT_EQ(opened->manifest, result.manifest);
  // The checked bytes come along, source first, so decoding never reads the bundle again.
  ASSERT_EQ(opened->assets.size(), 2u);
  const TolvaneBundleAsset* expected[] = {&*result.manifest.source, &result.manifest.stems.at("drums")};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(opened->assets[i].entry, expected[i]->entry);
    EXPECT_EQ(opened->assets[i].bytes.size(), expected[i]->size_bytes);
    EXPECT_EQ(base_core::sha256_hex(std::span<const std::uint8_t>(opened->assets[i].bytes)), expected[i]->sha256);
  }
  EXPECT_EQ(opened->assets[1].bytes.size(), 4044u);
}

TEST_F(SavedBundle, TamperedCopiesAreRefusedWithTheirTexts) {
  const auto drums = result.manifest.stems.at("drums");
  struct Case { std::string action; std::string text; };
  const Case cases[] = {
      {"too-many", "The project bundle has too many entries (9; maximum 8)."},
      {"dotdot", "Project bundle contains unsafe entry path 'a/../b'."},
      {"directory", "Project bundle contains unsafe entry path 'assets/'."},
      {"symlink", "Project bundle entry 'assets/link' is not a regular file."},
      {"duplicate", "Project bundle contains duplicate entry 'project.json'."},
      {"deflated-wav", "Project audio asset 'assets/stems/drums.wav' must be stored without ZIP compression."},
      {"flipped-stem", "Project asset 'assets/stems/drums.wav' failed SHA-256 verification."},
      {"wrong-size", "Project bundle asset 'assets/stems/drums.wav' declares " + std::to_string(drums.size_bytes + 1) +
                         " bytes but contains " + std::to_string(drums.size_bytes) + "."},
      {"extra-entry", "Project bundle contains unreferenced entries: notes.txt"},
      {"source-paths", "Portable Tolvane projects must not contain external source paths."},
      {"big-manifest", "Project bundle entry 'manifest.json' exceeds the safe size limit."},
      {"lost-project", "Project bundle entry 'project.json' is missing: No such file"},
      {"uppercase-digests", ""},
  };
  for (const auto& c : cases) {
    const auto copy = dir / (c.action + ".tolv");
    ASSERT_EQ(tamper_bundle(result.path, copy, c.action), "") << c.action;
    auto opened = open_project_file(copy);
    if (c.text.empty()) {
      EXPECT_TRUE(opened) << c.action << ": " << opened.error().message();
    } else {
      ASSERT_FALSE(opened) << c.action;
      EXPECT_EQ(opened.error().message(), c.text) << c.action;
    }
  }
}

TEST_F(SavedBundle, ResavesFromItsOwnBundleOverIt) {
  auto opened = open_project_file(result.path);
  ASSERT_TRUE(opened);
  const auto& src = *opened->manifest->source;
  PortableAudio audio{{drums_stem()},
                      PortableSourceBundle{result.path, src.entry, src.original_name, src.sha256, src.size_bytes}};
  auto again = save_portable_project(result.path, opened->document, audio);
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(again->manifest.source, result.manifest.source);
  EXPECT_EQ(again->document.created_at, result.document.created_at);
  ASSERT_TRUE(open_project_file(result.path));

  std::filesystem::remove(result.path);
  auto gone = save_portable_project(result.path, opened->document, audio);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message(), "The project bundle containing the original source audio is unavailable.");
}

// Songs copied from older systems can carry names that are not UTF-8; the project still saves.
TEST(BundleSave, ASourceNamedInAnotherEncodingSavesUnderAReadableName) {
  TempDir dir;
  const auto source = dir / "caf\xe9.wav";
  make_source_wav(source);
  TolvaneProjectDocument document = audio_document(source);
  document.project.session.source_name = "caf\xEF\xBF\xBD.wav";  // the text the window shows
  auto saved = save_portable_project(dir / "song", document, user_audio(source));
  ASSERT_TRUE(saved) << saved.error().message();
  ASSERT_TRUE(saved->manifest.source);
  EXPECT_EQ(saved->manifest.source->original_name, "caf\xEF\xBF\xBD.wav");
  EXPECT_EQ(saved->manifest.source->entry, "assets/source.wav");
  EXPECT_EQ(saved->manifest.source->sha256, base_core::sha256_file_hex(source).value());
  auto opened = open_project_file(saved->path);
  ASSERT_TRUE(opened) << opened.error().message();
  EXPECT_EQ(opened->document, saved->document);

  // The bundle itself may carry such a name too: it is written where the user chose.
  const auto& src = *saved->manifest.source;
  const PortableAudio bundled{{drums_stem()},
                              PortableSourceBundle{saved->path, src.entry, src.original_name, src.sha256, src.size_bytes}};
  for (const char* name : {"caf\xe9.tolv", "t\xe9l\xe9"}) {
    auto again = save_portable_project(dir / name, opened->document, bundled);
    ASSERT_TRUE(again) << name << ": " << again.error().message();
    EXPECT_TRUE(std::filesystem::is_regular_file(again->path)) << name;
    EXPECT_EQ(again->path.filename().string().back(), 'v') << name;
    ASSERT_TRUE(open_project_file(again->path)) << name;
  }
}

TEST(BundleSave, RefusalsLeaveTheFolderAsItWas) {
  TempDir dir;
  const auto source = dir / "mix.wav";
  make_source_wav(source);
  ::mkfifo((dir / "pipe.wav").c_str(), 0600);
  std::filesystem::create_directory(dir / "taken.tolv");
  const auto doc = audio_document(source);
  auto no_fingerprint = doc;
  no_fingerprint.project.session.audio_metadata.reset();
  no_fingerprint.project.session.source_modified_unix_ms.reset();
  auto other_digest = doc;
  other_digest.project.session.source_fingerprint = SourceFingerprint{1, 2, std::string(64, 'a'), {}, {}};
  auto midi = doc;
  midi.project.session.input_kind = InputKind::Midi;
  midi.project.session.mixer_state.stems.clear();
  StemTrack bass = drums_stem();
  bass.id = "bass";

  struct Case {
    std::string label;
    TolvaneProjectDocument document;
    PortableAudio audio;
    std::filesystem::path target;
    std::string text;
  };
  const std::string reopen = ". Reopen it before saving so the project cannot embed unrelated audio.";
  const Case cases[] = {
      {"no source", doc, PortableAudio{{drums_stem()}, std::monostate{}}, dir / "a.tolv",
       "The original source audio is unavailable, so a portable Tolvane project cannot be saved. Reattach the source audio first."},
      {"fifo source", doc, user_audio(dir / "pipe.wav"), dir / "a.tolv", "The original source audio is not a regular file."},
      {"other digest", other_digest, user_audio(source), dir / "a.tolv",
       "The source file changed after it was opened (SHA-256 content digest differs)" + reopen},
      {"empty identity", no_fingerprint, user_audio(source), dir / "a.tolv",
       "The source audio has no recorded identity to check it against" + reopen},
      {"recorded path without digest", doc,
       PortableAudio{{drums_stem()}, PortableSourceFile{source, SourceOrigin::recorded, std::nullopt}}, dir / "a.tolv",
       "The source audio has no recorded identity to check it against" + reopen},
      {"unsupported stem", doc, PortableAudio{{bass}, PortableSourceFile{source, SourceOrigin::opened_by_user, {}}},
       dir / "a.tolv", "Unsupported portable mixer stem 'bass'."},
      {"duplicate stem", doc,
       PortableAudio{{drums_stem(), drums_stem()}, PortableSourceFile{source, SourceOrigin::opened_by_user, {}}},
       dir / "a.tolv", "Duplicate portable mixer stem 'drums'."},
      {"stems against mixer", doc, PortableAudio{{}, PortableSourceFile{source, SourceOrigin::opened_by_user, {}}},
       dir / "a.tolv",
       "The separated stem audio does not match the saved mixer state, so the portable project cannot be saved without "
       "losing or mislabeling audio."},
      {"missing folder", doc, user_audio(source), dir / "no" / "a.tolv", "The Tolvane project folder does not exist."},
      {"folder target", doc, user_audio(source), dir / "taken.tolv", "output must name a regular file"},
      {"forced name of a folder", doc, user_audio(source), dir / "taken",
       "Save stopped: taken.tolv already exists and was not the file chosen; choose that file to replace it."},
      // 251 bytes and the extension pass the file system's 255: nothing exists, the name is too long.
      {"251-byte name", doc, user_audio(source), dir / std::string(251, 'b'),
       "Save stopped: the name " + std::string(251, 'b') + ".tolv is longer than the file system allows."},
  };
  for (const auto& c : cases) {
    auto saved = save_portable_project(c.target, c.document, c.audio);
    ASSERT_FALSE(saved) << c.label;
    EXPECT_EQ(saved.error().message(), c.text) << c.label;
    EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"mix.wav", "pipe.wav", "taken.tolv"})) << c.label;
  }
  auto two_entries = save_portable_project(dir / "m", midi, PortableAudio{});
  ASSERT_TRUE(two_entries) << two_entries.error().message();
  EXPECT_FALSE(two_entries->manifest.source);
  EXPECT_TRUE(two_entries->manifest.stems.empty());
}

TEST(BundleSave, PathNamedOnlyByADocumentNeedsItsFullRecordedIdentity) {
  TempDir dir;
  const auto source = dir / "mix.wav";
  make_source_wav(source);
  auto doc = audio_document(source);
  const auto& m = *doc.project.session.audio_metadata;
  doc.project.session.source_fingerprint =
      SourceFingerprint{m.file_size, *m.source_modified_unix_ms, *sha256_file_hex(source), {}, {}};
  const PortableAudio recorded{{drums_stem()}, PortableSourceFile{source, SourceOrigin::recorded, std::nullopt}};
  ASSERT_TRUE(save_portable_project(dir / "a.tolv", doc, recorded));
  doc.project.session.source_fingerprint->sha256 = std::string(64, '0');
  auto refused = save_portable_project(dir / "b.tolv", doc, recorded);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "The source file changed after it was opened (SHA-256 content digest differs). Reopen it before saving so "
            "the project cannot embed unrelated audio.");
}

TEST(BundleSave, SourceThatGrewAndWasTouchedListsBothDifferences) {
  TempDir dir;
  const auto source = dir / "mix.wav";
  make_source_wav(source);
  auto doc = audio_document(source);
  tolvane_testing::run("printf 'xx' >> " + tolvane_testing::shell_quote(source.string()) + " && touch -d '2001-01-01' " +
                       tolvane_testing::shell_quote(source.string()));
  const auto& m = *doc.project.session.audio_metadata;
  auto saved = save_portable_project(dir / "a.tolv", doc, user_audio(source));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message(),
            "The source file changed after it was opened (expected " + std::to_string(m.file_size) + " bytes, found " +
                std::to_string(m.file_size + 2) + "; expected mtime " + std::to_string(*m.source_modified_unix_ms) +
                ", found 978307200000). Reopen it before saving so the project cannot embed unrelated audio.");
}

TEST(BundleOpen, NonRegularAndStandaloneFiles) {
  TempDir dir;
  ::mkfifo((dir / "pipe").c_str(), 0600);
  const std::string doc1 = R"({"schemaVersion": 1, "product": "tolvane", "project": {"session": {}}})";
  const std::string doc2 = R"({"schemaVersion": 2, "product": "tolvane", "project": {"session": {}}})";
  tolvane_testing::write_file(dir / "legacy.json", doc1);
  tolvane_testing::write_file(dir / "current.json", doc2);
  tolvane_testing::write_file(dir / "big.json", doc1 + std::string(kBundleDocumentLimit + 1 - doc1.size(), ' '));
  tolvane_testing::write_file(dir / "limit.json", doc1 + std::string(kBundleDocumentLimit - doc1.size(), ' '));
  tolvane_testing::write_file(dir / "pk.tolv", "PK not a zip");
  tolvane_testing::write_file(dir / "one", "{");
  struct Case { std::filesystem::path path; std::string text; };
  const Case cases[] = {
      {dir / "pipe", "The project file is not a regular file."},
      {"/dev/zero", "The project file is not a regular file."},
      {dir.path(), "The project file is not a regular file."},
      {dir / "legacy.json", ""},
      {dir / "limit.json", ""},
      {dir / "current.json",
       "Standalone JSON projects are supported only for legacy schema version 1; schema version 2 must use the portable "
       ".tolv bundle format."},
      {dir / "big.json", "The legacy Tolvane project JSON is too large."},
      {dir / "pk.tolv", "Invalid Tolvane project bundle: Not a zip archive"},
      {dir / "one", "Invalid project JSON: EOF while parsing an object at line 1 column 1"},
  };
  for (const auto& c : cases) {
    auto opened = open_project_file(c.path);
    if (c.text.empty()) {
      ASSERT_TRUE(opened) << c.path << ": " << opened.error().message();
      EXPECT_FALSE(opened->manifest);
    } else {
      ASSERT_FALSE(opened) << c.path;
      EXPECT_EQ(opened.error().message(), c.text) << c.path;
    }
  }
}

}  // namespace
}  // namespace tolvane_engine
