// The developer tool end to end, on stand-in models made here and the pinned runtime.
#include <gtest/gtest.h>

#include <filesystem>

#include "tolvane_testing/standin_models.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace fs = std::filesystem;
using tolvane_testing::shell_quote;

namespace {

std::string dev() { return shell_quote((tolvane_testing::bin_dir() / "tolvane-dev").string()); }

// Both overrides are removed so that the caller's environment cannot bring in another model or
// runtime. The trailing space lets a command or a further assignment follow.
std::string env_of(const fs::path& resources) {
  return "env -u TOLVANE_HTDEMUCS_ORT_MODEL_PATH -u ORT_DYLIB_PATH TOLVANE_RESOURCES=" + shell_quote(resources.string()) +
         " LSAN_OPTIONS=suppressions=" + shell_quote((tolvane_testing::source_dir() / "scripts/lsan.supp").string()) + " ";
}

}  // namespace

TEST(SeparateCommand, DrumStemIsTheTrapezoidOverlapAddOfTheModelOutput) {
  tolvane_testing::TempDir dir;
  fs::create_directories(dir / "res/onnxruntime");
  fs::copy_file(TOLVANE_ORT_TEST_LIBRARY, dir / "res/onnxruntime/libonnxruntime.so");
  const auto model = tolvane_testing::make_standin(dir.path(), "identity");
  const auto song = dir / "song.wav";
  // Twenty seconds at 44100 Hz make the 882000 frames counted below. The channels carry different
  // tones, 220 and 331 Hz, so mixing them up would change the samples.
  auto sox = tolvane_testing::run("sox -n -r 44100 -c 2 -b 16 " + shell_quote(song.string()) +
                                  " synth 20 sine 220 sine 331 gain -6");
  ASSERT_EQ(sox.exit_code, 0) << sox.err;
  fs::create_directories(dir / "out");
  auto r = tolvane_testing::run(env_of(dir / "res") + dev() + " separate " + shell_quote(song.string()) + " --model " +
                                shell_quote(model.string()) + " --sha256 " + tolvane_testing::digest_of(model) + " --out " +
                                shell_quote((dir / "out").string()));
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  // 882000 frames with a hop of 171990: ceil gives 6 windows.
  EXPECT_NE(r.err.find("window 6 of 6"), std::string::npos) << r.err;
  // The sixth window starts at 5 x 171990 = 859950 and holds the last 22050 frames, so a seventh
  // would have nothing to read.
  EXPECT_EQ(r.err.find("window 7"), std::string::npos);

  // numpy: overlap-add of the model's drum row (0.5 x input) with the trapezoid weights.
  const auto check = tolvane_testing::run_python(R"(
import sys, wave, numpy as np
def read(p):
    w = wave.open(p)
    a = np.frombuffer(w.readframes(w.getnframes()), '<i2').astype(np.float64).reshape(-1, 2) / 32768.0
    return a
song, drums, other = (read(sys.argv[i]) for i in (1, 2, 3))
W, hop, n = 343980, 171990, song.shape[0]
q = W // 4
win = np.ones(W, np.float32)
ramp = np.arange(q, dtype=np.float32) / np.float32(q - 1)
win[:q] = ramp; win[W - q:] = ramp[::-1]
acc = np.zeros_like(song); wsum = np.zeros(n)
for off in range(0, n, hop):
    v = min(n - off, W)
    acc[off:off + v] += 0.5 * song[off:off + v] * win[:v, None]
    wsum[off:off + v] += win[:v]
expect = acc / np.maximum(wsum, 1e-8)[:, None]
lsb = 1.5 / 32767
assert abs(drums - expect).max() < lsb, abs(drums - expect).max()
assert abs(other - np.clip(song - expect, -1, 1)).max() < 2 * lsb
assert drums.shape == song.shape == other.shape
print(-(-n // hop))
)",
                                                 {song.string(), (dir / "out/drums.wav").string(),
                                                  (dir / "out/other.wav").string()});
  // A failed Python assert gives a non-zero exit code, so this line carries the sample comparison.
  // Drums may differ by less than 1.5 steps of a 16-bit sample and the other stem by less than 3.
  ASSERT_EQ(check.exit_code, 0) << check.err;
  // Negating twice around // rounds up in Python, so the script's window count must agree with the
  // tool's.
  EXPECT_EQ(check.out, "6\n");
}

// The digest passed is 64 times 'b': the right length for SHA-256, but not the model's.
TEST(SeparateCommand, WrongDigestLeavesNothingOnDisk) {
  tolvane_testing::TempDir dir;
  const auto model = tolvane_testing::make_standin(dir.path(), "identity");
  const auto song = dir / "song.wav";
  ASSERT_EQ(tolvane_testing::run("sox -n -r 44100 -c 2 " + shell_quote(song.string()) + " synth 1 sine 220").exit_code, 0);
  fs::create_directories(dir / "out");
  // No resources folder is created in this test, so the runtime is named directly. The assignment
  // follows the -u options of env_of and therefore takes effect.
  auto r = tolvane_testing::run(env_of(dir / "res") + "ORT_DYLIB_PATH=" + shell_quote(TOLVANE_ORT_TEST_LIBRARY) + " " +
                                dev() + " separate " + shell_quote(song.string()) + " --model " +
                                shell_quote(model.string()) + " --sha256 " + std::string(64, 'b') + " --out " +
                                shell_quote((dir / "out").string()));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("inference failed: model checksum mismatch: " + model.string()), std::string::npos) << r.out;
  // The folder was created before the run, so being empty shows that the failed command wrote no
  // partial stem into it.
  EXPECT_TRUE(fs::is_empty(dir / "out"));
}

// Checks two states of one folder: first an intact runtime and a model in place, then the same
// runtime with one bit changed.
TEST(ModelStatusCommand, ReportsRuntimeAndModelOrTheExactIntegrityText) {
  tolvane_testing::TempDir dir;
  fs::create_directories(dir / "res/htdemucs-ft-drums");
  fs::create_directories(dir / "res/onnxruntime");
  // One byte is enough here, since the test expects the model to be found and does not run it.
  tolvane_testing::write_file(dir / "res/htdemucs-ft-drums/htdemucs_ft_drums.onnx", "m");
  const fs::path lib = dir / "res/onnxruntime/libonnxruntime.so";
  fs::copy_file(TOLVANE_ORT_TEST_LIBRARY, lib);
  auto ok = tolvane_testing::run(env_of(dir / "res") + dev() + " model-status");
  ASSERT_EQ(ok.exit_code, 0) << ok.err;
  EXPECT_NE(ok.out.find("\"available\": true"), std::string::npos) << ok.out;
  EXPECT_NE(ok.out.find("\"runtimePath\": \"" + lib.string() + "\""), std::string::npos) << ok.out;
  EXPECT_NE(ok.out.find("\"modelPath\": \"" + (dir / "res/htdemucs-ft-drums/htdemucs_ft_drums.onnx").string()),
            std::string::npos);

  auto bytes = tolvane_testing::read_bytes(lib);
  // Flipping one bit keeps the file size, so the byte counts in the message agree and the digests
  // alone differ.
  bytes[1000] ^= 0x20;
  tolvane_testing::write_file(lib, std::string(bytes.begin(), bytes.end()));
  const std::string actual = tolvane_testing::digest_of(lib);
  auto bad = tolvane_testing::run(env_of(dir / "res") + dev() + " model-status");
  // A damaged runtime is a status to report, so the command still exits with 0.
  ASSERT_EQ(bad.exit_code, 0);
  // The whole sentence is compared, including the expected size and digest. Both have to be
  // updated here when the pinned library changes.
  const std::string text = "ONNX Runtime unavailable (model runtime unavailable: exact ONNX Runtime integrity failed at " +
                           lib.string() + ": expected 45828512 bytes/" +
                           "ffb75a925ba05e47b235bb66e3e3911714a80b328a9c9425539feb204aa32a23, actual 45828512 bytes/" +
                           actual + "); onset analysis remains ready.";
  EXPECT_NE(bad.out.find("\"detail\": \"" + text + "\""), std::string::npos) << bad.out;
  EXPECT_NE(bad.out.find("\"available\": false"), std::string::npos);
}

TEST(ModelStatusCommand, FindsThePinnedRuntimeBesideTheProgramWithNoVariableSet) {
  // env_of is not used because it sets TOLVANE_RESOURCES, and this test needs all three variables
  // absent.
  auto r = tolvane_testing::run("env -u TOLVANE_HTDEMUCS_ORT_MODEL_PATH -u ORT_DYLIB_PATH -u TOLVANE_RESOURCES " + dev() +
                                " model-status");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const fs::path beside = tolvane_testing::bin_dir() / "libonnxruntime.so.1";
  // The path is made absolute because the tool is expected to print it that way, whatever form
  // bin_dir() has.
  EXPECT_NE(r.out.find("\"runtimePath\": \"" + fs::absolute(beside).string() + "\""), std::string::npos) << r.out;
}
