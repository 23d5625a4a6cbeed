/*
 * Saves real bundles into temporary folders, opens them again and compares documents, manifests
 * and the exact texts of refusals. SavedBundle saves a fresh bundle before each of its tests,
 * which then read it in place, tamper with copies, save over it or measure the cost of opening it.
 * The BundleSave and BundleOpen tests make their own folder, documents and files. Two tests go
 * through in_child, one to measure memory and one to give up root rights.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>

#include <functional>

#include "base_core/application_limits.hpp"
#include "bundle_fixtures.hpp"
#include "base_core/sha256.hpp"
#include "tolvane_engine/project/bundle_asset_reader.hpp"
#include "tolvane_engine/project/bundle_open.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace tolvane_engine {
namespace {

using tolvane_testing::TempDir;
using namespace tolvane_engine::testing;

// Sorted, because a directory is listed in no set order. Hidden names are listed too, so a
// temporary file left behind by a save makes a comparison fail.
std::vector<std::string> folder_names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What a body run in a child process said, and the child's peak resident size in kB. Root
// writes anywhere: `as_user` runs the body as an ordinary user.
struct ChildOutcome {
  std::string text;
  long peak_kb = 0;
};
// Forks, runs the body in the child and sends its text back through a pipe. Trouble in setting up
// shows as a text no caller expects, "no pipe" or "no child", or as an empty one when the user
// cannot be changed, so the caller's comparison fails instead of passing by accident.
ChildOutcome in_child(const std::function<std::string()>& body, bool as_user = false) {
  int fds[2];
  if (::pipe(fds) != 0) return {"no pipe"};
  const pid_t child = ::fork();
  if (child < 0) return {"no child"};
  if (child == 0) {
    // The group is given up first, since a process that has left root may no longer change it.
    if (as_user && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    // The child ends with _exit, which runs no destructors, so its copies of the test's objects,
    // the TempDir among them, do not clean up what the parent still uses.
    const std::string text = body();
    (void)!::write(fds[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  ChildOutcome out;
  char chunk[512];
  // read returns 0 once no write end is open, which is why the parent closed its own above. The
  // pipe is drained before the wait, because a child whose text overfills it would block in write
  // and not exit.
  for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;) out.text.append(chunk, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  out.peak_kb = usage.ru_maxrss;
  return out;
}

// Goes with audio_document: its one stem matches the "drums" channel of that mixer. Marking the
// source as opened by the user lets a save accept it on the size and time in the document, where a
// recorded path also needs a digest.
PortableAudio user_audio(const std::filesystem::path& source) {
  return PortableAudio{{drums_stem()}, PortableSourceFile{source, SourceOrigin::opened_by_user, std::nullopt}};
}

// One saved bundle shared by the tests of this file.
class SavedBundle : public ::testing::Test {
protected:
  // A failed ASSERT here keeps GoogleTest from running the test body, so the tests can rely on
  // `result`.
  void SetUp() override {
    source = dir / "Take 3.WAV";
    make_source_wav(source);
    // The name asked for ends in .mp3; the save replaces that ending, and the bundle lands in
    // song.tolv.
    auto saved = save_portable_project(dir / "song.mp3", audio_document(source), user_audio(source));
    ASSERT_TRUE(saved) << saved.error().message();
    result = std::move(saved).value();
  }
  // GoogleTest builds a new fixture object for each test, so a test may overwrite or remove the
  // bundle without touching another's.
  TempDir dir;
  std::filesystem::path source;
  SavedPortableProject result;
};

TEST_F(SavedBundle, SavesPortablyAndOpensToTheSameDocument) {
  EXPECT_EQ(result.path, dir / "song.tolv");
  // The bundle is the one new file: no temporary or unpacked stem stays beside it.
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
  // A 44-byte WAV header and 4000 bytes of samples, the 4044 that the reader test expects as well.
  EXPECT_EQ(result.manifest.stems.at("drums").size_bytes, 44u + 4000u);

  auto opened = open_project_file(result.path);
  ASSERT_TRUE(opened) << opened.error().message();
  EXPECT_EQ(opened->document, result.document);
  EXPECT_EQ(opened->manifest, result.manifest);
}

// An asset is read where it lies for its decoder, and counts only once its bytes match the
// record: front to back, with a gap, or changed on disk after the bundle's checks.
TEST_F(SavedBundle, AnAssetReadInPlaceIsCheckedAgainstItsRecord) {
  const auto& drums = result.manifest.stems.at("drums");
  // Reads on from `from` until a read gives 0 or fails, and returns the offset reached. With full
  // chunks from 0 that is four reads of 1000, one of 44 and a last one of 0; from 100, three of
  // 1000, one of 944 and the 0. A failed read stops short of 4044 and so shows in the caller's
  // check.
  const auto read_all = [](BundleAssetReader& reader, std::uint64_t from) {
    std::vector<std::uint8_t> chunk(1000);
    std::uint64_t at = from;
    while (auto n = reader.read_at(at, chunk.data(), chunk.size())) {
      if (*n == 0) break;
      at += *n;
    }
    return at;
  };
  struct Case { const char* name; std::uint64_t from; bool change_on_disk; std::string text; };
  const Case cases[] = {
      {"front to back", 0, false, ""},
      {"with a gap", 100, false, ""},
      {"changed after the checks", 0, true, "Project asset 'assets/stems/drums.wav' failed SHA-256 verification."},
      {"changed, with a gap", 100, true, "Project asset 'assets/stems/drums.wav' failed SHA-256 verification."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto copy = dir / "copy.tolv";
    std::filesystem::copy_file(result.path, copy, std::filesystem::copy_options::overwrite_existing);
    // Opened before the byte is changed, so open meets an intact entry and the change is left for
    // verify to find.
    auto reader = BundleAssetReader::open(copy, drums);
    ASSERT_TRUE(reader) << reader.error().message();
    EXPECT_EQ(reader->length(), 4044u);
    if (c.change_on_disk) {
      // The last data byte of the stem (the last entry before the central directory), in place.
      const std::string bytes = tolvane_testing::read_file(copy);
      // This signature begins a central directory header, so its first appearance marks the end of
      // the entries. The byte before it belongs to the stem as long as nothing, such as a data
      // descriptor, follows the stem's data.
      const auto stem_end = bytes.find("PK\x01\x02");
      std::FILE* f = std::fopen(copy.c_str(), "r+b");
      ASSERT_NE(f, nullptr);
      std::fseek(f, static_cast<long>(stem_end - 1), SEEK_SET);
      // One flipped bit keeps the length at 4044 while the digest changes.
      std::fputc(bytes[stem_end - 1] ^ 1, f);
      std::fclose(f);
    }
    EXPECT_EQ(read_all(*reader, c.from), 4044u);
    auto verified = reader->verify();
    EXPECT_EQ(verified ? std::string() : verified.error().message(), c.text);
  }
}

TEST_F(SavedBundle, TamperedCopiesAreRefusedWithTheirTexts) {
  const auto drums = result.manifest.stems.at("drums");
  struct Case { std::string action; std::string text; };
  // Each action names one change made by the script, and an empty text means the copy must still
  // open. Digests in upper case pass because hex digits are compared without regard to case. For
  // "wrong-size" the text is built from the saved record: 4045 bytes declared, 4044 contained.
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
      {"lying-source", "The project bundle is damaged: asset 'assets/source.wav' is shorter than its record."},
      // Bytes changed where they lie: the archive library's "zlib error" and "CRC error" are no
      // reason a user can act on.
      {"torn-document", "The project bundle is damaged: entry 'project.json' cannot be read back intact."},
      {"stem-crc", "The project bundle is damaged: entry 'assets/stems/drums.wav' cannot be read back intact."},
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
  // Takes the source from the bundle at result.path, the very file the next save writes to. The
  // source must therefore be read before the old bundle is replaced.
  PortableAudio audio{{drums_stem()},
                      PortableSourceBundle{result.path, src.entry, src.original_name, src.sha256, src.size_bytes}};
  auto again = save_portable_project(result.path, opened->document, audio);
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(again->manifest.source, result.manifest.source);
  EXPECT_EQ(again->document.created_at, result.document.created_at);
  ASSERT_TRUE(open_project_file(result.path));

  // The audio names this bundle as the place to read the source from, so with it removed the save
  // refuses, even though "Take 3.WAV" still lies in the folder.
  std::filesystem::remove(result.path);
  auto gone = save_portable_project(result.path, opened->document, audio);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message(), "The project bundle containing the original source audio is unavailable.");
}

// A bundle whose directory and manifest claim a 1 GiB source it does not hold costs nothing
// before it is refused: no buffer is made for what the record claims.
TEST_F(SavedBundle, ALyingAssetIsRefusedBeforeItCostsMemory) {
  const auto copy = dir / "lying.tolv";
  ASSERT_EQ(tamper_bundle(result.path, copy, "lying-source"), "");
  const auto outcome = in_child([&] {
    auto opened = open_project_file(copy);
    return opened ? std::string("opened") : opened.error().message();
  });
  EXPECT_EQ(outcome.text, "The project bundle is damaged: asset 'assets/source.wav' is shorter than its record.");
  // 300 MiB leaves room for the test program itself and stays far below the 1 GiB claimed, which a
  // filled buffer of that size would reach.
  EXPECT_LT(outcome.peak_kb, 300 * 1024) << "peak kB";
}

// A score at the event limit, with the longest ids our edits make and the waveform of an hour,
// saves and reopens: indented while it fits the document limit, without white space beyond.
TEST(BundleSave, AScoreAtTheEventLimitSavesWithAnHoursWaveform) {
  TempDir dir;
  const auto limit = base_core::kApplicationLimits.max_score_events;
  struct Case { const char* name; std::uint64_t hits; bool indented; };
  const Case cases[] = {{"a small score", 100, true}, {"a score at the limit", limit, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TolvaneProjectDocument doc;
    auto& session = doc.project.session;
    session.input_kind = InputKind::Midi;
    score_core::DrumScore score;
    for (std::uint64_t i = 0; i < c.hits; ++i)
      score.events.push_back(score_core::DrumScoreEvent::create(
          "dup-18446744073709551615-" + std::to_string(i), i * 60, 9999, score_core::DrumKitPiece::ClosedHat,
          score_core::DrumArticulation::SideStick, 127, 0.123456789f, score_core::DrumEventSource::DrumStem));
    score.normalize();
    session.score = score;
    // Points start 146.5 apart on average, in whole numbers: 0, 146, 293, 439. The last one starts
    // at 3,600,237, about an hour in milliseconds.
    for (std::uint64_t i = 0; i < 24576; ++i)
      session.waveform.push_back(WaveformPoint{i * 146 + i / 2, -0.987654321f, 0.987654321f, 0.123456789f});
    // Each level has half the points of the one before, rounded up, and covers twice the time per
    // point. From 24576 this gives eight levels, the last with 192 points and `per` at 128; 96 is
    // no longer above 128 and ends the loop.
    for (std::uint64_t n = 24576, per = 1; n > 128; n = (n + 1) / 2, per *= 2)
      session.waveform_levels.push_back(WaveformLevel{146.484f * per, per, std::vector<WaveformPoint>(n, session.waveform[0])});
    auto saved = save_portable_project(dir / "score.tolv", doc, PortableAudio{});
    ASSERT_TRUE(saved) << saved.error().message();
    EXPECT_EQ(saved->manifest.project_size_bytes > kBundleDocumentLimit, false);
    // The first two bytes tell the layouts apart: a newline after the brace when indented, the
    // quote of the first key when compact.
    const std::string listed = tolvane_testing::run("unzip -p " + tolvane_testing::shell_quote(saved->path.string()) +
                                                    " project.json | head -c 2").out;
    EXPECT_EQ(listed, c.indented ? "{\n" : "{\"");
    auto opened = open_project_file(saved->path);
    ASSERT_TRUE(opened) << opened.error().message();
    EXPECT_EQ(opened->document.project.session.score, saved->document.project.session.score);
  }
}

// A folder that cannot be written is named, whether the save first meets it with a stem or with
// the bundle itself.
TEST(BundleSave, AFolderThatCannotBeWrittenIsNamed) {
  TempDir dir;
  const auto source = dir / "mix.wav";
  make_source_wav(source);
  std::filesystem::create_directory(dir / "ro");
  ASSERT_EQ(::chmod((dir / "ro").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // the user the save runs as reaches the folder
  auto midi = audio_document(source);
  midi.project.session.input_kind = InputKind::Midi;
  // This case passes no audio, so its mixer must hold no stems: a save refuses stems that do not
  // match the mixer before it gets to the folder.
  midi.project.session.mixer.stems.clear();
  struct Case { const char* name; TolvaneProjectDocument document; PortableAudio audio; };
  const Case cases[] = {
      {"with a stem", audio_document(source), user_audio(source)},
      {"without audio", midi, PortableAudio{}},
  };
  const std::string expected = "The folder " + (dir / "ro").string() + " cannot be written to: Permission denied (os error 13)";
  for (const auto& c : cases) {
    const auto outcome = in_child(
        [&] {
          auto saved = save_portable_project(dir / "ro/song.tolv", c.document, c.audio);
          return saved ? std::string("saved") : saved.error().message();
        },
        true);
    EXPECT_EQ(outcome.text, expected) << c.name;
  }
  ::chmod((dir / "ro").c_str(), 0755);
}

// Songs copied from older systems can carry names that are not UTF-8; the project still saves.
TEST(BundleSave, ASourceNamedInAnotherEncodingSavesUnderAReadableName) {
  TempDir dir;
  // The single byte e9 is an accented e in Latin-1 and not valid UTF-8 when a dot follows it. The
  // bytes EF BF BD used below are U+FFFD, the replacement character.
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
  // The second name has no extension and ends in the byte e9, so the 'v' checked below shows that
  // .tolv was added. The source comes from the first bundle, not from the WAV.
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
  // Size 1 and time 2 are wrong as well, yet the expected refusal names the digest alone.
  other_digest.project.session.source_fingerprint = SourceFingerprint{1, 2, std::string(64, 'a'), {}, {}};
  auto midi = doc;
  midi.project.session.input_kind = InputKind::Midi;
  midi.project.session.mixer.stems.clear();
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
  // Each row spoils one thing, so its text can be traced to that cause. The two rows on taken.tolv
  // differ in what the user chose: the folder by its full name, or "taken", which becomes the same
  // name once the extension is added and must not replace something the user did not pick.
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
    // The same three names after each refusal: neither a bundle nor a temporary file is left, and
    // what was made above is still there.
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
  // Size, time and digest as they are on disk now. A path that is merely recorded passes with
  // these, while the refusal table above shows it failing without a digest.
  doc.project.session.source_fingerprint =
      SourceFingerprint{m.file_size, *m.source_modified_unix_ms, *sha256_file_hex(source), {}, {}};
  const PortableAudio recorded{{drums_stem()}, PortableSourceFile{source, SourceOrigin::recorded, std::nullopt}};
  ASSERT_TRUE(save_portable_project(dir / "a.tolv", doc, recorded));
  // Size and time still match, so this refusal rests on the digest.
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
  // The bytes are appended before the time is set, since writing would move the time again. The
  // document was made earlier and still holds the old size and time; it has no digest, so the text
  // lists these two. 978307200000 is the start of 2001 in UTC, in milliseconds.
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
  // Spaces after the closing brace are valid JSON, so this text and the next differ in size alone:
  // one byte over the limit and exactly at it.
  tolvane_testing::write_file(dir / "big.json", doc1 + std::string(kBundleDocumentLimit + 1 - doc1.size(), ' '));
  tolvane_testing::write_file(dir / "limit.json", doc1 + std::string(kBundleDocumentLimit - doc1.size(), ' '));
  // Starts as a ZIP file does, so it is refused as a broken archive and not as bad JSON.
  tolvane_testing::write_file(dir / "pk.tolv", "PK not a zip");
  // One byte is too short to hold "PK"; the file is then read as JSON.
  tolvane_testing::write_file(dir / "one", "{");
  struct Case { std::filesystem::path path; std::string text; };
  // A pipe with no writer would hold up a plain open for reading, and /dev/zero has no end, so
  // both must be refused before their content is read.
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
