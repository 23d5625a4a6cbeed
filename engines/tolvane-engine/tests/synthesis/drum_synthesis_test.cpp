/*
 * Renders small drum scores and metronome clicks into interleaved stereo float buffers and checks
 * them sample by sample. Scores are built by hand, rendered through drum_track or click_track, and
 * then measured by helpers that read only the left channel and find where sound starts and ends.
 * These measurements rest on silence being exactly 0.0f, so a renderer that left tiny residues
 * between sounds would break them. Several tests render at 1,000 Hz, where a frame index is also a
 * time in milliseconds.
 */
#include "tolvane_engine/synthesis/drum_synthesis.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>
#include <thread>

#include "base_core/sha256.hpp"
#include "tolvane_engine/domain/demo_project.hpp"

namespace tolvane_engine {
namespace {

using score_core::DrumArticulation;
using score_core::DrumKitPiece;
using score_core::DrumScore;
using score_core::DrumScoreEvent;

// Leaves duration_ms at the event's default; a test that depends on the duration sets it on the
// returned event.
DrumScoreEvent hit(std::string id, std::uint64_t at_ms, DrumKitPiece piece, std::uint8_t velocity = 100,
                   DrumArticulation articulation = DrumArticulation::Normal) {
  DrumScoreEvent e;
  e.id = std::move(id);
  e.timestamp_ms = at_ms;
  e.piece = piece;
  e.articulation = articulation;
  e.velocity = velocity;
  return e;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed render
// the caller gets an empty buffer, so the test goes on without reading a missing value.
pcm_core::AudioBuffer drum_track(const DrumScore& score, std::uint32_t rate) {
  auto track = synthesize_drum_track(score, rate);
  EXPECT_TRUE(track.has_value());
  return track ? std::move(*track) : pcm_core::AudioBuffer{};
}

// A length_ms of 0 still gives a track: 250 ms for an empty score, and several beats for the demo
// score.
pcm_core::AudioBuffer click_track(const DrumScore& score, std::uint64_t length_ms, std::uint32_t rate) {
  auto track = synthesize_metronome_track(score, length_ms, rate);
  EXPECT_TRUE(track.has_value());
  return track ? std::move(*track) : pcm_core::AudioBuffer{};
}

// Hashes the raw bytes of the floats, so a change in the last bit of one sample changes the
// result, and so does 0.0 becoming -0.0.
std::string digest(const pcm_core::AudioBuffer& b) {
  return base_core::sha256_hex(
      std::string_view(reinterpret_cast<const char*>(b.samples.data()), b.samples.size() * sizeof(float)));
}

// Where clicks or hits start: frames before which the left channel was silent for at least
// `gap` frames and which begin a sounding run. Clicks and cymbals open on a zero sample (their
// attack envelope starts at 0), so their first audible frame is the one after their start.
std::vector<std::size_t> onsets(const pcm_core::AudioBuffer& b, std::size_t gap = 5) {
  std::vector<std::size_t> out;
  // Starts as if a full gap had already passed, so a sound on frame 0 counts as an onset.
  std::size_t silent = gap;
  for (std::size_t f = 0; f < b.samples.size() / 2; ++f) {
    if (b.samples[2 * f] != 0.0f) {
      // Zero samples inside a sound, such as a waveform crossing zero, do not split it unless at
      // least `gap` of them come in a row.
      if (silent >= gap) out.push_back(f);
      silent = 0;
    } else {
      ++silent;
    }
  }
  return out;
}

std::vector<std::size_t> click_starts(const pcm_core::AudioBuffer& b) {
  std::vector<std::size_t> starts = onsets(b);
  // Steps back over the zero sample that opens a click. Sounds that are already non-zero on frame
  // 0 must not be passed here, because the unsigned index would wrap round.
  for (std::size_t& s : starts) --s;
  return starts;
}

// One past the last non-zero frame of the left channel.
std::size_t sounding_end(const pcm_core::AudioBuffer& b) {
  std::size_t end = 0;
  for (std::size_t f = 0; f < b.samples.size() / 2; ++f) {
    // Overwritten at each sounding frame, so the last one wins; a silent buffer gives 0.
    if (b.samples[2 * f] != 0.0f) end = f + 1;
  }
  return end;
}

TEST(DrumSynthesis, SameScoreSameSamplesOnEveryRunAndThread) {
  const DrumScore score = build_demo_score();
  const std::string here = digest(drum_track(score, 48000));
  std::string there;
  // The thread is joined at once, so `there` is complete before the comparison. The two renders
  // never overlap: this checks that the thread does not matter, not that renders can run side by
  // side.
  std::thread([&] { there = digest(drum_track(score, 48000)); }).join();
  EXPECT_EQ(here, there);
  // Rendered once and kept: a change in any recipe, seed or rounding shows here.
  EXPECT_EQ(here, "a2e1ce7611e2c4acdecc868d311ae07f79532f7c3a8158fc5a577fcb8cca2d11");

}

TEST(DrumSynthesis, HitLengths) {
  struct Case {
    DrumKitPiece piece;
    DrumArticulation articulation;
    std::uint64_t duration_ms;
    std::uint64_t length_ms;
  };
  // A choke gives 130 ms both for a crash marked 90 ms and for a kick marked 2,000 ms. A normal
  // kick rings 480 ms although its event lasts 90, and a ride marked 9,000 ms stops at 2,800.
  const Case cases[] = {
      {DrumKitPiece::Crash, DrumArticulation::Choke, 90, 130},
      {DrumKitPiece::Kick, DrumArticulation::Choke, 2000, 130},
      {DrumKitPiece::Kick, DrumArticulation::Normal, 90, 480},
      {DrumKitPiece::Ride, DrumArticulation::Normal, 9000, 2800},
      {DrumKitPiece::PedalHat, DrumArticulation::Normal, 90, 90},
  };
  for (const Case& c : cases) {
    DrumScoreEvent e = hit("h", 0, c.piece, 100, c.articulation);
    e.duration_ms = c.duration_ms;
    EXPECT_EQ(hit_length_ms(e), c.length_ms) << static_cast<int>(c.piece);
  }
}

TEST(DrumSynthesis, AClosedHatCutsTheOpenHatBeforeIt) {
  DrumScore score;
  score.duration_ms = 3000;  // one length with and without the open hat
  // Quiet enough that no peak normalization happens.
  score.events = {hit("open", 1000, DrumKitPiece::OpenHat, 40), hit("same", 1000, DrumKitPiece::ClosedHat, 1),
                  hit("closed", 1250, DrumKitPiece::ClosedHat, 40)};
  // Only the open hat, measured by subtracting the closed hats rendered alone.
  DrumScore hats = score;
  hats.events.erase(hats.events.begin());
  auto both = drum_track(score, 48000);
  auto closed_only = drum_track(hats, 48000);
  ASSERT_EQ(both.samples.size(), closed_only.samples.size());
  pcm_core::AudioBuffer open = both;
  // Where the open hat is silent, both renders hold the same closed-hat samples and the difference
  // is exactly zero. Peak scaling would break this, since the two tracks would get different
  // gains.
  for (std::size_t i = 0; i < open.samples.size(); ++i) open.samples[i] -= closed_only.samples[i];
  // The closed hat at 1,000 ms does not count: the cut is at 1,250 + 28 ms, 278 ms in all.
  EXPECT_EQ(onsets(open), std::vector<std::size_t>{48001});
  // 278 ms at 48 frames per millisecond are 13,344 frames, counted from the hit at frame 48,000.
  EXPECT_EQ(sounding_end(open) - 48000, 13344u);
}

TEST(DrumSynthesis, AnEmptyScoreGivesAQuarterSecondAndOneAccentedClick) {
  DrumScore empty;  // 4/4, 120 BPM, no events, duration 0
  auto drums = drum_track(empty, 48000);
  EXPECT_EQ(drums.samples.size(), 2u * 12000);
  EXPECT_EQ(sounding_end(drums), 0u);
  auto clicks = click_track(empty, 0, 48000);
  EXPECT_EQ(clicks.samples.size(), 2u * 12000);
  EXPECT_EQ(click_starts(clicks), std::vector<std::size_t>{0});
  // 2,304 frames are the 48 ms of a single click.
  EXPECT_EQ(sounding_end(clicks), 2304u);
  // Accented: its loudest sample is louder than any off-beat click reaches.
  float peak = 0.0f;
  for (float v : clicks.samples) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.3f);

  EXPECT_EQ(drum_track(empty, 0).sample_rate, 44100u) << "rate 0 renders at 44,100 Hz";
}

TEST(DrumSynthesis, ClicksFollowTempoAndMeter) {
  struct Case {
    const char* what;
    float tempo;
    std::uint8_t numerator, denominator;
    std::uint64_t length_ms;
    std::vector<std::size_t> first_clicks_ms;
  };
  // Each click is rounded from its exact time, not from the click before. At 140 BPM an eighth is
  // 214.29 ms, so the third multiple is 642.86 and rounds to 643, where adding up 214 would give
  // 642. At 320 BPM the beat is 187.5 ms and halves round up, to 188 and 563. Thirty-seconds at
  // that tempo would be 23.4 ms apart, so the 80 ms floor applies.
  const Case cases[] = {
      {"7/8 at 140", 140.0f, 7, 8, 900, {0, 214, 429, 643, 857}},
      {"NaN tempo reads as 120", std::numeric_limits<float>::quiet_NaN(), 4, 4, 2100, {0, 500, 1000, 1500, 2000}},
      {"600 BPM reads as 320", 600.0f, 4, 4, 700, {0, 188, 375, 563}},
      {"a beat is never under 80 ms", 320.0f, 4, 32, 300, {0, 80, 160, 240}},
  };
  for (const Case& c : cases) {
    DrumScore score;
    score.tempo_bpm = c.tempo;
    score.time_signature = {c.numerator, c.denominator};
    auto clicks = click_track(score, c.length_ms, 1000);  // one frame per millisecond
    EXPECT_EQ(click_starts(clicks), c.first_clicks_ms) << c.what;
  }
  // Accents every seventh beat in 7/8: click 7 starts as loud as click 0.
  DrumScore seven;
  seven.tempo_bpm = 140.0f;
  seven.time_signature = {7, 8};
  auto clicks = click_track(seven, 2000, 48000);
  const auto starts = click_starts(clicks);
  ASSERT_GE(starts.size(), 8u);
  // The window spans one 48 ms click. Beats here are about 214 ms apart, so it cannot reach into
  // the next one.
  const auto level = [&](std::size_t at) {
    float p = 0.0f;
    for (std::size_t f = at; f < at + 2304; ++f) p = std::max(p, std::fabs(clicks.samples[2 * f]));
    return p;
  };
  EXPECT_FLOAT_EQ(level(starts[7]), level(starts[0]));
  EXPECT_LT(level(starts[1]), 0.8f * level(starts[0]));
}

TEST(DrumSynthesis, ClicksAccentTheChartsBarLinesFromBarOne) {
  struct Case {
    const char* what;
    float tempo;
    std::uint8_t numerator, denominator;
    std::uint64_t bar_one_ms, length_ms;
    std::vector<std::size_t> clicks_ms, accents_ms;
  };
  // The beat grid runs backwards from bar 1 as well as forwards. With bar 1 at 1,730 ms and 500 ms
  // beats, the first click falls at 230. In 6/8 a beat is 250 ms and a bar 1,500, so bar 1 at
  // 2,250 puts accents at 750 and 3,750 too. The first click of a track gets no accent merely for
  // being first.
  const Case cases[] = {
      {"a three-beat pickup", 120.0f, 4, 4, 1500, 4000, {0, 500, 1000, 1500, 2000, 2500, 3000, 3500}, {1500, 3500}},
      {"bar 1 off the beat grid", 120.0f, 4, 4, 1730, 2500, {230, 730, 1230, 1730, 2230}, {1730}},
      {"6/8 after a bar and a half of silence", 120.0f, 6, 8, 2250, 4000,
       {0, 250, 500, 750, 1000, 1250, 1500, 1750, 2000, 2250, 2500, 2750, 3000, 3250, 3500, 3750}, {750, 2250, 3750}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrumScore score;
    score.tempo_bpm = c.tempo;
    score.time_signature = {c.numerator, c.denominator};
    score.bar_one_ms = c.bar_one_ms;
    auto clicks = click_track(score, c.length_ms, 1000);  // one frame per millisecond
    const auto starts = click_starts(clicks);
    EXPECT_EQ(starts, c.clicks_ms);
    std::vector<float> levels;
    for (std::size_t at : starts) {
      float p = 0.0f;
      for (std::size_t f = at; f < std::min(at + 48, clicks.samples.size() / 2); ++f) p = std::max(p, std::fabs(clicks.samples[2 * f]));
      levels.push_back(p);
    }
    // Accents are judged against the quietest click, so no absolute level is assumed. Each case
    // therefore needs at least one unaccented click.
    const float soft = *std::min_element(levels.begin(), levels.end());
    std::vector<std::size_t> accents;
    for (std::size_t i = 0; i < starts.size(); ++i) {
      if (levels[i] > 1.3f * soft) accents.push_back(starts[i]);
    }
    EXPECT_EQ(accents, c.accents_ms);
  }
}

TEST(DrumSynthesis, DemoClicksStartOnWholeMilliseconds) {
  auto clicks = click_track(build_demo_score(), 0, 48000);
  const auto starts = click_starts(clicks);
  ASSERT_GE(starts.size(), 4u);
  // 27,168 frames at 48 kHz are 566 ms, and the next two clicks fall at 1,132 and 1,698 ms.
  EXPECT_EQ(std::vector<std::size_t>(starts.begin(), starts.begin() + 4),
            (std::vector<std::size_t>{0, 27168, 54336, 81504}));
}

TEST(DrumSynthesis, LoudScoresAreScaledToThePeakQuietOnesAreNot) {
  DrumScore loud;
  // Thirty-two full-velocity hits within 70 ms pile up far enough to need scaling down.
  for (int i = 0; i < 8; ++i) {
    for (DrumKitPiece p : {DrumKitPiece::Kick, DrumKitPiece::Snare, DrumKitPiece::Crash, DrumKitPiece::LowTom}) {
      loud.events.push_back(hit("l" + std::to_string(i) + std::to_string(static_cast<int>(p)), 10 * i, p, 127));
    }
  }
  float peak = 0.0f;
  for (float v : drum_track(loud, 48000).samples) peak = std::max(peak, std::fabs(v));
  EXPECT_EQ(peak, kSynthPeak);

  DrumScore quiet;
  quiet.events = {hit("q", 0, DrumKitPiece::Snare, 10)};
  auto alone = drum_track(quiet, 48000);
  std::vector<float> direct(alone.samples.size(), 0.0f);
  // The single hit is rendered straight into a buffer of the track's size. Exact equality then
  // shows that the track applied no gain at all, however small.
  render_drum_hit(quiet.events[0], std::nullopt, 48000, direct.size() / 2, direct);
  EXPECT_EQ(alone.samples, direct) << "left unscaled";
}

TEST(DrumSynthesis, HitsAtAndNearTheEndOfTheTrack) {
  std::vector<float> buffer(2 * 1000, 0.0f);
  // 1000 frames at 48 kHz end at 20.83 ms: a hit at 21 ms starts past them.
  render_drum_hit(hit("late", 21, DrumKitPiece::Kick), std::nullopt, 48000, 1000, buffer);
  EXPECT_EQ(buffer, std::vector<float>(2000, 0.0f));
  // The buffer is still silent after the late hit, so a non-zero sample at frame 960 can only come
  // from this one.
  render_drum_hit(hit("near", 20, DrumKitPiece::Kick), std::nullopt, 48000, 1000, buffer);
  EXPECT_NE(buffer[2 * 960], 0.0f) << "starts at frame 960 and is cut to the 40 frames left";
}

TEST(DrumSynthesis, VelocityZeroPlaysAsOneAndPartialsAreCapped) {
  // Both hits share one id, which leaves velocity as the only difference between them.
  DrumScoreEvent zero = hit("v", 0, DrumKitPiece::Snare, 0);
  DrumScoreEvent one = hit("v", 0, DrumKitPiece::Snare, 1);
  std::vector<float> a(2 * 4000, 0.0f), b(2 * 4000, 0.0f);
  render_drum_hit(zero, std::nullopt, 48000, 4000, a);
  render_drum_hit(one, std::nullopt, 48000, 4000, b);
  EXPECT_EQ(a, b);

  // At 8 kHz a closed hat's partials (5,350 and 8,100 Hz) both run at the 3,520 Hz cap.
  auto hat = synthesize_audition_hit(DrumKitPiece::ClosedHat, DrumArticulation::Normal, 100, 8000);
  // The cap is 0.44 of the sample rate, which keeps partials below the 4,000 Hz that an 8 kHz
  // track can carry.
  for (float v : hat.samples) ASSERT_TRUE(std::isfinite(v));
  EXPECT_EQ(hat.samples.size(), 2u * 1160) << "145 ms at 8 kHz";
}

TEST(DrumSynthesis, AuditionHitsAreShortAndNormalized) {
  auto crash = synthesize_audition_hit(DrumKitPiece::Crash, DrumArticulation::Accent, 127, 48000);
  EXPECT_EQ(crash.samples.size(), 2u * 57600) << "capped at 1,200 ms";
  auto pedal = synthesize_audition_hit(DrumKitPiece::PedalHat, DrumArticulation::Choke, 127, 1000);
  EXPECT_EQ(pedal.samples.size(), 2u * 256) << "at least 256 frames";
  float peak = 0.0f;
  for (float v : crash.samples) peak = std::max(peak, std::fabs(v));
  EXPECT_LE(peak, kSynthPeak);
}

TEST(DrumSynthesis, TrackFramesMatchWhatIsAllocated) {
  const DrumScore demo = build_demo_score();
  EXPECT_EQ(drum_track_frames(demo, 44100) * 2, drum_track(demo, 44100).samples.size());
  EXPECT_EQ(metronome_track_frames(demo, 30000, 44100) * 2, click_track(demo, 30000, 44100).samples.size());
  // Six hours at most: 8,294,400,000 bytes of stereo floats at 48 kHz.
  DrumScore long_score;
  // 100,000,000 ms are nearly 28 hours. The limit of 21,600 s at 48,000 frames gives 1,036,800,000
  // frames of 8 bytes. Only the counts are asked for here, since rendering would allocate those 8
  // GB.
  long_score.duration_ms = 100'000'000;
  EXPECT_EQ(drum_track_frames(long_score, 48000) * 8, 8'294'400'000u);
  EXPECT_EQ(metronome_track_frames(long_score, 0, 48000) * 8, 8'294'400'000u);
}

}  // namespace
}  // namespace tolvane_engine
