#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "stand_in_models.hpp"
#include "base_core/sha256.hpp"
#include "sunder_core/dsp.hpp"
#include "sunder_core/engine.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace sunder_core {
namespace {

using testing::make_stand_in;
namespace fs = std::filesystem;

// The engine's transforms in float64 numpy, vectorized over frames: the expected result of a
// stand-in whose outputs are gains of its inputs.
constexpr const char* kReference = R"PY(
import sys, numpy as np
path = sys.argv[1]
L, n, hop = 343980, 4096, 1024
x = np.fromfile(path + ".in", dtype=np.float32).reshape(2, L).astype(np.float64)
i = np.arange(n, dtype=np.float32)
w = (np.float32(0.5) - np.float32(0.5) * np.cos(np.float32(2 * np.pi) * i / np.float32(n - 1))).astype(np.float64)
frames, bins, pad = L // hop + 1, n // 2, n // 2
padded = np.zeros((2, L + 2 * pad + n))
padded[:, pad:pad + L] = x
idx = np.arange(frames)[:, None] * hop + np.arange(n)[None, :]
spec = np.fft.fft(padded[:, idx] * w, axis=-1)[:, :, :bins]          # [2, frames, bins]
full = np.zeros((2, frames, n), dtype=complex)
full[:, :, :bins] = spec
full[:, :, n - np.arange(1, bins)] = np.conj(spec[:, :, 1:bins])
full[:, :, 0] = full[:, :, 0].real
y = (np.fft.ifft(full, axis=-1) * n).real * w / n
P = L + 2 * pad
out = np.zeros((2, P + n)); wsum = np.zeros(P + n)
for f in range(frames):
    out[:, f * hop:f * hop + n] += y[:, f]
    wsum[f * hop:f * hop + n] += w * w
out, wsum = out[:, :P], wsum[:P]
ok = wsum > 1e-10
out[:, ok] /= wsum[ok]
roundtrip = out[:, pad:pad + L]
freq_gain = [float(v) for v in sys.argv[2].split(",")]
time_gain = [float(v) for v in sys.argv[3].split(",")]
result = np.stack([t * x + f * roundtrip for f, t in zip(freq_gain, time_gain)])
result.astype(np.float32).tofile(path + ".expected")
)PY";

// Both channels sit in one buffer, left first. They carry different tones, and the factor on the
// right changes with j % 3, so swapped channels or shifted samples would change the result.
std::vector<float> test_segment() {
  std::vector<float> lr(2 * kSegmentLength);
  for (std::size_t j = 0; j < kSegmentLength; ++j) {
    const float t = static_cast<float>(j) / 44100.0f;
    lr[j] = 0.5f * std::sin(2.0f * 3.14159265f * 220.0f * t) + 0.1f * std::sin(2.0f * 3.14159265f * 5000.0f * t);
    lr[kSegmentLength + j] = 0.3f * std::cos(2.0f * 3.14159265f * 330.0f * t) * (j % 3 == 0 ? 1.0f : -0.5f);
  }
  return lr;
}

PreparedModel stand_in_model(const fs::path& path) {
  ModelManifest manifest;
  // The file's stem becomes the model name, which lets a test tell from loaded_manifest which file
  // was loaded.
  manifest.name = path.stem().string();
  manifest.window = kSegmentLength;
  manifest.hop = kSegmentLength;
  return PreparedModel{manifest, path};
}

class EngineTest : public ::testing::Test {
protected:
  // Points the runtime lookup at the test library before each test body creates an engine; the 1
  // overrides a value already in the environment.
  void SetUp() override { setenv("ORT_DYLIB_PATH", SUNDER_TEST_ORT_LIBRARY, 1); }
  tolvane_testing::TempDir dir;
};

TEST_F(EngineTest, SumsWaveformAndInverseSpectrogramLikeTheNumpyReference) {
  const fs::path model = make_stand_in(dir.path(), "good");
  ASSERT_FALSE(model.empty());
  Engine engine;
  auto loaded = engine.preload(stand_in_model(model));
  ASSERT_TRUE(loaded) << to_string(loaded.error());

  const std::vector<float> lr = test_segment();
  const std::string base = (dir / "seg").string();
  tolvane_testing::write_file(base + ".in", std::string_view(reinterpret_cast<const char*>(lr.data()), lr.size() * 4));
  // The first list holds the gains of the spectrogram path, the second those of the waveform path,
  // one of each per source: source 0 should be 0.25 * x + 0.5 * roundtrip.
  const auto ran_ref = tolvane_testing::run_python(kReference, {base, "0.5,-1,0.25,2", "0.25,2,-0.5,1"});
  ASSERT_EQ(ran_ref.exit_code, 0) << ran_ref.err;
  const auto bytes = tolvane_testing::read_bytes(base + ".expected");
  // Laid out as source, channel, sample, which makes 4 * 2 * 343980 = 2751840 floats; run must
  // return its values in the same order.
  std::vector<float> expected(bytes.size() / 4);
  std::memcpy(expected.data(), bytes.data(), bytes.size());

  const std::span<const float> left(lr.data(), kSegmentLength), right(lr.data() + kSegmentLength, kSegmentLength);
  auto result = engine.run(left, right);
  ASSERT_TRUE(result) << to_string(result.error());
  EXPECT_EQ(result->sources, 4u);
  ASSERT_EQ(result->values.size(), expected.size());
  float worst = 0.0f;
  for (std::size_t i = 0; i < expected.size(); ++i) worst = std::max(worst, std::fabs(result->values[i] - expected[i]));
  EXPECT_LT(worst, 1e-4f);
}

TEST_F(EngineTest, RefusesBadSegmentsAndBadModelsWithTheirTexts) {
  struct Case {
    std::string kind;
    std::string expected;
  };
  // Shapes miss by one frame (335 for 336) or one sample (343979 for 343980), or lack a dimension.
  // In the time_rank3 text the expected shape repeats the output's second dimension, 2, as the
  // source count.
  const Case cases[] = {
      {"freq_short", "Unexpected freq output shape: [1, 4, 4, 2048, 335], expected [1, 4, 4, 2048, 336]"},
      {"freq_rank4", "Unexpected freq output shape: [4, 4, 2048, 336], expected [1, 4, 4, 2048, 336]"},
      {"time_rank3", "Unexpected time output shape: [1, 2, 343980], expected [1, 2, 2, 343980]"},
      {"time_short", "Unexpected time output shape: [1, 4, 2, 343979], expected [1, 4, 2, 343980]"},
      {"no_output", "Model did not return 'output' (freq domain)"},
      {"no_x", "Model missing input 'x'"},
  };
  const std::vector<float> lr(2 * kSegmentLength, 0.1f);
  const std::span<const float> left(lr.data(), kSegmentLength), right(lr.data() + kSegmentLength, kSegmentLength);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const fs::path model = make_stand_in(dir.path(), c.kind);
    ASSERT_FALSE(model.empty());
    Engine engine;
    // Preloading succeeds for each of these models; what is wrong with them comes to light only in
    // run.
    ASSERT_TRUE(engine.preload(stand_in_model(model)));
    const auto result = engine.run(left, right);
    ASSERT_FALSE(result);
    EXPECT_EQ(to_string(result.error()), c.expected);
  }

  Engine engine;
  // Nothing is preloaded on this engine, so the last two checks also show that segment lengths are
  // tested before the loaded state: 343979 samples on the right and windows of 100 get their own
  // messages.
  const auto not_loaded = engine.run(left, right);
  ASSERT_FALSE(not_loaded);
  EXPECT_EQ(to_string(not_loaded.error()), "engine::preload() must be called once before using the engine");
  EXPECT_EQ(to_string(engine.loaded_manifest().error()), "engine::preload() must be called once before using the engine");
  EXPECT_EQ(to_string(engine.run(left, right.first(kSegmentLength - 1)).error()), "L/R length mismatch");
  EXPECT_EQ(to_string(engine.run(left.first(100), right.first(100)).error()), "Bad window length 100 (expected 343980)");
}

TEST_F(EngineTest, FirstPreloadStaysAndDebugLinesFollowDebugStems) {
  const fs::path zeros = make_stand_in(dir.path(), "zeros");
  const fs::path good = make_stand_in(dir.path(), "good");
  ASSERT_FALSE(zeros.empty());
  ASSERT_FALSE(good.empty());
  Engine engine;
  ASSERT_TRUE(engine.preload(stand_in_model(zeros)));
  // The second preload reports success yet leaves the first model in place, so a caller must ask
  // loaded_manifest which model is active.
  ASSERT_TRUE(engine.preload(stand_in_model(good)));
  EXPECT_EQ(engine.loaded_manifest()->name, "zeros");
  // The same prepared model again reuses the loaded session instead of reading the file anew.
  const fs::path moved = dir / "moved.onnx";
  // With the file gone from its path, a preload that read it again would fail.
  fs::rename(zeros, moved);
  EXPECT_TRUE(engine.preload(stand_in_model(zeros)));
  fs::rename(moved, zeros);

  const std::vector<float> lr(2 * kSegmentLength, 0.0f);
  const std::span<const float> left(lr.data(), kSegmentLength), right(lr.data() + kSegmentLength, kSegmentLength);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(engine.run(left, right));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  // The engine has already run once without printing, so this also shows that the variable is
  // looked up later than loading and the first run.
  setenv("DEBUG_STEMS", "", 1);
  ::testing::internal::CaptureStderr();
  const auto result = engine.run(left, right);
  // The variable is unset and stderr collected before the assertion, which on failure would return
  // early and leave both in place for later tests.
  unsetenv("DEBUG_STEMS");
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(result);
  std::string expected =
      "Model output stats: time_max=0.000000, freq_max=0.000000\n"
      "WARNING: Model outputs are all zeros! This indicates a problem with the execution provider.\n";
  for (int s = 0; s < 4; ++s)
    expected += "iSTFT result [source " + std::to_string(s) + "]: left_max=0.000000, right_max=0.000000\n";
  EXPECT_EQ(printed, expected);
}

}  // namespace
}  // namespace sunder_core

namespace sunder_core {
namespace {

TEST(EngineModelDigest, SessionIsBuiltOnlyFromBytesMatchingTheManifest) {
  // A plain TEST has no fixture SetUp, so the library path is set here.
  setenv("ORT_DYLIB_PATH", SUNDER_TEST_ORT_LIBRARY, 1);
  tolvane_testing::TempDir dir;
  const fs::path model = testing::make_stand_in(dir.path(), "good");
  ASSERT_FALSE(model.empty());
  const std::string digest = base_core::sha256_file_hex(model).value();
  struct Case {
    std::string sha256;
    bool loads;
  };
  const Case cases[] = {
      {std::string(64, '0'), false},
      {digest, true},
  };
  for (const auto& c : cases) {
    // Each case gets a new engine, because one that had already loaded a model would keep it and
    // hide the digest check.
    Engine engine;
    PreparedModel prepared = stand_in_model(model);
    prepared.manifest.sha256 = c.sha256;
    auto loaded = engine.preload(prepared);
    EXPECT_EQ(static_cast<bool>(loaded), c.loads) << c.sha256;
    if (!c.loads && !loaded) {
      EXPECT_EQ(to_string(loaded.error()), "Checksum mismatch for " + model.string());
    }
  }
}

}  // namespace
}  // namespace sunder_core
