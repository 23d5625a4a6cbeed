#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "demix_core/classic_backend.hpp"
#include "demix_core/model_verification.hpp"
#include "tolvane_testing/standin_models.hpp"

using namespace demix_core;
using tolvane_testing::make_standin;

namespace {

// Leaves the request's model choice at its default; a test for another specialist sets it
// afterwards.
SeparationRequest drums_request(const std::filesystem::path& model) {
  return SeparationRequest{}.with_model_path(model).with_runtime(tolvane_testing::test_runtime());
}

// Gives "success" for a result with a value, so comparing against an expected error text fails
// readably instead of reading an error that isn't there.
std::string error_text(const base_core::expected<SeparationOutput, DemixError>& result) {
  return result ? std::string("success") : result.error().message();
}

}  // namespace

TEST(SpecialistRun, IdentityModelGivesWeightedMeanOfDrumRow) {
  tolvane_testing::TempDir dir;
  const auto model = make_standin(dir.path(), "identity");
  tolvane_testing::pin_drums_model(model);
  const auto song = tolvane_testing::test_song(200000);  // two windows with the half-window hop
  std::vector<SeparationProgress> seen;
  SeparationOptions options;
  // The callback writes to locals of the test by reference, so they must outlive the separation
  // call.
  options.progress = std::make_shared<const std::function<void(const SeparationProgress&)>>(
      [&](const SeparationProgress& p) { seen.push_back(p); });
  auto out = classic_backend_separate(drums_request(model), song, options);
  ASSERT_TRUE(out) << error_text(out);
  ASSERT_EQ(out->stems.size(), 1u);
  const auto& drums = out->stems[0].audio.samples;
  ASSERT_EQ(drums.size(), song.samples.size());
  EXPECT_EQ(drums[0], 0.0f);  // the first window starts with weight 0
  EXPECT_EQ(drums[1], 0.0f);
  // Samples are interleaved stereo, so indices 0 and 1 are the first frame, where the zero weight
  // leaves nothing to average. From index 2 on, half the song must come back even where the
  // windows fade or overlap, which holds only if the weighted sum is divided by the summed
  // weights.
  for (std::size_t i = 2; i < drums.size(); ++i) ASSERT_NEAR(drums[i], 0.5f * song.samples[i], 1e-6f) << i;
  EXPECT_EQ(out->stems[0].kind.kind, StemKind::Kind::Drums);
  EXPECT_EQ(out->backend, "sunder-ort");
  EXPECT_EQ(out->model, "htdemucs_ft_drums");

  std::vector<std::pair<SeparationStage, float>> stages;
  for (const auto& p : seen) stages.push_back({p.stage, p.fraction});
  // The fractions are compared as exact floats and the reports in exact order, so an added,
  // dropped or moved report fails here. The two Separating entries are one report for each window,
  // 0.23 apart.
  const std::vector<std::pair<SeparationStage, float>> expected{
      {SeparationStage::VerifyingModel, 0.22f}, {SeparationStage::VerifyingModel, 0.28f},
      {SeparationStage::LoadingModel, 0.30f},   {SeparationStage::LoadingModel, 0.38f},
      {SeparationStage::Separating, 0.63f},     {SeparationStage::Separating, 0.86f},
      {SeparationStage::Finalizing, 0.90f},     {SeparationStage::Finished, 1.0f}};
  EXPECT_EQ(stages, expected);
  // Index 5 is the second Separating report; windows are counted from 1, so the last one equals
  // the total.
  EXPECT_EQ(seen[5].window, 2u);
  EXPECT_EQ(seen[5].windows, 2u);
}

TEST(SpecialistRun, PackedSiblingIsFoundAndCheckedByItsHeaderDigest) {
  tolvane_testing::TempDir dir;
  const auto model = make_standin(dir.path(), "identity");
  const std::string digest = tolvane_testing::digest_of(model);
  const auto packed = dir / "htdemucs_ft_drums.onnx.opak";
  // Builds the packed file by hand: 4 magic bytes, two bytes of 1, the unpacked length as 8
  // little-endian bytes, the 32-byte SHA-256 of the unpacked data, then the zstd stream. The
  // digest covers the data before compression, so it equals that of the plain model. The zstd
  // command must be installed; if it fails, the script exits non-zero and the assertion below
  // stops the test.
  const auto r = tolvane_testing::run_python(
      "import sys, hashlib, struct, subprocess\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "z = subprocess.run(['zstd', '-q', '-c'], input=data, capture_output=True, check=True).stdout\n"
      "hdr = b'OPAK' + bytes([1, 1]) + struct.pack('<Q', len(data)) + hashlib.sha256(data).digest()\n"
      "open(sys.argv[2], 'wb').write(hdr + z)\n",
      {model.string(), packed.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  tolvane_testing::pin_drums_model(model);
  // The request names the plain .onnx path, while the packed file carries the same name plus
  // .opak.
  auto out = classic_backend_separate(drums_request(dir / "htdemucs_ft_drums.onnx"), tolvane_testing::test_song(1000), {});
  ASSERT_TRUE(out) << error_text(out);
  // Index 1999 is the second channel of the last of 1000 frames, so this also shows that the end
  // of a song shorter than one window is kept.
  EXPECT_NEAR(out->stems[0].audio.samples[2000 - 1], 0.5f * tolvane_testing::test_song(1000).samples[1999], 1e-6f);
}

TEST(SpecialistRun, BadModelsAndInputsGiveTheirTexts) {
  tolvane_testing::TempDir dir;
  struct Case {
    const char* kind;  // stand-in to make, or "" for none
    SeparationModel model;
    std::uint32_t rate;
    int channels;
    std::string expected;  // text, or prefix when it ends with '*'
  };
  const std::vector<Case> cases{
      {"rank3", SeparationModel::DrumsSpecialist, 44100, 2, "inference failed: unexpected HTDemucs output shape: [1, 2, 343980]"},
      {"three_channels", SeparationModel::DrumsSpecialist, 44100, 2,
       "inference failed: unexpected HTDemucs output shape: [1, 4, 3, 343980]"},
      {"nan", SeparationModel::DrumsSpecialist, 44100, 2, "inference failed: HTDemucs output holds non-finite samples"},
      {"one_row", SeparationModel::BassSpecialist, 44100, 2,
       "inference failed: HTDemucs output has 1 stems, but the selected specialist row is missing"},
      {"identity", SeparationModel::DrumsSpecialist, 48000, 2, "unsupported sample rate: 48000"},
      {"identity", SeparationModel::DrumsSpecialist, 44100, 1, "unsupported channel layout: HTDemucs requires stereo input"},
  };
  for (const auto& c : cases) {
    const auto model = make_standin(dir.path(), c.kind);
    // Pins the digest under the case's own specialist, so that verification passes and the failure
    // comes from the output or input check under test.
    set_pinned_model_digest_for_testing(c.model, tolvane_testing::digest_of(model));
    auto song = tolvane_testing::test_song(5000);
    song.sample_rate = c.rate;
    // Only the layout label changes; the samples stay as generated.
    if (c.channels == 1) song.layout = pcm_core::ChannelLayout::mono();
    auto request = drums_request(model);
    // Replaces the default choice. The bass case needs this: a one-row output has no row for bass.
    request.model = c.model;
    EXPECT_EQ(error_text(classic_backend_separate(request, song, {})), c.expected) << c.kind;
  }
}

TEST(SpecialistRun, ModelFileProblemsGiveTheirTexts) {
  tolvane_testing::TempDir dir;
  const auto model = make_standin(dir.path(), "identity");
  const auto song = tolvane_testing::test_song(1000);

  tolvane_testing::pin_drums_model(model);
  EXPECT_EQ(error_text(classic_backend_separate(drums_request(dir / "missing.onnx"), song, {})),
            "inference failed: model file does not exist: " + (dir / "missing.onnx").string());

  // 64 hex digits have the form of a SHA-256, so the file is refused for its content and not for a
  // malformed pin. This replaces the pin set above.
  set_pinned_model_digest_for_testing(SeparationModel::DrumsSpecialist, std::string(64, 'a'));
  EXPECT_EQ(error_text(classic_backend_separate(drums_request(model), song, {})),
            "inference failed: model checksum mismatch: " + model.string());

  // A truncated file whose digest the caller pinned still fails at the runtime, as an error.
  const auto bytes = tolvane_testing::read_bytes(model);
  const auto cut = dir / "cut.onnx";
  tolvane_testing::write_file(cut, std::string(bytes.begin(), bytes.begin() + bytes.size() / 2));
  tolvane_testing::pin_drums_model(cut);
  const std::string text = error_text(classic_backend_separate(drums_request(cut), song, {}));
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. The rest of the text comes from the runtime and is left open.
  EXPECT_EQ(text.rfind("inference failed: ", 0), 0u) << text;

  EXPECT_EQ(error_text(classic_backend_separate(SeparationRequest{}, song, {})),
            "model not found: htdemucs-ft-drums requires an explicit local ONNX model");
}

// Overwrites one byte in place, so size and modification time end up as they were at the first,
// successful check. A verifier that reused its earlier answer on those two alone would accept the
// changed file.
TEST(ModelVerification, ContentChangeWithRestoredTimestampIsCaught) {
  tolvane_testing::TempDir dir;
  const auto model = make_standin(dir.path(), "identity");
  const std::string digest = tolvane_testing::digest_of(model);
  ASSERT_TRUE(verify_model_file(model, digest, {}));
  struct stat st {};
  ASSERT_EQ(::stat(model.c_str(), &st), 0);
  {
    // The inner scope closes the stream before the times are restored; a later flush would move
    // the modification time again. The byte written must differ from the model's last byte, or the
    // content stays the same.
    std::fstream f(model, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(-1, std::ios::end);
    f.put('\x7f');
  }
  const struct timespec times[2] = {st.st_atim, st.st_mtim};  // what `touch -r` does
  ASSERT_EQ(::utimensat(AT_FDCWD, model.c_str(), times, 0), 0);
  auto again = verify_model_file(model, digest, {});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "inference failed: model checksum mismatch: " + model.string());
}

TEST(ModelVerification, UpperCaseDigestMatches) {
  tolvane_testing::TempDir dir;
  const auto model = make_standin(dir.path(), "identity");
  std::string digest = tolvane_testing::digest_of(model);
  // The cast to unsigned char is needed because toupper is undefined for negative values; the
  // digits pass through unchanged.
  for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(verify_model_file(model, digest, {}));
}

TEST(SpecialistRun, CancelDuringSlowInferenceReturnsPromptly) {
  tolvane_testing::TempDir dir;
  const auto model = make_standin(dir.path(), "slow");
  tolvane_testing::pin_drums_model(model);
  SeparationOptions options;
  options.cancel = base_core::CancelToken();
  using Clock = std::chrono::steady_clock;
  // The first window runs to its end and measures, under this machine's load, how long one
  // model run takes; the cancel then lands inside the second run, which must end well short
  // of that.
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<Clock::time_point> session_ready, first_window_done;
  // Lets the canceller leave its wait when the separation ends before a first window is reported;
  // without it the join below could hang.
  bool returned = false;
  std::atomic<int> reports_after_cancel{0};
  options.progress = std::make_shared<const std::function<void(const SeparationProgress&)>>(
      [&](const SeparationProgress& p) {
        // Checked before taking the lock, so a report that arrives after the cancel is counted
        // without waiting for it.
        if (options.cancel->is_cancelled()) ++reports_after_cancel;
        std::lock_guard lock(mutex);
        // The threshold picks the second LoadingModel report, at 0.38, and passes over the one at
        // 0.30.
        if (p.stage == SeparationStage::LoadingModel && p.fraction > 0.37f) session_ready = Clock::now();
        if (p.window == 1u) first_window_done = Clock::now();
        changed.notify_all();
      });
  Clock::duration one_run{};
  Clock::time_point cancelled_at;
  std::thread canceller([&] {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return first_window_done.has_value() || returned; });
    if (returned) return;
    // Both times are set here, because the loading report comes before the first window's.
    one_run = *first_window_done - *session_ready;
    // Released before sleeping; otherwise the next progress report would block on the mutex and
    // stall the run being timed.
    lock.unlock();
    std::this_thread::sleep_for(one_run / 10);  // into the second run
    cancelled_at = Clock::now();
    options.cancel->cancel();
  });
  // 400000 frames exceed one window of 343980, so there is a second run to cancel.
  auto out = classic_backend_separate(drums_request(model), tolvane_testing::test_song(400000), options);
  const auto returned_at = Clock::now();
  {
    std::lock_guard lock(mutex);
    returned = true;
    changed.notify_all();
  }
  // Joined before any ASSERT can leave the test, since destroying a joinable thread terminates the
  // process. The join also makes one_run and cancelled_at readable here.
  canceller.join();
  ASSERT_EQ(error_text(out), "operation cancelled");
  // With a run of 1000 ms, the cancel lands about 100 ms into the second one and the call must
  // return within 250 ms, while finishing that run would take some 900 ms.
  EXPECT_LT(returned_at - cancelled_at, one_run / 4)
      << "one run " << std::chrono::duration_cast<std::chrono::milliseconds>(one_run).count() << " ms";
  EXPECT_EQ(reports_after_cancel.load(), 0);
}

TEST(SpecialistRun, CancelledBeforeStartTouchesNothing) {
  SeparationOptions options;
  options.cancel = base_core::CancelToken();
  options.cancel->cancel();
  auto song = tolvane_testing::test_song(10);
  song.sample_rate = 1;  // would be refused if it were looked at
  // The missing model path and the sample rate would each give a different error, so this text
  // shows that the token is checked first.
  EXPECT_EQ(error_text(classic_backend_separate(SeparationRequest{}, song, options)), "operation cancelled");
}
