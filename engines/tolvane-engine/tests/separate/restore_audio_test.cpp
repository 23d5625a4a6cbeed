/*
 * Checks how audio is brought back for a project that stores a path and a fingerprint of its
 * source. The source file must exist and match the saved hash before it is decoded. The saved
 * mixer then decides whether one track is enough or a separation must be rebuilt with the model.
 * When that rebuild is impossible, the decoded mix is still returned with the mixer settings and a
 * notice. Smaller tests cover the list of candidate paths and how saved volumes reach the tracks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base_core/sha256.hpp"
#include "tolvane_engine/separate/restore_audio.hpp"
#include "tolvane_testing/fixtures.hpp"

using namespace tolvane_engine;
namespace fs = std::filesystem;

namespace {

// The id doubles as the label, so it is copied and not moved while it is still needed.
MixerStemState mixer_stem(std::string id, std::string kind, float volume = 1.0f) {
  MixerStemState s;
  s.id = id;
  s.kind = std::move(kind);
  s.label = id;
  s.volume = volume;
  return s;
}

// Fills in just what restoring looks at here. The fingerprint gets a hash but no size or time, so
// matching rests on the file's content.
TolvaneProjectDocument legacy_document(InputKind kind, const fs::path& source, std::string sha256,
                                       std::vector<MixerStemState> stems) {
  TolvaneProjectDocument doc;
  auto& session = doc.project.session;
  session.input_kind = kind;
  session.source_path = source.string();
  SourceFingerprint fingerprint;
  fingerprint.sha256 = std::move(sha256);
  session.source_fingerprint = fingerprint;
  session.mixer.stems = std::move(stems);
  return doc;
}

}  // namespace

TEST(RestoreSavedAudio, DecodesOnlyAMatchingSourceElseGivesTheNotice) {
  tolvane_testing::TempDir dir;
  // A real half-second file is made because restoring decodes it; that length is the 500 ms
  // expected below.
  const fs::path song = dir / "song.wav";
  ASSERT_EQ(tolvane_testing::run("sox -n -r 44100 -c 2 " + tolvane_testing::shell_quote(song.string()) +
                                 " synth 0.5 sine 440").exit_code,
            0);
  const std::string digest = *base_core::sha256_file_hex(song);
  // Has the length of a SHA-256 in hex but not this file's value, so the refusal comes from the
  // comparison and not from a malformed hash.
  const std::string other_digest(64, 'c');
  const auto project = dir / "legacy.json";
  // Saved drums and other stems mean the mix had been separated, which sends restoring to the
  // model.
  const std::vector<MixerStemState> separated{mixer_stem("drums", "drums"), mixer_stem("other", "other")};

  struct Case {
    const char* name;
    TolvaneProjectDocument doc;
    std::optional<fs::path> model;
    bool restored;
    std::vector<std::string> track_ids;
    std::string notice;  // empty: none
  };
  std::vector<Case> cases;
  cases.push_back({"missing file", legacy_document(InputKind::AudioMix, dir / "gone.wav", digest, {}), {}, false, {},
                   "The source audio could not be found. The drum score is still editable."});
  cases.push_back({"changed file", legacy_document(InputKind::AudioMix, song, other_digest, {}), {}, false, {},
                   "The source audio no longer matches the saved fingerprint. The saved drum score was opened without "
                   "attaching changed audio."});
  cases.push_back({"drum stem", legacy_document(InputKind::DrumStem, song, digest, {}), {}, true, {"drums"}, ""});
  // The model path leads nowhere, yet there is no notice, because a lone full mix needs no model.
  // The saved volume 3.0 must come back as 2.0.
  cases.push_back({"unseparated mix", legacy_document(InputKind::AudioMix, song, digest, {mixer_stem("full_mix", "full_mix", 3.0f)}),
                   fs::path("/nonexistent.onnx"), true, {"full_mix"}, ""});
  // With no model configured, and in the next row with a configured file that does not exist, the
  // audio is still restored but without tracks. The two notices differ so the user can tell the
  // causes apart.
  cases.push_back({"separated, no model", legacy_document(InputKind::AudioMix, song, digest, separated), {}, true, {},
                   "The saved separated mix needs the local HTDemucs model. Controls were preserved and the full mix "
                   "remains available."});
  cases.push_back({"separated, model missing", legacy_document(InputKind::AudioMix, song, digest, separated),
                   dir / "none.onnx", true, {},
                   "The saved separated mix could not be rebuilt (inference failed: model file does not exist: " +
                       (dir / "none.onnx").string() + "). Controls were preserved and the full mix remains available."});
  // The file exists and its hash matches, so it is the input kind that rules audio out, and
  // without a notice.
  cases.push_back({"midi", legacy_document(InputKind::Midi, song, digest, {}), {}, false, {}, ""});

  for (const auto& c : cases) {
    auto [restored, notices] = restore_saved_audio(c.doc, project, c.model, std::nullopt, nullptr);
    EXPECT_EQ(restored.has_value(), c.restored) << c.name;
    EXPECT_EQ(notices, c.notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.notice}) << c.name;
    // The checks that follow read through the optional, so rows without audio must stop here.
    if (!restored) continue;
    std::vector<std::string> ids;
    for (const auto& t : restored->stems) ids.push_back(t.id);
    EXPECT_EQ(ids, c.track_ids) << c.name;
    EXPECT_EQ(restored->source_path, song.string());
    EXPECT_EQ(restored->decoded.metadata.duration_ms, 500u);
    // The mixer is handed back exactly when no tracks were made. Otherwise its settings have
    // already been applied to the tracks.
    EXPECT_EQ(restored->saved_mixer.has_value(), c.track_ids.empty()) << c.name;
    if (ids == std::vector<std::string>{"full_mix"}) {
      EXPECT_EQ(restored->stems[0].volume, 2.0f);
    }
  }
}

// The relative path, resolved against the project's folder, gives the same file as the absolute
// one. It must be listed once, or the same file would be tried twice.
TEST(RestoreSavedAudio, RelativeCandidateFirstAndTheSamePathOnce) {
  tolvane_testing::TempDir dir;
  tolvane_testing::write_file(dir / "a.wav", "x");
  auto doc = legacy_document(InputKind::AudioMix, dir / "a.wav", "", {});
  doc.project.session.source_relative_path = "a.wav";
  EXPECT_EQ(source_audio_candidates(doc, dir / "p.json"), std::vector<fs::path>{dir / "a.wav"});
}

// NaN becomes 1.0 and -1.0 becomes 0.0. The full mix has no saved entry and keeps the volume it
// was created with.
TEST(SavedMixer, VolumeIsClampedAndNonFiniteBecomesUnity) {
  std::vector<StemTrack> tracks;
  for (const char* id : {"drums", "other", "full_mix"}) tracks.push_back(StemTrack::create(id, id, id, pcm_core::AudioBuffer{}, std::nullopt));
  auto muted = mixer_stem("other", "other", -1.0f);
  muted.muted = true;
  apply_saved_mixer_to_tracks(tracks, {mixer_stem("drums", "drums", std::nanf("")), muted});
  EXPECT_EQ(tracks[0].volume, 1.0f);
  EXPECT_EQ(tracks[1].volume, 0.0f);
  EXPECT_TRUE(tracks[1].muted);
  EXPECT_EQ(tracks[2].volume, 1.0f);
}
