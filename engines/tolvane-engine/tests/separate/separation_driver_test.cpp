/*
 * Checks the code around stem separation, with small hand-made buffers in place of a real model
 * run. Separated stems become a drum track and one accompaniment track, and when a backend gives
 * drums alone the accompaniment is derived from the song. Backend progress records are turned into
 * texts, job stages and a fraction of the whole job. The last tests cover refusals that come
 * before the backend starts, and the status report that looks for the model and the runtime.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "tolvane_engine/separate/model_status.hpp"
#include "tolvane_engine/separate/separation_driver.hpp"
#include "tolvane_testing/fixtures.hpp"

using namespace tolvane_engine;
using demix_core::SeparatedStem;
using demix_core::StemKind;

namespace {

// Samples are interleaved left and right, so {0.5, 1.0, -0.8, 0.1} is two frames.
pcm_core::AudioBuffer stereo(std::vector<float> samples) {
  pcm_core::AudioBuffer b;
  b.layout = pcm_core::ChannelLayout::stereo();
  b.sample_rate = 44100;
  b.samples = std::move(samples);
  return b;
}

// The default confidence makes it visible whether a later step keeps or drops it.
SeparatedStem stem(StemKind::Kind kind, std::vector<float> samples, std::optional<float> confidence = 0.7f) {
  return SeparatedStem{stereo(std::move(samples)), StemKind{kind, {}}, confidence};
}

}  // namespace

// The accompaniment is a sum of several stems, so it has no confidence of its own, while the drum
// track keeps the 0.7 it came with.
TEST(StemTracks, DrumTrackFirstOthersSummedUnclamped) {
  using K = StemKind::Kind;
  struct Case {
    std::vector<SeparatedStem> stems;
    std::vector<std::string> ids;
    std::vector<float> other;
  };
  std::vector<Case> cases;
  // Left is 0.75 + 0.5 + 0.25 = 1.5 and right is 0.5 + 0.5 + 0.5 = 1.5. Both pass 1.0 and must not
  // be cut.
  cases.push_back({{stem(K::Drums, {1, 1}), stem(K::Bass, {0.75f, 0.5f}), stem(K::Other, {0.5f, 0.5f}),
                    stem(K::Vocals, {0.25f, 0.5f})},
                   {"drums", "other"},
                   {1.5f, 1.5f}});
  // Just the first drum stem becomes the drum track. The second joins the accompaniment: {2, 2} +
  // {1, 0} = {3, 2}.
  cases.push_back({{stem(K::Drums, {1, 1}), stem(K::Drums, {2, 2}), stem(K::Bass, {1, 0})}, {"drums", "other"}, {3, 2}});
  cases.push_back({{}, {}, {}});
  // Without drums there is no drum track. The sum is as long as the longest stem, and where the
  // shorter one has ended, 5 and 6 pass through unchanged.
  cases.push_back({{stem(K::Bass, {1, 2, 3, 4}), stem(K::Other, {1, 1, 1, 1, 5, 6})}, {"other"}, {2, 3, 4, 5, 5, 6}});
  for (auto& c : cases) {
    auto tracks = separated_stem_tracks(std::move(c.stems));
    std::vector<std::string> ids;
    for (const auto& t : tracks) ids.push_back(t.id);
    EXPECT_EQ(ids, c.ids);
    if (!c.other.empty()) {
      EXPECT_EQ(tracks.back().audio->samples, c.other);
      EXPECT_EQ(tracks.back().label, "Accompaniment");
      EXPECT_FALSE(tracks.back().confidence);
    }
    if (!ids.empty() && ids.front() == "drums") {
      EXPECT_EQ(tracks.front().confidence, 0.7f);
    }
  }
}

// Song minus drums gives 0.5 - 0.2 = 0.3 and 1.0 + 0.5 = 1.5, which is clamped to 1.0. The drums
// end after one frame and count as silence from there, so -0.8 and 0.1 are the song itself. Unlike
// the summed accompaniment above, this one is clamped.
TEST(Accompaniment, ResidualIsClampedSongMinusDrumsAndDrumsLoseConfidence) {
  std::vector<SeparatedStem> stems;
  stems.push_back(stem(StemKind::Kind::Drums, {0.2f, -0.5f}));
  ASSERT_TRUE(ensure_accompaniment_stem(stereo({0.5f, 1.0f, -0.8f, 0.1f}), stems, {}, nullptr));
  ASSERT_EQ(stems.size(), 2u);
  EXPECT_EQ(stems[1].kind.kind, StemKind::Kind::Other);
  EXPECT_EQ(stems[1].audio.samples, (std::vector<float>{0.3f, 1.0f, -0.8f, 0.1f}));
  EXPECT_FALSE(stems[0].confidence);

  std::vector<SeparatedStem> no_drums;
  // The residual cannot be formed without drums, so this is an error and the song is not passed
  // off as accompaniment.
  no_drums.push_back(stem(StemKind::Kind::Bass, {0, 0}));
  EXPECT_EQ(ensure_accompaniment_stem(stereo({0, 0}), no_drums, {}, nullptr).error(),
            "drum stem missing from separation result");
}

// Window numbers appear in the text only if both the index and the total are known.
TEST(SeparationProgress, MessagesAndFractions) {
  using demix_core::SeparationProgress;
  using demix_core::SeparationStage;
  const SeparationProgress window{3, 10, 0.538f, SeparationStage::Separating};
  EXPECT_EQ(separation_progress_message(window), "Separating drum stem \xC2\xB7 window 3 of 10");
  // Separation covers the part of the job from 0.1 to 0.54, so the result is 0.1 + 0.44 × 0.538 =
  // 0.33672. An input of -3 is held at 0 and gives 0.1.
  EXPECT_NEAR(separation_overall_fraction(0.538f), 0.33672f, 1e-6f);
  EXPECT_EQ(separation_progress_message({std::nullopt, 10, 0.5f, SeparationStage::Separating}), "Separating drum stem");
  EXPECT_EQ(separation_progress_message({std::nullopt, std::nullopt, 1.0f, SeparationStage::Finished}),
            "Drum stem separation finished");
  EXPECT_FLOAT_EQ(separation_overall_fraction(1.0f), 0.54f);
  EXPECT_FLOAT_EQ(separation_overall_fraction(-3.0f), 0.1f);
}

// The window reads the stage and the numbers, never the words: each backend record must carry
// them itself.
TEST(SeparationProgress, JobReportsCarryTheStageAndWindowNumbers) {
  using demix_core::SeparationProgress;
  using demix_core::SeparationStage;
  // The smallest value that does not fit the 32-bit window fields of a job report.
  constexpr std::uint64_t kPast32Bits = std::uint64_t{1} << 32;
  struct Case {
    SeparationProgress record;
    JobStage stage;
    std::uint32_t window, windows;
    const char* text;
  };
  // Several backend stages share one job stage: preparing and verifying count as loading the
  // model, finalizing and finished as separating. Window numbers are reported as a pair or as 0,
  // 0. A missing total gives zeros, and so does 4294967296, which would wrap if cut to 32 bits;
  // the text can still show it in full.
  const Case cases[] = {
      {{std::nullopt, std::nullopt, 0.0f, SeparationStage::DecodingSource}, JobStage::Decoding, 0, 0, "Decoding source audio"},
      {{std::nullopt, std::nullopt, 0.1f, SeparationStage::Preparing}, JobStage::LoadingModel, 0, 0,
       "Preparing audio for drum separation"},
      {{std::nullopt, std::nullopt, 0.22f, SeparationStage::VerifyingModel}, JobStage::LoadingModel, 0, 0,
       "Verifying HTDemucs drum model"},
      {{std::nullopt, std::nullopt, 0.3f, SeparationStage::LoadingModel}, JobStage::LoadingModel, 0, 0,
       "Loading HTDemucs drum model"},
      {{3, 12, 0.5f, SeparationStage::Separating}, JobStage::Separating, 3, 12, "Separating drum stem \xC2\xB7 window 3 of 12"},
      {{3, std::nullopt, 0.5f, SeparationStage::Separating}, JobStage::Separating, 0, 0, "Separating drum stem"},
      {{kPast32Bits, kPast32Bits + 1, 0.5f, SeparationStage::Separating}, JobStage::Separating, 0, 0,
       "Separating drum stem \xC2\xB7 window 4294967296 of 4294967297"},
      {{std::nullopt, std::nullopt, 0.9f, SeparationStage::Finalizing}, JobStage::Separating, 0, 0,
       "Finalizing separated drum stem"},
      {{std::nullopt, std::nullopt, 1.0f, SeparationStage::Finished}, JobStage::Separating, 0, 0,
       "Drum stem separation finished"},
  };
  for (const Case& c : cases) {
    const JobProgress got = separation_job_progress(c.record);
    EXPECT_EQ(got.text, c.text);
    EXPECT_EQ(got.stage, c.stage) << c.text;
    EXPECT_EQ(got.window, c.window) << c.text;
    EXPECT_EQ(got.windows, c.windows) << c.text;
    EXPECT_FLOAT_EQ(got.fraction, separation_overall_fraction(c.record.fraction)) << c.text;
  }
}

TEST(StemTrack, DurationFromFramesAndRate) {
  struct Case {
    pcm_core::ChannelLayout layout;
    std::size_t samples;
    std::uint32_t rate;
    std::uint64_t ms;
  };
  // Duration counts frames, not samples: 88200 stereo samples are 44100 frames, or 1000 ms. 44099
  // frames give 999.98 ms, which is rounded down to 999. A rate of 0 gives 0 and must not reach
  // the division.
  const Case cases[] = {{pcm_core::ChannelLayout::stereo(), 88200, 44100, 1000},
                        {pcm_core::ChannelLayout::mono(), 44099, 44100, 999},
                        {pcm_core::ChannelLayout::mono(), 44100, 0, 0}};
  for (const auto& c : cases) {
    pcm_core::AudioBuffer audio;
    audio.layout = c.layout;
    audio.sample_rate = c.rate;
    audio.samples.assign(c.samples, 0.0f);
    const auto t = StemTrack::create("full_mix", "full_mix", "Full mix", std::move(audio), std::nullopt);
    EXPECT_EQ(t.duration_ms, c.ms);
    EXPECT_EQ(t.volume, 1.0f);
    EXPECT_FALSE(t.muted || t.solo);
  }
}

// The two calls share one input that cannot be prepared: mono at 48 kHz with no resampler. The
// first reports the cancellation, which shows that it is checked before preparation. Neither error
// mentions the model path, which leads nowhere, so the backend was not reached.
TEST(RunSeparation, CancelledOrUnpreparableInputFailsBeforeTheBackend) {
  base_core::CancelToken cancelled;
  cancelled.cancel();
  pcm_core::AudioBuffer mono;
  mono.layout = pcm_core::ChannelLayout::mono();
  mono.sample_rate = 48000;
  mono.samples.assign(480, 0.25f);
  const auto before = mono;
  int calls = 0;
  auto progress = std::make_shared<const std::function<void(const JobProgress&)>>([&](const JobProgress&) { ++calls; });
  EXPECT_EQ(run_separation(mono, "/nonexistent.onnx", std::nullopt, cancelled, progress, nullptr).error(),
            "operation cancelled");
  EXPECT_EQ(run_separation(mono, "/nonexistent.onnx", std::nullopt, {}, progress, nullptr).error(),
            "Separation preprocess failed: backend unavailable: no resampler given");
  // A failed run must leave the caller's buffer as it was and report no progress.
  EXPECT_EQ(mono, before);
  EXPECT_EQ(calls, 0);
}

// The status is asked for repeatedly while files are added, and must follow what is on disk at
// each call.
TEST(ModelStatus, ReportsModelAndRuntimeOrTheFallback) {
  tolvane_testing::TempDir dir;
  ::unsetenv("TOLVANE_HTDEMUCS_ORT_MODEL_PATH");
  ::unsetenv("ORT_DYLIB_PATH");
  ::setenv("TOLVANE_RESOURCES", dir.path().c_str(), 1);
  // The variables that name the model and runtime directly were cleared above, so the lookup has
  // to go through the resources folder.
  std::filesystem::create_directories(dir / "htdemucs-ft-drums");
  // One byte is enough for a ready status later on, so the status rests on the file being present
  // and not on loading the model.
  tolvane_testing::write_file(dir / "htdemucs-ft-drums/htdemucs_ft_drums.onnx", "m");
  auto missing_runtime = model_status();
  EXPECT_FALSE(missing_runtime.available);
  EXPECT_EQ(missing_runtime.backend, "onset-fallback");
  // rfind from position 0 is a starts-with test. The rest of the text lists the searched places,
  // which depend on the machine.
  EXPECT_EQ(missing_runtime.detail.rfind("ONNX Runtime unavailable (model runtime unavailable: ONNX Runtime binary was not found. Searched: ", 0), 0u);

  std::filesystem::create_directories(dir / "onnxruntime");
  std::filesystem::copy_file(TOLVANE_ORT_TEST_LIBRARY, dir / "onnxruntime/libonnxruntime.so");
  const auto ready = model_status();
  EXPECT_TRUE(ready.available) << ready.detail;
  EXPECT_EQ(ready.backend, "htdemucs-ort+onset");
  EXPECT_EQ(ready.detail, "Local offline HTDemucs drum separation and transient classifier ready.");

  ::setenv("TOLVANE_HTDEMUCS_ORT_MODEL_PATH", dir.path().c_str(), 1);
  // A path set by hand takes precedence: the resources folder still holds a usable model, but a
  // setting that names a folder is reported and not passed over.
  EXPECT_EQ(model_status().detail, "TOLVANE_HTDEMUCS_ORT_MODEL_PATH does not point to a model file: " + dir.path().string() +
                                       " Onset classification remains available for isolated drum tracks.");
}
