// Times the engine's stereo STFT plus the inverse STFT of one source for one 343,980-frame
// segment, against numpy's FFTs of the same frames (forward and back, vectorized).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "sunder_core/dsp.hpp"
#include "sunder_core/engine.hpp"

namespace {

// Matches the ten rounds in the Python script, so both sides report the best of the same number of
// tries.
constexpr int kRounds = 10;

// There are 343980 // 1024 + 1 = 336 frames per channel. The timed part gathers and windows them,
// then transforms both channels forward and back, without overlap-adding the result. The only
// output is one number in milliseconds, which numpy_ms parses.
constexpr const char* kNumpy = R"PY(
import numpy as np, time
L, n, hop = 343980, 4096, 1024
x = np.random.default_rng(1).standard_normal((2, L)).astype(np.float32)
i = np.arange(n, dtype=np.float32)
w = np.float32(0.5) - np.float32(0.5) * np.cos(np.float32(2 * np.pi) * i / np.float32(n - 1))
pad = n // 2
padded = np.zeros((2, L + 2 * pad + n), dtype=np.float32)
padded[:, pad:pad + L] = x
frames = L // hop + 1
idx = np.arange(frames)[:, None] * hop + np.arange(n)[None, :]
best = 1e9
for _ in range(10):
    t = time.perf_counter()
    spec = np.fft.rfft(padded[:, idx] * w, axis=-1)
    back = np.fft.irfft(spec, n=n, axis=-1)
    best = min(best, time.perf_counter() - t)
print("%.3f" % (best * 1000))
)PY";

// The quoted 'PY' delimiter stops the shell from expanding anything in the script. Returns -1 when
// no time could be had.
double numpy_ms() {
  const std::string command = std::string(BENCH_PYTHON) + " - <<'PY'\n" + kNumpy + "PY\n";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  double ms = -1;
  // popen can succeed even if the interpreter then fails to start; in that case no number arrives
  // and -1 stands.
  if (std::fscanf(pipe, "%lf", &ms) != 1) ms = -1;
  pclose(pipe);
  return ms;
}

}  // namespace

int main() {
  using sunder_core::kSegmentLength;
  std::vector<float> left(kSegmentLength), right(kSegmentLength);
  for (std::size_t j = 0; j < kSegmentLength; ++j) {
    left[j] = std::sin(0.01f * static_cast<float>(j));
    right[j] = std::cos(0.013f * static_cast<float>(j));
  }
  sunder_core::fft_setup_for(sunder_core::kFftSize);  // planning is a one-time cost per process
  double best_stft = 1e9, best_istft = 1e9;
  for (int r = 0; r < kRounds; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    const auto spec = sunder_core::stft_stereo(left, right, sunder_core::kFftSize, sunder_core::kSpectrogramHop);
    const auto t1 = std::chrono::steady_clock::now();
    const auto back = sunder_core::istft_source(spec.planes, spec.bins, spec.frames, sunder_core::kFftSize,
                                                sunder_core::kSpectrogramHop, kSegmentLength);
    const auto t2 = std::chrono::steady_clock::now();
    // A wrong output length ends the benchmark with status 1, before any figure is printed.
    if (back.left.size() != kSegmentLength) return 1;
    best_stft = std::min(best_stft, std::chrono::duration<double, std::milli>(t1 - t0).count());
    best_istft = std::min(best_istft, std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  // Runs after the engine's rounds, so the two do not compete for the processor.
  const double numpy = numpy_ms();
  // The two minima are taken separately, so their sum may combine different rounds.
  std::printf("stft_stereo_ms %.3f\nistft_source_ms %.3f\nstft_plus_istft_ms %.3f\nnumpy_rfft_irfft_ms %.3f\n",
              best_stft, best_istft, best_stft + best_istft, numpy);
  // Skipped when numpy gave -1. For example, 30 ms against 6 + 4 ms prints 3.00.
  if (numpy > 0) std::printf("speedup_vs_numpy %.2f\n", numpy / (best_stft + best_istft));
  return 0;
}
