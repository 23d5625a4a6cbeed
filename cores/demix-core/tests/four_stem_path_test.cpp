/*
 * Runs the four-stem backend from start to end on a small generated model that multiplies the
 * input by a known gain for each stem. Each test makes the model in a temporary folder, pins its
 * digest so that the backend accepts it, and then compares stems, progress reports or error text
 * with values derived from the gains and the built-in window and hop. The pin must be set before
 * the backend is called, because a file with another digest is refused. The pinned digest is
 * shared state and is replaced by the next test that sets it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "demix_core/classic_backend.hpp"
#include "demix_core/classic_model.hpp"
#include "tolvane_testing/standin_models.hpp"

using namespace demix_core;

namespace {

namespace fs = std::filesystem;

// The negative gain shows that a stem's sign survives separation, while its confidence depends
// only on the size of the gain.
constexpr float kGains[4] = {0.5f, -1.0f, 0.25f, 2.0f};  // four_stem_models.py, per source row

// Runs a Python script to write the model, so the tests need a working interpreter. EXPECT is used
// because ASSERT cannot return from a function with a result; after a failed script the path still
// comes back, and the test fails again when it uses the file.
fs::path make_four_stem_standin(const fs::path& dir) {
  const fs::path out = dir / "four_stem.onnx";
  const auto script = tolvane_testing::source_dir() / "cores/demix-core/tests/four_stem_models.py";
  const auto made = tolvane_testing::run(tolvane_testing::python() + " " +
                                         tolvane_testing::shell_quote(script.string()) + " " +
                                         tolvane_testing::shell_quote(out.string()));
  EXPECT_EQ(made.exit_code, 0) << made.err;
  return out;
}

// Accept exactly this file as the built-in manifest's model.
void pin_four_stem_model(const fs::path& file) {
  set_classic_artifact_for_testing(tolvane_testing::digest_of(file), fs::file_size(file));
}

SeparationRequest four_stem_request(const fs::path& model) {
  SeparationRequest request = SeparationRequest{}.with_model_path(model).with_runtime(tolvane_testing::test_runtime());
  request.model = SeparationModel::FourStemPackage;
  return request;
}

// Lets a failed assertion print the reason, and lets the error table compare plain strings.
std::string error_text(const base_core::expected<SeparationOutput, DemixError>& result) {
  return result ? std::string("success") : result.error().message();
}

// Collects progress reports in the order they arrive. The callback captures `this`, so the
// recorder must stay in place and outlive the options it hands out.
struct Recorder {
  std::vector<SeparationProgress> seen;
  SeparationOptions options() {
    SeparationOptions o;
    o.progress = std::make_shared<const std::function<void(const SeparationProgress&)>>(
        [this](const SeparationProgress& p) { seen.push_back(p); });
    return o;
  }
};

// Moves the left channel into the first half and the right into the second: L0 R0 L1 R1 becomes L0
// L1 R0 R1. The copy at the start already has the right size, rate and layout, so only the samples
// and the flag change.
pcm_core::AudioBuffer as_planar(const pcm_core::AudioBuffer& interleaved) {
  pcm_core::AudioBuffer planar = interleaved;
  planar.planar = true;
  const std::size_t frames = interleaved.samples.size() / 2;
  for (std::size_t i = 0; i < frames; ++i) {
    planar.samples[i] = interleaved.samples[2 * i];
    planar.samples[frames + i] = interleaved.samples[2 * i + 1];
  }
  return planar;
}

}  // namespace

TEST(FourStemPath, EachStemIsItsSourceRowOverlapAddedAcrossWindows) {
  tolvane_testing::TempDir dir;
  const fs::path model = make_four_stem_standin(dir.path());
  pin_four_stem_model(model);
  // 400000 frames with the built-in hop of 171990: windows at 0, 171990 and 343980.
  const auto song = tolvane_testing::test_song(400000);
  Recorder recorder;
  auto out = classic_backend_separate(four_stem_request(model), song, recorder.options());
  ASSERT_TRUE(out) << error_text(out);

  const StemKind::Kind kinds[4] = {StemKind::Kind::Drums, StemKind::Kind::Bass, StemKind::Kind::Other,
                                   StemKind::Kind::Vocals};
  // Each value is the gain's size divided by the largest, 2.0: 0.5 / 2 = 0.25, 1 / 2 = 0.5, 0.25 /
  // 2 = 0.125 and 2 / 2 = 1.
  const float confidences[4] = {0.25f, 0.5f, 0.125f, 1.0f};
  ASSERT_EQ(out->stems.size(), 4u);
  for (std::size_t s = 0; s < 4; ++s) {
    const auto& stem = out->stems[s];
    EXPECT_EQ(stem.kind.kind, kinds[s]);
    EXPECT_EQ(stem.audio.sample_rate, 44100u);
    EXPECT_FALSE(stem.audio.planar);
    ASSERT_EQ(stem.audio.samples.size(), song.samples.size());
    // Keeps only the largest deviation, so a bad stem gives one failure instead of one for each
    // sample. Wrong weights where windows overlap would show up here, because the expected output
    // is simply the input times the gain.
    float worst = 0.0f;
    for (std::size_t i = 0; i < song.samples.size(); ++i)
      worst = std::fmax(worst, std::fabs(stem.audio.samples[i] - kGains[s] * song.samples[i]));
    EXPECT_LT(worst, 1e-5f) << "stem " << s;
    ASSERT_TRUE(stem.confidence);
    EXPECT_NEAR(*stem.confidence, confidences[s], 1e-4f);
  }
  EXPECT_EQ(out->backend, "sunder-ort");
  EXPECT_EQ(out->model, "htdemucs_ort_v1");
  EXPECT_EQ(out->model_version, "0.1.0");
  EXPECT_EQ(out->model_sha256, tolvane_testing::digest_of(model));
  EXPECT_EQ(out->input_sample_rate, 44100u);
  EXPECT_EQ(out->output_sample_rate, 44100u);

  struct Seen {
    SeparationStage stage;
    float fraction;
    std::optional<std::uint64_t> window, windows;
  };
  // The separating fractions are 0.40 + 0.46 * k / 3, giving 0.5533, 0.7067 and 0.86. Only those
  // reports carry a window number and a total.
  const Seen expected[] = {
      {SeparationStage::LoadingModel, 0.30f, {}, {}}, {SeparationStage::LoadingModel, 0.34f, {}, {}},
      {SeparationStage::LoadingModel, 0.38f, {}, {}}, {SeparationStage::Separating, 0.5533f, 1, 3},
      {SeparationStage::Separating, 0.7067f, 2, 3},  {SeparationStage::Separating, 0.86f, 3, 3},
      {SeparationStage::Finalizing, 0.90f, {}, {}},  {SeparationStage::Finished, 1.0f, {}, {}},
  };
  // ASSERT, because the loop below indexes the recorded list by the expected length.
  ASSERT_EQ(recorder.seen.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(recorder.seen[i].stage, expected[i].stage) << i;
    EXPECT_NEAR(recorder.seen[i].fraction, expected[i].fraction, 1e-4f) << i;
    EXPECT_EQ(recorder.seen[i].window, expected[i].window) << i;
    EXPECT_EQ(recorder.seen[i].windows, expected[i].windows) << i;
  }
}

TEST(FourStemPath, PlanarAndTwoChannelInputSeparateLikeInterleavedStereo) {
  tolvane_testing::TempDir dir;
  const fs::path model = make_four_stem_standin(dir.path());
  pin_four_stem_model(model);
  const auto song = tolvane_testing::test_song(50000);  // one window, zero-filled past the end
  pcm_core::AudioBuffer two_channels = song;
  // A generic two-channel layout has to be treated like the named stereo one, with the samples
  // unchanged.
  two_channels.layout = pcm_core::ChannelLayout::channels(2);
  for (const pcm_core::AudioBuffer& input : {as_planar(song), two_channels}) {
    auto out = classic_backend_separate(four_stem_request(model), input, SeparationOptions{});
    ASSERT_TRUE(out) << error_text(out);
    ASSERT_EQ(out->stems.size(), 4u);
    const auto& drums = out->stems[0].audio.samples;
    ASSERT_EQ(drums.size(), song.samples.size());
    // The output is compared with the interleaved song even for planar input, since stems come
    // back interleaved. ASSERT stops at the first wrong sample.
    for (std::size_t i = 0; i < drums.size(); ++i) ASSERT_NEAR(drums[i], 0.5f * song.samples[i], 1e-6f) << i;
  }
}

TEST(FourStemPath, EmptyInputRunsNoWindow) {
  tolvane_testing::TempDir dir;
  const fs::path model = make_four_stem_standin(dir.path());
  pin_four_stem_model(model);
  Recorder recorder;
  // Zero frames skip the window loop, but the model is still verified and loaded, and four empty
  // stems are returned.
  auto out = classic_backend_separate(four_stem_request(model), tolvane_testing::test_song(0), recorder.options());
  ASSERT_TRUE(out) << error_text(out);
  ASSERT_EQ(out->stems.size(), 4u);
  for (const auto& stem : out->stems) {
    EXPECT_TRUE(stem.audio.samples.empty());
    // The level is present and zero, not absent, because the silent peak is handled separately.
    EXPECT_EQ(stem.confidence, std::optional<float>(0.0f));
  }
  // Three loading reports, then Finalizing and Finished, with no Separating report between them.
  ASSERT_EQ(recorder.seen.size(), 5u);
  EXPECT_EQ(recorder.seen[3].stage, SeparationStage::Finalizing);
  EXPECT_EQ(recorder.seen[4].stage, SeparationStage::Finished);
}

TEST(FourStemPath, CancelDuringTheWindowsStopsTheRun) {
  tolvane_testing::TempDir dir;
  const fs::path model = make_four_stem_standin(dir.path());
  pin_four_stem_model(model);
  // The token and `seen` are captured by reference, so both are declared before the options that
  // use them.
  base_core::CancelToken token;
  std::vector<SeparationProgress> seen;
  SeparationOptions options;
  options.cancel = token;
  options.progress = std::make_shared<const std::function<void(const SeparationProgress&)>>(
      [&](const SeparationProgress& p) {
        // Recorded before cancelling, so the report that triggers the cancel is itself in the
        // list.
        seen.push_back(p);
        if (p.stage == SeparationStage::Separating) token.cancel();
      });
  // 400000 frames would need three windows, which leaves two to be stopped after the first report.
  auto out = classic_backend_separate(four_stem_request(model), tolvane_testing::test_song(400000), options);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().kind, DemixError::Kind::Cancelled);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().window, 1u);  // nothing reported after the cancel
}

TEST(FourStemPath, ModelFailuresNameTheirStep) {
  tolvane_testing::TempDir dir;
  const fs::path model = make_four_stem_standin(dir.path());
  const fs::path not_onnx = dir.path() / "not_onnx.ort";
  tolvane_testing::write_file(not_onnx, "not a model");
  const fs::path missing = dir.path() / "missing.ort";
  struct Case {
    std::optional<fs::path> model_path;
    std::optional<std::string> manifest_url;
    fs::path pinned;  // the file whose digest the build accepts
    std::string text;  // the rendered error, or its beginning when it ends in "..."
  };
  // Each row fails at a later point or by another route: no file, wrong digest, right digest but
  // unusable content, and a manifest address refused for its scheme. The third row pins the bad
  // file itself, otherwise the digest check would stop it before the runtime saw it. Its message
  // ends in runtime text, so only the beginning is fixed.
  const Case cases[] = {
      {missing, {}, model, "inference failed: Failed to load local model: model file does not exist: " + missing.string()},
      {model, {}, not_onnx, "inference failed: Failed to load local model: model checksum mismatch: " + model.string()},
      {not_onnx, {}, not_onnx, "inference failed: Failed to preload model: ..."},
      {{}, "http://127.0.0.1:9/m.json", model,
       "inference failed: Failed to load model: refusing to fetch http://127.0.0.1:9/m.json: only https addresses are "
       "allowed"},
  };
  for (const Case& c : cases) {
    // Set again for each row, because the pin from the previous row would still apply.
    pin_four_stem_model(c.pinned);
    SeparationRequest request;
    request.model = SeparationModel::FourStemPackage;
    request.model_path = c.model_path;
    request.manifest_url = c.manifest_url;
    request.runtime = tolvane_testing::test_runtime();
    const std::string text = error_text(classic_backend_separate(request, tolvane_testing::test_song(1000), {}));
    if (c.text.ends_with("...")) {
      // Drops the three dots and compares the rest as a prefix. The length check then asks for at
      // least four more characters, so an empty detail after the prefix fails.
      EXPECT_TRUE(text.starts_with(c.text.substr(0, c.text.size() - 3))) << text;
      EXPECT_GT(text.size(), c.text.size()) << text;
    } else {
      EXPECT_EQ(text, c.text);
    }
  }
}
