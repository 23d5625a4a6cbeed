#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "player_fixture.hpp"
#include "playback_core/pitch_corrected_renderer.hpp"

namespace playback_core {
namespace {

struct Pitch {
  double centroid_hz;  // power-weighted mean frequency within 40 Hz of the expected pitch
  double share;        // that band's part of the power between 200 and 700 Hz
};

// One second from `from`, Hann-windowed, analysed at every hertz from 200 to 700. The shifter's
// two taps can cancel at the target itself and leave two lines a few hertz to either side, so
// the pitch is read as where the power sits rather than as the single strongest bin.
Pitch pitch_near(const std::vector<float>& x, std::size_t from, double expected_hz) {
  std::vector<double> windowed(kRate);
  for (std::size_t n = 0; n < kRate; ++n) windowed[n] = (0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / kRate)) * x[from + n];
  double band = 0.0, moment = 0.0, total = 0.0;
  for (int hz = 200; hz <= 700; ++hz) {
    const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi * hz / kRate);
    std::complex<double> z = 1.0, sum = 0.0;
    for (std::size_t n = 0; n < kRate; ++n) {
      sum += windowed[n] * z;
      z *= step;
    }
    const double power = std::norm(sum);
    total += power;
    if (std::fabs(hz - expected_hz) <= 40.0) {
      band += power;
      moment += power * hz;
    }
  }
  return {moment / band, band / total};
}

TEST(PitchCorrection, SpeedChangesPitchAndTheStagesMoveItBack) {
  std::vector<float> tone(5 * kRate);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(2 * std::numbers::pi_v<float> * 440.0f * i / kRate);
  struct Case {
    double speed;
    bool corrected;
    double hz;
  };
  for (const Case& c : {Case{0.75, true, 440}, Case{1.25, true, 440}, Case{0.75, false, 330}, Case{1.25, false, 550}}) {
    TransportState t = playing();
    t.speed = c.speed;
    PreparedPlayer p = player_of({tone}, t);
    PitchCorrectedRenderer r(kRate, std::move(p.renderer));
    if (c.corrected) r.pitch()->set_for_speed(0.0f, c.speed);
    Rendered out{std::vector<float>(kRate * 3 / 2), std::vector<float>(kRate * 3 / 2)};
    for (std::size_t at = 0; at < out.left.size(); at += 512) {
      const std::size_t n = std::min<std::size_t>(512, out.left.size() - at);
      r.render(std::span(out.left).subspan(at, n), std::span(out.right).subspan(at, n));
    }
    const Pitch pitch = pitch_near(out.left, kRate / 2, c.hz);
    EXPECT_NEAR(pitch.centroid_hz, c.hz, 2.0) << c.speed << (c.corrected ? " corrected" : "");
    EXPECT_GT(pitch.share, 0.9) << c.speed << (c.corrected ? " corrected" : "");
  }
}

TEST(PitchCorrection, NoShiftLeavesTheMixUntouched) {
  std::vector<float> tone(4096);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = std::sin(0.01f * i) * 0.7f;
  PreparedPlayer a = player_of({tone}, playing());
  PreparedPlayer b = player_of({tone}, playing());
  PitchCorrectedRenderer corrected(kRate, std::move(b.renderer));
  const Rendered plain = render_frames(a.renderer, 4096);
  std::vector<float> l(4096), r(4096);
  for (std::size_t at = 0; at < 4096; at += 512) corrected.render(std::span(l).subspan(at, 512), std::span(r).subspan(at, 512));
  EXPECT_EQ(l, plain.left);
  EXPECT_EQ(r, plain.right);
}

}  // namespace
}  // namespace playback_core
