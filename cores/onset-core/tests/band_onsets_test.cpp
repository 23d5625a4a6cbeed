#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "onset_core/band_onsets.hpp"
#include "onset_core/drum_hits.hpp"
#include "pcm_core/audio_buffer.hpp"

namespace {

using namespace onset_core;

TEST(PickBandOnsets, QuietOrEmptySeriesHasNoOnsets) {
  EXPECT_TRUE(pick_band_onsets({}, 44100, 34, 0.62f, 1.0f, 0.1f).empty());
  std::vector<float> quiet(100, 0.0f);
  quiet[50] = 0.0149f;
  EXPECT_TRUE(pick_band_onsets(quiet, 44100, 34, 0.62f, 1.0f, 0.1f).empty());
  std::vector<float> nan_only(100, std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(pick_band_onsets(nan_only, 44100, 34, 0.62f, 1.0f, 0.1f).empty());
}

TEST(PickBandOnsets, PeaksCloserThanTheGapKeepTheLarger) {
  // At 44100 Hz a 64 ms gap is 11 frames.
  struct Case {
    std::size_t second_frame;
    float second_value;
    std::vector<std::uint64_t> frames;
  };
  const Case cases[] = {
      {60, 0.5f, {40, 60}},   // far enough apart
      {48, 0.5f, {40}},       // too close and smaller: dropped
      {48, 1.5f, {48}},       // too close and larger: replaces
  };
  for (const Case& c : cases) {
    std::vector<float> x(100, 0.001f);
    x[40] = 1.0f;
    x[c.second_frame] = c.second_value;
    const auto onsets = pick_band_onsets(x, 44100, 64, 0.62f, 1.0f, 0.1f);
    std::vector<std::uint64_t> frames;
    for (const auto& o : onsets) {
      frames.push_back(o.frame);
      EXPECT_GE(o.strength, 0.28f);
      EXPECT_LE(o.strength, 0.98f);
    }
    EXPECT_EQ(frames, c.frames) << c.second_frame;
  }
}

TEST(PickBandOnsets, AWeakPeakSoonAfterAnOnsetIsItsTailNotANewHit) {
  // At 44100 Hz a 140 ms re-trigger window is 24 frames; the gap is 64 ms (11 frames).
  struct Case {
    std::size_t second_frame;
    float second_value;
    std::vector<std::uint64_t> frames;
  };
  const Case cases[] = {
      {53, 0.4f, {40}},      // a kick's tail swell 75 ms on: below half the onset's flux
      {53, 0.6f, {40, 53}},  // as strong as a second stroke of a double-bass run
      {63, 0.4f, {40}},      // 23 frames on: still inside the window
      {64, 0.4f, {40, 64}},  // past it: any peak above the threshold
  };
  for (const Case& c : cases) {
    std::vector<float> x(120, 0.001f);
    x[40] = 1.0f;
    x[c.second_frame] = c.second_value;
    std::vector<std::uint64_t> frames;
    for (const auto& o : pick_band_onsets(x, 44100, 64, 0.62f, 1.0f, 0.1f, 140, 0.5f)) frames.push_back(o.frame);
    EXPECT_EQ(frames, c.frames) << c.second_frame << " " << c.second_value;
  }
}

TEST(OnsetTime, RefinesToTheFirstSampleAtEighteenPercentOfThePeak) {
  std::vector<float> x(4096, 0.0f);
  x[512 + 300] = -0.9f;  // frame 2 starts at sample 512
  x[512 + 310] = 0.2f;
  EXPECT_EQ(onset_time_ms(x, 2, 44100), 18u);  // sample 812 = 18.41 ms
  x[512 + 100] = 0.17f;                        // 18.9 % of the peak comes first
  EXPECT_EQ(onset_time_ms(x, 2, 44100), 14u);  // sample 612 = 13.88 ms
  EXPECT_EQ(onset_time_ms(x, 100, 44100), 580u);  // past the end: the frame start
  // A frame index past every sample saturates instead of wrapping.
  EXPECT_EQ(onset_time_ms(x, std::numeric_limits<std::uint64_t>::max(), 44100),
            static_cast<std::uint64_t>(std::round(18446744073709551615.0 / 44100.0 * 1000.0)));
}

TEST(OnsetTime, AStrokeUnderARingingCymbalIsTimedFromItsRiseOutOfTheRing) {
  // A ring at 0.3 through the whole window and before it; the stroke starts at sample 812 and
  // reaches 1.0 over 40 samples. From silence, 18 % of the peak lay in the ring at the frame start.
  std::vector<float> x(4096);
  for (std::size_t k = 0; k < x.size(); ++k) x[k] = 0.3f * static_cast<float>(std::sin(0.25 * static_cast<double>(k)));
  for (std::size_t k = 0; k < 200; ++k) {
    x[812 + k] += (k < 40 ? static_cast<float>(k) / 40.0f : 1.0f) * 0.7f * (k % 2 == 0 ? 1.0f : -1.0f);
  }
  const std::uint64_t sample = onset_sample(x, 2);
  EXPECT_GE(sample, 812u);
  EXPECT_LE(sample, 812u + 20u);
  // From silence the mark is where it was: the first sample at 18 % of the peak.
  std::vector<float> clean(4096, 0.0f);
  for (std::size_t k = 0; k < 200; ++k) clean[812 + k] = (k < 40 ? static_cast<float>(k) / 40.0f : 1.0f);
  EXPECT_EQ(onset_sample(clean, 2), 812u + 8u);  // 0.2 >= 0.18
}

TEST(DetectDrumHits, RejectsUnusableBuffersAndAcceptsOneFrame) {
  struct Case {
    std::size_t samples;
    std::uint32_t rate;
    const char* error;
  };
  const Case cases[] = {
      {2048, 0, "sample rate must be greater than zero"},
      {1023, 44100, "audio is shorter than one drum analysis frame"},
      {0, 44100, "audio is shorter than one drum analysis frame"},
  };
  for (const Case& c : cases) {
    const std::vector<float> x(c.samples, 0.1f);
    const auto result = detect_drum_hits_mono(x, c.rate, {});
    ASSERT_FALSE(result) << c.samples;
    EXPECT_EQ(to_string(result.error()), c.error);
  }
  const std::vector<float> one_frame(1024, 0.3f);
  const auto result = detect_drum_hits_mono(one_frame, 44100, {});
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->events.empty());
  EXPECT_EQ(result->duration_ms, 23u);
  EXPECT_FALSE(result->tempo_detected);
}

TEST(DetectDrumHits, SilenceHasNoHits) {
  const std::vector<float> silence(44100 * 2, 0.0f);
  const auto result = detect_drum_hits_mono(silence, 44100, {});
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->events.empty());
  EXPECT_EQ(result->duration_ms, 2000u);
}

// Short noise bursts every 400 ms with a decaying tail.
std::vector<float> bursts() {
  std::vector<float> x(44100 * 3, 0.0f);
  std::uint32_t seed = 1;
  for (std::size_t start = 4410; start + 8000 < x.size(); start += 17640) {
    for (std::size_t i = 0; i < 8000; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const float noise = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
      x[start + i] = noise * 0.8f * std::exp(-static_cast<float>(i) / 1500.0f);
    }
  }
  return x;
}

TEST(DetectDrumHits, SensitivityOutsideItsRangeIsClampedOrDefaulted) {
  const auto x = bursts();
  const auto hits = [&](float sensitivity) {
    auto r = detect_drum_hits_mono(x, 44100, {34, sensitivity, false});
    EXPECT_TRUE(r);
    return r ? r->events : std::vector<score_core::DrumScoreEvent>{};
  };
  const auto normal = hits(0.62f);
  ASSERT_FALSE(normal.empty());
  EXPECT_EQ(hits(std::numeric_limits<float>::quiet_NaN()), normal);
  EXPECT_EQ(hits(std::numeric_limits<float>::infinity()), normal);
  EXPECT_EQ(hits(1.5f), hits(1.0f));
  EXPECT_EQ(hits(-0.3f), hits(0.0f));
  for (const auto& e : normal) {
    EXPECT_EQ(e.source, score_core::DrumEventSource::Audio);
    EXPECT_GE(e.velocity, 1);
    EXPECT_LE(e.velocity, 127);
    EXPECT_EQ(e.id, "detected-" + std::to_string(e.timestamp_ms) + "-" +
                        std::to_string(score_core::general_midi_note(e.piece, score_core::DrumArticulation::Normal)));
  }
  auto stem = detect_drum_hits_mono(x, 44100, {34, 0.62f, true});
  ASSERT_TRUE(stem);
  ASSERT_FALSE(stem->events.empty());
  EXPECT_EQ(stem->events[0].source, score_core::DrumEventSource::DrumStem);
}

TEST(DetectDrumHits, AQuietStemGivesTheHitsOfALoudOne) {
  // Kick thumps on the beat and soft noise ticks (hats) on the eighths.
  std::vector<float> loud(44100 * 4, 0.0f);
  std::uint32_t seed = 5;
  for (std::size_t n = 0; n < 14; ++n) {
    const std::size_t start = 4410 + n * 11025;
    for (std::size_t i = 0; i < 6000 && start + i < loud.size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      const float t = static_cast<float>(i) / 44100.0f;
      const float noise = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
      float v = 0.08f * noise * std::exp(-t * 90.0f);
      if (n % 2 == 0) v += 0.85f * std::sin(6.2831853f * 55.0f * t) * std::exp(-t * 20.0f);
      loud[start + i] += v;
    }
  }
  const auto found = detect_drum_hits_mono(loud, 44100, {34, 0.62f, true});
  ASSERT_TRUE(found);
  std::size_t hats = 0;
  for (const auto& e : found->events) hats += e.piece != score_core::DrumKitPiece::Kick;
  EXPECT_GE(hats, 7u) << "the ticks between the kicks";
  struct Case {
    float gain;
    bool same;
  };
  // Down to -40 dB every hit is kept; near silence (-80 dB) is not raised into hits.
  const Case cases[] = {{0.5f, true}, {0.1f, true}, {0.01f, true}, {0.0001f, false}};
  for (const Case& c : cases) {
    std::vector<float> quiet(loud);
    for (float& v : quiet) v *= c.gain;
    const auto result = detect_drum_hits_mono(quiet, 44100, {34, 0.62f, true});
    ASSERT_TRUE(result);
    if (c.same) {
      ASSERT_EQ(result->events.size(), found->events.size()) << c.gain;
      for (std::size_t i = 0; i < result->events.size(); ++i) {
        EXPECT_EQ(result->events[i].timestamp_ms, found->events[i].timestamp_ms) << c.gain;
        EXPECT_EQ(result->events[i].piece, found->events[i].piece) << c.gain;
      }
    } else {
      EXPECT_TRUE(result->events.empty()) << c.gain;
    }
  }
}

TEST(OnsetIntervals, SteadyKicksScoreTheirTempo) {
  const auto events_at = [](std::vector<std::uint64_t> times, score_core::DrumKitPiece piece) {
    std::vector<score_core::DrumScoreEvent> events;
    for (auto t : times) {
      events.push_back(score_core::DrumScoreEvent::create("e", t, 50, piece, score_core::DrumArticulation::Normal, 100, 1,
                                                          score_core::DrumEventSource::Audio));
    }
    return events;
  };
  std::vector<std::uint64_t> steady;
  for (std::uint64_t t = 0; t < 8000; t += 500) steady.push_back(t);
  const auto [bpm, confident] = score_onset_intervals(events_at(steady, score_core::DrumKitPiece::Kick));
  EXPECT_FLOAT_EQ(bpm, 120.0f);
  EXPECT_TRUE(confident);
  // Hits 20 ms apart count once: four hits become two times, too few to trust.
  const auto [bpm2, confident2] =
      score_onset_intervals(events_at({0, 20, 500, 520}, score_core::DrumKitPiece::ClosedHat));
  EXPECT_FALSE(confident2);
  (void)bpm2;
}

TEST(OnsetIntervals, AccentedSnaresSettleTheMetricalLevel) {
  // Four bars of kicks and snares, times in beats of the tempo played; ghost snares are quiet.
  struct Stroke {
    double beat;
    score_core::DrumKitPiece piece;
    std::uint8_t velocity;
    bool ghost = false;
  };
  using P = score_core::DrumKitPiece;
  struct Case {
    const char* name;
    double bpm;
    std::vector<Stroke> bar;
    bool backbeat;
  };
  const Case cases[] = {
      // Every interval also fits 140: the snares on 2 and 4 make it 70.
      {"ballad", 70, {{0, P::Kick, 100}, {1, P::Snare, 110}, {1.5, P::Kick, 100}, {2.5, P::Kick, 100}, {3, P::Snare, 110}},
       true},
      // One snare a bar, on 3: 76 rather than 152.
      {"half-time", 76, {{0, P::Kick, 100}, {1.5, P::Kick, 100}, {2, P::Snare, 115}, {2.75, P::Kick, 100}}, true},
      // Three-sixteenth gaps fit 128; the accented snares two beats apart keep 96, the ghosts do not count.
      {"funk",
       96,
       {{0, P::Kick, 100},
        {0.75, P::Kick, 100},
        {1, P::Snare, 115},
        {1.75, P::Snare, 40},
        {2.25, P::Snare, 40},
        {2.5, P::Kick, 100},
        {3, P::Snare, 115},
        {3.75, P::Snare, 40}},
       true},
      // Ghost snares on every "and" the kick leaves: as intervals they made every eighth a beat, 192.
      {"ghosts on the ands",
       96,
       {{0, P::Kick, 100},
        {0.5, P::Snare, 29, true},
        {1, P::Snare, 80},
        {1.5, P::Snare, 29, true},
        {1.75, P::Kick, 100},
        {2, P::Kick, 100},
        {2.5, P::Kick, 100},
        {3, P::Snare, 80},
        {3.5, P::Snare, 29, true}},
       true},
      // No snares: the intervals alone, as before.
      {"kicks", 120, {{0, P::Kick, 100}, {1, P::Kick, 100}, {2, P::Kick, 100}, {3, P::Kick, 100}}, false},
  };
  for (const Case& c : cases) {
    std::vector<score_core::DrumScoreEvent> events;
    const double beat_ms = 60000.0 / c.bpm;
    for (int bar = 0; bar < 4; ++bar) {
      for (const Stroke& s : c.bar) {
        const auto ms = static_cast<std::uint64_t>(std::lround(500 + (bar * 4 + s.beat) * beat_ms));
        const auto articulation = s.ghost ? score_core::DrumArticulation::Ghost : score_core::DrumArticulation::Normal;
        events.push_back(score_core::DrumScoreEvent::create("e", ms, 50, s.piece, articulation,
                                                            s.velocity, 1, score_core::DrumEventSource::Audio));
      }
    }
    const IntervalTempo t = score_hit_intervals(events);
    EXPECT_NEAR(t.bpm, c.bpm, 0.02 * c.bpm) << c.name;
    EXPECT_TRUE(t.confident) << c.name;
    EXPECT_EQ(t.snare_backbeat, c.backbeat) << c.name;
    EXPECT_EQ(score_onset_intervals(events).first, t.bpm) << c.name;
  }
}

TEST(OnsetIntervals, SparseKicksAndSnaresLeaveTheBeatToEveryStroke) {
  // A jazz ride groove at 190: the ride's swung pattern and the foot's hat on 2 and 4 keep time;
  // a kick or a comping snare falls once a bar, off the beat.
  using P = score_core::DrumKitPiece;
  const double beat_ms = 60000.0 / 190.0;
  std::vector<score_core::DrumScoreEvent> events;
  const auto add = [&](double beat, P piece) {
    events.push_back(score_core::DrumScoreEvent::create("e", static_cast<std::uint64_t>(std::lround(300 + beat * beat_ms)),
                                                        50, piece, score_core::DrumArticulation::Normal, 90, 1,
                                                        score_core::DrumEventSource::Audio));
  };
  const double comping[] = {2.0 + 2.0 / 3.0, 1.0 + 2.0 / 3.0, 3.0 + 2.0 / 3.0, 2.0 / 3.0};
  for (int bar = 0; bar < 12; ++bar) {
    for (double b : {0.0, 1.0, 1.0 + 2.0 / 3.0, 2.0, 3.0, 3.0 + 2.0 / 3.0}) add(bar * 4 + b, P::Ride);
    add(bar * 4 + 1.0, P::PedalHat);
    add(bar * 4 + 3.0, P::PedalHat);
    add(bar * 4 + comping[bar % 4], bar % 2 == 0 ? P::Kick : P::Snare);
  }
  const IntervalTempo t = score_hit_intervals(events);
  const double ratio = t.bpm / 190.0;
  // The beat or its half (the beat level is chosen after); never a level across the swing.
  EXPECT_TRUE(std::fabs(ratio - 1.0) < 0.02 || std::fabs(ratio - 0.5) < 0.02) << t.bpm;
}

}  // namespace

namespace {

TEST(DetectDrumHits, BuffersAreMixedToMonoAfterTheRateCheck) {
  const auto mono = bursts();
  pcm_core::AudioBuffer stereo;
  stereo.layout = pcm_core::ChannelLayout::stereo();
  stereo.sample_rate = 44100;
  for (float v : mono) {
    stereo.samples.push_back(v);
    stereo.samples.push_back(v);
  }
  const auto from_buffer = onset_core::detect_drum_hits(stereo, {});
  const auto from_mono = onset_core::detect_drum_hits_mono(mono, 44100, {});
  ASSERT_TRUE(from_buffer);
  ASSERT_TRUE(from_mono);
  EXPECT_EQ(from_buffer->events, from_mono->events);
  stereo.sample_rate = 0;
  const auto no_rate = onset_core::detect_drum_hits(stereo, {});
  ASSERT_FALSE(no_rate);
  EXPECT_EQ(onset_core::to_string(no_rate.error()), "sample rate must be greater than zero");
}

}  // namespace
