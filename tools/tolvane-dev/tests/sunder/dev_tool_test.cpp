#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base_core/sha256.hpp"
#include "loopback_seam.hpp"
#include "stand_in_models.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace sunder_core {
namespace {

using tolvane_testing::shell_quote;
namespace fs = std::filesystem;

// The path is left unquoted because fs::exists needs it as it is. Each use in a command has to go
// through shell_quote.
std::string dev_tool() { return (tolvane_testing::bin_dir() / "tolvane-dev").string(); }

TEST(DevTool, PrepareDownloadsOnceAndReplacesATamperedFile) {
  ASSERT_TRUE(fs::exists(dev_tool())) << "build tolvane-dev first";
  testing::LoopbackServer server;
  ASSERT_TRUE(server.started());
  tolvane_testing::TempDir cache;
  // The text is 24 bytes long and the manifest below states size_bytes 24, so a change to one
  // needs a change to the other. The hash follows by itself.
  const std::string model = "four-stem stand-in bytes";
  const std::string sha = base_core::sha256_hex(model);
  server.put("model.onnx", model);
  server.put("manifest.json", R"({"name": "HTDemucs-ORT", "sample_rate": 44100, "window": 343980, "hop": 343980,
      "artifacts": [{"file": "htdemucs.onnx", "sha256": ")" + sha + R"(", "size_bytes": 24, "url": ")" +
                                  server.url("model.onnx") + R"("}]})");
  const ModelNetSeam seam = testing::seam_of(server);
  // The command is built once and run unchanged in each step, so only the state of the cache can
  // make the results differ.
  std::string command = "XDG_CACHE_HOME=" + shell_quote(cache.path().string()) + " " + shell_quote(dev_tool()) +
                        " sunder-prepare htdemucs_ort_v1 --manifest-url " + shell_quote(server.url("manifest.json")) +
                        " --ca-file " + shell_quote(seam.ca_file.string());
  for (const std::string& entry : seam.resolve) command += " --resolve " + shell_quote(entry);
  // The cached name joins the manifest's name and the first eight hex digits of the model's hash.
  // It comes from the expected hash, so damaging the content leaves the name the same.
  const fs::path cached = cache.path() / "sunder-core" / "models" / ("HTDemucs-ORT-" + sha.substr(0, 8) + ".onnx");
  // Counts how often the model's path occurs in the server's log. Requests for manifest.json don't
  // match, so fetching the manifest again does not disturb the count.
  auto model_requests = [&] {
    const std::string log = server.log();
    std::size_t count = 0;
    for (auto at = log.find("/model.onnx"); at != std::string::npos; at = log.find("/model.onnx", at + 1)) ++count;
    return count;
  };

  struct Step {
    std::string label;
    bool tamper_first;
    std::size_t model_requests_after;
  };
  // The counts are running totals on one server and the steps share one cache, so their order
  // matters: 1 after the download, still 1 from the cache, 2 after the damaged file is replaced.
  const Step steps[] = {{"first call downloads", false, 1}, {"second call uses the cache", false, 1},
                        {"tampered file is fetched again", true, 2}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    // These 9 bytes replace the 24 of the model under the same name, so a check that the file
    // merely exists would accept them.
    if (step.tamper_first) tolvane_testing::write_file(cached, "tampered!");
    const auto ran = tolvane_testing::run(command);
    ASSERT_EQ(ran.exit_code, 0) << ran.out << ran.err;
    const auto printed = nlohmann::json::parse(ran.out);
    EXPECT_EQ(printed["path"], cached.string());
    EXPECT_EQ(printed["sha256"], sha);
    EXPECT_EQ(model_requests(), step.model_requests_after);
    EXPECT_EQ(tolvane_testing::read_file(cached), model);
  }

  // An unknown name exits with 1 and still prints JSON on standard output, with the reason under
  // "error".
  const auto unknown = tolvane_testing::run(shell_quote(dev_tool()) + " sunder-prepare nope");
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_EQ(nlohmann::json::parse(unknown.out)["error"], "Registry error: Model `nope` not found in registry");
}

// The expected stems of the gain stand-in, window by window as sunder-run joins them.
constexpr const char* kRunReference = R"PY(
import sys, numpy as np
inp, outdir = sys.argv[1], sys.argv[2]
raw = open(inp, "rb").read()
x_all = np.frombuffer(raw[44:], dtype=np.float32).reshape(-1, 2).T.astype(np.float64)
frames = x_all.shape[1]
L, n, hop = 343980, 4096, 1024
i = np.arange(n, dtype=np.float32)
w = (np.float32(0.5) - np.float32(0.5) * np.cos(np.float32(2 * np.pi) * i / np.float32(n - 1))).astype(np.float64)
nfr, bins, pad = L // hop + 1, n // 2, n // 2
idx = np.arange(nfr)[:, None] * hop + np.arange(n)[None, :]
def roundtrip(x):
    padded = np.zeros((2, L + 2 * pad + n)); padded[:, pad:pad + L] = x
    spec = np.fft.fft(padded[:, idx] * w, axis=-1)[:, :, :bins]
    full = np.zeros((2, nfr, n), dtype=complex)
    full[:, :, :bins] = spec
    full[:, :, n - np.arange(1, bins)] = np.conj(spec[:, :, 1:bins])
    full[:, :, 0] = full[:, :, 0].real
    y = (np.fft.ifft(full, axis=-1) * n).real * w / n
    out = np.zeros((2, L + 2 * pad + n)); ws = np.zeros(L + 2 * pad + n)
    for f in range(nfr):
        out[:, f * hop:f * hop + n] += y[:, f]; ws[f * hop:f * hop + n] += w * w
    ok = ws > 1e-10
    out[:, ok] /= ws[ok]
    return out[:, pad:pad + L]
fg, tg = [0.5, -1.0, 0.25, 2.0], [0.25, 2.0, -0.5, 1.0]
names = ["vocals", "drums", "bass", "other"]
expected = np.zeros((4, 2, frames))
for off in range(0, frames, L):
    seg = np.zeros((2, L)); c = min(L, frames - off); seg[:, :c] = x_all[:, off:off + c]
    rt = roundtrip(seg)
    for s in range(4):
        expected[s, :, off:off + c] = (tg[s] * seg + fg[s] * rt)[:, :c]
worst = 0.0
for s, name in enumerate(names):
    got = np.frombuffer(open(outdir + "/" + name + ".wav", "rb").read()[44:], dtype=np.float32).reshape(-1, 2).T
    if got.shape != expected[s].shape:
        print("shape", name, got.shape, expected[s].shape); sys.exit(1)
    worst = max(worst, float(np.abs(got - expected[s]).max()))
print("%.9f" % worst)
)PY";

// Writes 32-bit float stereo with a header of exactly 44 bytes, which is what the reference skips
// before it reads samples. The two channels carry different tones, so swapped channels would show
// in the comparison.
constexpr const char* kMakeInput = R"PY(
import sys, struct, numpy as np
frames = int(sys.argv[2])
t = np.arange(frames) / 44100.0
x = np.stack([0.4 * np.sin(2 * np.pi * 440 * t) + 0.05 * np.sin(2 * np.pi * 7000 * t),
              0.3 * np.sin(2 * np.pi * 97 * t + 1.0)], axis=1).astype(np.float32)
data = x.tobytes()
header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 3, 2, 44100, 44100 * 8, 8, 32)
open(sys.argv[1], "wb").write(header + b"data" + struct.pack("<I", len(data)) + data)
)PY";

TEST(DevTool, RunMatchesNumpyReferenceOfTheTransformsAndSum) {
  ASSERT_TRUE(fs::exists(dev_tool())) << "build tolvane-dev first";
  tolvane_testing::TempDir dir;
  const fs::path model = testing::make_stand_in(dir.path(), "good");
  ASSERT_FALSE(model.empty());
  const fs::path input = dir / "in.wav";
  // Two windows: the second one runs past the end of the input and is zero-filled.
  const auto made = tolvane_testing::run_python(kMakeInput, {input.string(), "350000"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const auto ran = tolvane_testing::run("ORT_DYLIB_PATH=" + shell_quote(SUNDER_TEST_ORT_LIBRARY) + " " +
                                        shell_quote(dev_tool()) + " sunder-run " + shell_quote(input.string()) +
                                        " --out " + shell_quote((dir / "out").string()) + " --model " +
                                        shell_quote(model.string()));
  ASSERT_EQ(ran.exit_code, 0) << ran.out << ran.err;
  // The padding must not reach the output: the count is that of the input, not of two full
  // windows.
  EXPECT_EQ(nlohmann::json::parse(ran.out)["frames"], 350000);
  // The reference weights each window and its transform round trip differently per stem, for
  // instance 0.25 * input + 0.5 * round trip for vocals, so mixed-up stems can't match. It exits
  // with 1 if a stem has the wrong shape, and otherwise prints just one number.
  const auto compared = tolvane_testing::run_python(kRunReference, {input.string(), (dir / "out").string()});
  ASSERT_EQ(compared.exit_code, 0) << compared.out << compared.err;
  // The number is the largest difference of any sample in the four stems. It can't be zero in
  // general, as the reference computes in double precision and the files hold 32-bit floats.
  EXPECT_LT(std::stod(compared.out), 1e-4) << compared.out;
}

}  // namespace
}  // namespace sunder_core
