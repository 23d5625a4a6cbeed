/*
 * Runs resample_buffer and resample_buffer_bounded on synthetic buffers and judges the results as
 * a caller would. A table of inputs pins down frame counts, layouts and error texts. Impulses
 * check timing and channel order, while sines go through fit_sine, which splits the output into
 * the wanted tone and everything else. The last test covers the size limit, cancellation and
 * continuity over a long conversion. The tests share helpers but no state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "resample_core/resample.hpp"

namespace resample_core {
namespace {

using pcm_core::AudioBuffer;
using pcm_core::ChannelLayout;
using pcm_core::ResampleError;

// Flattens success and failure into one string, so a single expected column can describe both.
std::string outcome(const base_core::expected<AudioBuffer, ResampleError>& r) {
  if (!r) return r.error().to_string();
  return std::to_string(r->frame_count()) + " frames at " + std::to_string(r->sample_rate) +
         (r->planar ? " planar" : " interleaved");
}

TEST(ResampleBuffer, CountsLayoutsAndErrors) {
  struct Case {
    AudioBuffer input;
    std::uint32_t target;
    std::string expected;
  };
  // Frame counts are input frames × target ÷ source, rounded: one frame from 44100 to 48000 gives
  // 1.09, so 1. Planar input comes out interleaved once it is converted, but keeps its layout when
  // the rates are equal.
  const std::vector<Case> cases = {
      {{ChannelLayout::stereo(), std::vector<float>(96000, 0.1f), 48000, false}, 44100, "44100 frames at 44100 interleaved"},
      {{ChannelLayout::mono(), {0.5f}, 44100, false}, 48000, "1 frames at 48000 interleaved"},
      {{ChannelLayout::mono(), {}, 44100, false}, 48000, "0 frames at 48000 interleaved"},
      {{ChannelLayout::stereo(), {1, 2, 3, 4}, 44100, true}, 44100, "2 frames at 44100 planar"},
      {{ChannelLayout::stereo(), std::vector<float>(200, 0.0f), 44100, true}, 22050, "50 frames at 22050 interleaved"},
      {{ChannelLayout::channels(1), std::vector<float>(100, 0.0f), 8000, false}, 16000, "200 frames at 16000 interleaved"},
      {{ChannelLayout::channels(3), std::vector<float>(9, 0.0f), 44100, false}, 48000,
       "unsupported channel layout: the resampler converts mono and stereo only"},
      {{ChannelLayout::mono(), {1}, 44100, false}, 0, "unsupported sample rate: 0"},
      {{ChannelLayout::mono(), {1}, 0, false}, 44100, "unsupported sample rate: 0"},
      // 3 frames at 2 Hz to 1 Hz: 1.5 rounds half up.
      {{ChannelLayout::mono(), {0, 0, 0}, 2, false}, 1, "2 frames at 1 interleaved"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(resample_buffer(c.input, c.target)), c.expected) << c.expected;
}

TEST(ResampleBuffer, EqualRatesCopyExactly) {
  // Five samples do not fill whole stereo frames. Comparing entire buffers shows that the odd
  // sample and the planar flag survive too.
  const AudioBuffer in{ChannelLayout::stereo(), {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, 44100, true};
  auto out = resample_buffer(in, 44100);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, in);
}

TEST(ResampleBuffer, ImpulseKeepsItsPosition) {
  struct Case {
    std::uint32_t from;
    std::uint32_t to;
    std::uint64_t frame;
  };
  // 44100 -> 47999 has no short period, so its kernels are blended for every output frame.
  const Case cases[] = {{48000, 44100, 1000}, {44100, 48000, 1000}, {22050, 48000, 777}, {44100, 47999, 1234},
                        {96000, 44100, 4321}, {48000, 44100, 3},    {44100, 48000, 19999}};
  for (const Case& c : cases) {
    // 20000 frames, so the impulse index must stay below that; 3 and 19999 put it close to either
    // end.
    AudioBuffer in{ChannelLayout::stereo(), std::vector<float>(2 * 20000, 0.0f), c.from, false};
    in.samples[2 * c.frame] = 1.0f;       // left
    in.samples[2 * c.frame + 1] = -0.5f;  // right
    auto out = resample_buffer(in, c.to);
    ASSERT_TRUE(out.has_value());
    // Searches the left channel by absolute value; the strict comparison keeps the earliest of
    // equal peaks.
    std::size_t peak = 0;
    for (std::size_t i = 0; i < out->frame_count(); ++i) {
      if (std::fabs(out->samples[2 * i]) > std::fabs(out->samples[2 * peak])) peak = i;
    }
    // Frame 1000 from 48000 to 44100 lands at 918.75, so 919. The cast comes first because integer
    // division would cut it to 918.
    const auto expected = static_cast<std::size_t>(std::llround(static_cast<double>(c.frame) * c.to / c.from));
    EXPECT_EQ(peak, expected) << c.from << " -> " << c.to;
    // Both channels must get the same filtering: at the peak, right is still -0.5 times left,
    // which swapped or mixed channels would break.
    EXPECT_NEAR(out->samples[2 * peak + 1], -0.5f * out->samples[2 * peak], 1e-6) << c.from << " -> " << c.to;
  }
}

// Least-squares fit of a sine of known frequency; returns amplitude and the residual's RMS.
struct Fit {
  double amplitude;
  double residual_rms;
};
// Fits a·sin + b·cos over [begin, end), so the tone's phase need not be known. The range must not
// be empty, and the frequency must keep sine and cosine independent over it; at 0 Hz every sine is
// zero and so is det.
Fit fit_sine(const std::vector<float>& x, std::size_t begin, std::size_t end, double freq, double rate) {
  double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const double ph = 2.0 * std::numbers::pi * freq * static_cast<double>(i) / rate;
    const double s = std::sin(ph), c = std::cos(ph);
    ss += s * s;
    cc += c * c;
    sc += s * c;
    xs += x[i] * s;
    xc += x[i] * c;
  }
  // Cramer's rule on the 2×2 normal equations built from the sums above.
  const double det = ss * cc - sc * sc;
  const double a = (xs * cc - xc * sc) / det;
  const double b = (xc * ss - xs * sc) / det;
  double err = 0;
  // A second pass is needed because the residual depends on a and b, known only after the first.
  for (std::size_t i = begin; i < end; ++i) {
    const double ph = 2.0 * std::numbers::pi * freq * static_cast<double>(i) / rate;
    const double r = x[i] - (a * std::sin(ph) + b * std::cos(ph));
    err += r * r;
  }
  return {std::hypot(a, b), std::sqrt(err / static_cast<double>(end - begin))};
}

TEST(ResampleBuffer, SineKeepsItsAmplitudeWithoutAliases) {
  struct Case {
    std::uint32_t from;
    std::uint32_t to;
    double freq;
  };
  // 19000 Hz lies below 22050 Hz, half of the lower rate, so it must pass at full level although
  // it is close to the cutoff.
  const Case cases[] = {{48000, 44100, 1000}, {44100, 48000, 1000}, {48000, 44100, 19000}, {22050, 44100, 1000}};
  for (const Case& c : cases) {
    const std::size_t n = c.from;  // one second
    AudioBuffer in{ChannelLayout::mono(), std::vector<float>(n), c.from, false};
    for (std::size_t i = 0; i < n; ++i) {
      in.samples[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * c.freq * static_cast<double>(i) / c.from));
    }
    auto out = resample_buffer(in, c.to);
    ASSERT_TRUE(out.has_value());
    // Away from the edges, where the sine starts and stops abruptly.
    const Fit fit = fit_sine(out->samples, c.to / 10, c.to - c.to / 10, c.freq, c.to);
    // 0.1 dB is about 1.2 %, so the amplitude must stay within roughly 0.494 to 0.506.
    EXPECT_LT(std::fabs(20.0 * std::log10(fit.amplitude / 0.5)), 0.1) << c.from << " -> " << c.to << " " << c.freq;
    // The reference is the RMS of a sine of amplitude 0.5, about 0.354; at -90 dB the residual
    // must be under about 0.000011.
    EXPECT_LT(20.0 * std::log10(fit.residual_rms / (0.5 / std::sqrt(2.0))), -90.0)
        << c.from << " -> " << c.to << " " << c.freq;
  }
}

TEST(ResampleBuffer, RemovesWhatTheLowerRateCannotHold) {
  // 23 kHz at 48 kHz would fold to 21.1 kHz at 44.1 kHz.
  const std::size_t n = 48000;
  AudioBuffer in{ChannelLayout::mono(), std::vector<float>(n), 48000, false};
  for (std::size_t i = 0; i < n; ++i) in.samples[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 23000.0 * i / 48000.0));
  auto out = resample_buffer(in, 44100);
  ASSERT_TRUE(out.has_value());
  // Fits at the folded frequency rather than the input's, and leaves out a tenth of a second at
  // each end, where the abrupt start and stop spread energy.
  const Fit alias = fit_sine(out->samples, 4410, 44100 - 4410, 44100.0 - 23000.0, 44100);
  EXPECT_LT(20.0 * std::log10(alias.amplitude / 0.5), -90.0);
}

}  // namespace
}  // namespace resample_core

TEST(ResampleBuffer, RefusesAnOutputOverTheBoundBeforeAllocatingAndStopsOnCancel) {
  pcm_core::AudioBuffer one_hertz;
  one_hertz.layout = pcm_core::ChannelLayout::stereo();
  one_hertz.sample_rate = 1;
  one_hertz.samples.assign(2 * 88000, 0.25f);
  // 88000 frames at 1 Hz would be 3.9 billion frames at 44100 Hz.
  auto refused = resample_core::resample_buffer(one_hertz, 44100);
  ASSERT_FALSE(refused);
  // 88000 × 44100 × 2 channels. The product exceeds 32 bits, so the exact text also shows that the
  // size is computed without wrapping.
  EXPECT_EQ(refused.error().to_string(),
            "resample failed: the output of 7761600000 samples is over the limit of 345600000");

  pcm_core::AudioBuffer song;
  song.layout = pcm_core::ChannelLayout::stereo();
  song.sample_rate = 48000;
  // One minute gives 2646000 output frames, enough to pass both 2^20 (1048576) and 2^21 (2097152).
  song.samples.assign(2 * 48000 * 60, 0.25f);
  base_core::CancelToken token;
  // Cancelled before the call, so the result does not depend on timing.
  token.cancel();
  auto stopped = resample_core::resample_buffer_bounded(song, 44100, {std::uint64_t{1} << 28, &token});
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().to_string(), "resample failed: operation cancelled");
  // The same input and bound without a token must run to the end, which shows that the token alone
  // caused the stop.
  auto whole = resample_core::resample_buffer_bounded(song, 44100, {std::uint64_t{1} << 28, nullptr});
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->samples.size(), 2u * 44100 * 60);
  // Steady DC across the seams between the converter's steps (every 2^20 output frames).
  for (std::size_t frame : {std::size_t{1} << 20, (std::size_t{1} << 20) + 1, std::size_t{1} << 21}) {
    EXPECT_NEAR(whole->samples[2 * frame], 0.25f, 1e-4f) << frame;
    // Index 2 * frame - 1 is the right sample of the frame before, so the two checks straddle the
    // seam.
    EXPECT_NEAR(whole->samples[2 * frame - 1], 0.25f, 1e-4f) << frame;
  }
}
