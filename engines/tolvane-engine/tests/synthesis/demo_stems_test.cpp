#include "tolvane_engine/synthesis/demo_stems.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "tolvane_engine/domain/demo_project.hpp"

namespace tolvane_engine {
namespace {

float peak(const pcm_core::AudioBuffer& b) {
  float p = 0.0f;
  for (float v : b.samples) p = std::max(p, std::fabs(v));
  return p;
}

TEST(DemoStems, TwoStemsAndTheirMixOfOneLengthThatNeverClip) {
  auto demo = build_demo_stems(build_demo_score());
  ASSERT_TRUE(demo.has_value());
  ASSERT_EQ(demo->stems.size(), 2u);
  const StemTrack& drums = demo->stems[0];
  const StemTrack& bass = demo->stems[1];
  EXPECT_EQ(std::tie(drums.id, drums.kind, drums.label), std::tie("drums", "drums", "Drums"));
  EXPECT_EQ(std::tie(bass.id, bass.kind, bass.label), std::tie("other", "other", "Accompaniment"));
  for (const pcm_core::AudioBuffer* b : std::initializer_list<const pcm_core::AudioBuffer*>{&demo->mix, drums.audio.get(), bass.audio.get()}) {
    EXPECT_EQ(b->sample_rate, 44100u);
    EXPECT_EQ(b->channel_count(), 2u);
    EXPECT_FALSE(b->planar);
    // The ride at 17,264 ms rings 1,450 ms.
    EXPECT_EQ(b->frame_count(), 825288u);
  }
  EXPECT_LT(peak(*drums.audio), 0.68f);
  EXPECT_LT(peak(*bass.audio), 0.24f);
  EXPECT_LT(peak(demo->mix), 1.0f);
  for (std::size_t i = 0; i < demo->mix.samples.size(); i += 997) {
    ASSERT_EQ(demo->mix.samples[i], drums.audio->samples[i] + bass.audio->samples[i]) << i;
  }
}

TEST(DemoStems, TheBassChangesPitchEveryFourBeatsAndFadesAtEachBeatsEnd) {
  score_core::DrumScore score;  // 120 BPM: a beat is 22,050 frames
  score.duration_ms = 8000;
  auto demo = build_demo_stems(score);
  ASSERT_TRUE(demo.has_value());
  const std::vector<float>& bass = demo->stems[1].audio->samples;
  // Upward zero crossings of the left channel within one beat, away from its fades.
  const auto crossings = [&](std::size_t beat) {
    int n = 0;
    for (std::size_t f = beat * 22050 + 2000; f < beat * 22050 + 20000; ++f) {
      if (bass[2 * f] <= 0.0f && bass[2 * (f + 1)] > 0.0f) ++n;
    }
    return n;
  };
  // 18,000 frames are 0.408 s: 82.4 Hz gives about 34 cycles, a fifth up about 50, 65.4 Hz about 27.
  EXPECT_NEAR(crossings(0), 34, 2);
  EXPECT_NEAR(crossings(3), 50, 2);
  EXPECT_NEAR(crossings(4), 27, 2);
  // Silent at every beat's start, fading over its last 10 ms (441 frames).
  for (std::size_t beat = 1; beat < 8; ++beat) {
    EXPECT_EQ(bass[2 * beat * 22050], 0.0f) << beat;
    EXPECT_LT(std::fabs(bass[2 * (beat * 22050 - 1)]), 0.01f) << beat;
  }
}

}  // namespace
}  // namespace tolvane_engine
