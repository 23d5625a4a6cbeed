/*
 * Compares the short-time Fourier transforms with a numpy reference and checks their edge
 * properties. The main test writes a stereo signal to a temporary folder, lets the Python script
 * produce the spectrogram and the signal restored from it, and compares both with the results of
 * stft_stereo and istft_source. The other tests need no Python: they cover silence, several
 * sources in one buffer and the shared FFT setup. Planes hold left real, left imaginary, right
 * real and right imaginary parts, in that order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "sunder_core/dsp.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace sunder_core {
namespace {

using tolvane_testing::TempDir;

// The transforms exactly as the engine defines them, with full complex FFTs in float64.
constexpr const char* kReference = R"PY(
import sys, numpy as np
n, hop, length, path = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
x = np.fromfile(path + ".in", dtype=np.float32).reshape(2, length).astype(np.float64)
i = np.arange(n, dtype=np.float32)
w = (np.float32(0.5) - np.float32(0.5) * np.cos(np.float32(2 * np.pi) * i / np.float32(n - 1))).astype(np.float64) if n > 1 else np.ones(1)
pad = n // 2
frames = length // hop + 1
bins = n // 2
planes = np.zeros((4, bins, frames))
for c in range(2):
    p = np.zeros(length + 2 * pad + n)
    p[pad:pad + length] = x[c]
    for f in range(frames):
        spec = np.fft.fft(p[f * hop:f * hop + n] * w)
        planes[2 * c, :, f] = spec[:bins].real
        planes[2 * c + 1, :, f] = spec[:bins].imag
planes.astype(np.float32).tofile(path + ".stft")
P = length + 2 * pad
out = np.zeros((2, P)); wsum = np.zeros(P)
for f in range(frames):
    for c in range(2):
        buf = np.zeros(n, dtype=complex)
        buf[:bins] = planes[2 * c, :, f] + 1j * planes[2 * c + 1, :, f]
        for b in range(1, bins):
            buf[n - b] = np.conj(buf[b])
        buf[0] = buf[0].real
        if bins < n and n % 2 == 0:
            buf[n // 2] = buf[n // 2].real
        y = (np.fft.ifft(buf) * n).real
        for k in range(n):
            o = f * hop + k
            if o < P:
                out[c, o] += y[k] * w[k] / n
                if c == 0:
                    wsum[o] += w[k] ** 2
ok = wsum > 1e-10
out[:, ok] /= wsum[ok]
out[:, pad:pad + length].astype(np.float32).tofile(path + ".istft")
)PY";

// Copying with memcpy avoids reading floats through a byte pointer that may not be aligned for
// them; trailing bytes that do not fill a float are dropped.
std::vector<float> read_floats(const std::filesystem::path& path) {
  const auto bytes = tolvane_testing::read_bytes(path);
  std::vector<float> values(bytes.size() / sizeof(float));
  std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
  return values;
}

float max_abs_difference(std::span<const float> a, std::span<const float> b) {
  // Different sizes start at infinity, so a missing or extra value fails any tolerance instead of
  // being cut off by the shorter length.
  float worst = a.size() == b.size() ? 0.0f : INFINITY;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
  return worst;
}

TEST(Stft, MatchesComplexReferenceForwardAndBack) {
  struct Case {
    std::size_t n, hop, length;
  };
  // The sizes cover overlapping frames, a hop equal to the window, an odd window (15 gives 7 bins)
  // and a signal shorter than the padding: length 5 with n 32 is padded by 16 on each side and
  // still gives 5 / 3 + 1 = 2 frames.
  const Case cases[] = {{16, 4, 37}, {8, 8, 30}, {4096, 1024, 9000}, {15, 5, 40}, {32, 3, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n << " hop=" << c.hop << " length=" << c.length);
    TempDir dir;
    std::vector<float> signal(2 * c.length);
    for (std::size_t i = 0; i < signal.size(); ++i) signal[i] = std::sin(0.37f * static_cast<float>(i)) + 0.1f * static_cast<float>(i % 7);
    const std::string base = (dir / "sig").string();
    tolvane_testing::write_file(base + ".in", std::string_view(reinterpret_cast<const char*>(signal.data()), signal.size() * 4));
    const auto ran = tolvane_testing::run_python(kReference, {std::to_string(c.n), std::to_string(c.hop), std::to_string(c.length), base});
    ASSERT_EQ(ran.exit_code, 0) << ran.err;

    const std::span<const float> left(signal.data(), c.length), right(signal.data() + c.length, c.length);
    const Spectrogram spec = stft_stereo(left, right, c.n, c.hop);
    EXPECT_EQ(spec.bins, c.n / 2);
    EXPECT_EQ(spec.frames, c.length / c.hop + 1);
    EXPECT_LT(max_abs_difference(spec.planes, read_floats(base + ".stft")), 2e-3f);

    // Inverts the planes computed above, not the script's, so the tolerance covers the errors of
    // both directions.
    const StereoSignal back = istft_source(spec.planes, spec.bins, spec.frames, c.n, c.hop, c.length);
    std::vector<float> joined = back.left;
    joined.insert(joined.end(), back.right.begin(), back.right.end());
    EXPECT_LT(max_abs_difference(joined, read_floats(base + ".istft")), 1e-4f);
  }
}

TEST(Stft, SilentSegmentGivesZeroPlanesOfEngineGeometry) {
  const std::vector<float> zeros(343980, 0.0f);
  const Spectrogram spec = stft_stereo(zeros, zeros, 4096, 1024);
  EXPECT_EQ(spec.bins, 2048u);
  // 343980 / 1024 rounds down to 335, and the frame at offset 0 makes it 336.
  EXPECT_EQ(spec.frames, 336u);
  ASSERT_EQ(spec.planes.size(), 4u * 2048 * 336);
  EXPECT_EQ(*std::max_element(spec.planes.begin(), spec.planes.end()), 0.0f);
  EXPECT_EQ(*std::min_element(spec.planes.begin(), spec.planes.end()), 0.0f);
}

TEST(Istft, SourcesComeBackInOrderAndShortInputIsIgnored) {
  const std::size_t n = 16, hop = 4, length = 40;
  std::vector<float> a(length), b(length);
  // The second source is the first times -2. The transforms are linear, so swapped or mixed
  // sources would show up as a wrong factor.
  for (std::size_t i = 0; i < length; ++i) {
    a[i] = std::cos(0.2f * static_cast<float>(i));
    b[i] = -2.0f * a[i];
  }
  const Spectrogram sa = stft_stereo(a, a, n, hop), sb = stft_stereo(b, b, n, hop);
  std::vector<float> both = sa.planes;
  both.insert(both.end(), sb.planes.begin(), sb.planes.end());
  const auto sources = istft_sources(both, 2, sa.bins, sa.frames, n, hop, length);
  ASSERT_EQ(sources.size(), 2u);
  const StereoSignal first = istft_source(sa.planes, sa.bins, sa.frames, n, hop, length);
  std::vector<float> doubled(length);
  for (std::size_t i = 0; i < length; ++i) doubled[i] = -2.0f * first.left[i];
  EXPECT_EQ(sources[0].left, first.left);
  EXPECT_LT(max_abs_difference(sources[1].right, doubled), 1e-5f);
  // Three sources asked of two sources' values: only whole blocks are inverted.
  EXPECT_EQ(istft_sources(both, 3, sa.bins, sa.frames, n, hop, length).size(), 2u);
}

TEST(FftSetup, IsSharedPerSizeAndHasSymmetricHann) {
  const auto a = fft_setup_for(4096);
  // Comparing pointers shows that the setup is shared; the first one is still held, so its address
  // cannot have been reused.
  EXPECT_EQ(a.get(), fft_setup_for(4096).get());
  ASSERT_EQ(a->window.size(), 4096u);
  EXPECT_EQ(a->window[0], 0.0f);
  // A symmetric window divides by n - 1, so it ends on the value it starts with and index i pairs
  // with 4095 - i, as 1000 does with 3095. The peak lies at 2047.5, hence the tolerance at 2047.
  EXPECT_EQ(a->window[4095], a->window[0]);
  EXPECT_NEAR(a->window[1000], a->window[3095], 1e-6f);
  EXPECT_NEAR(a->window[2047], 1.0f, 1e-6f);
  // With one sample that division would be by zero, so the window is a single 1.
  EXPECT_EQ(fft_setup_for(1)->window, std::vector<float>{1.0f});
}

}  // namespace
}  // namespace sunder_core
