/*
 * Tests the audition output against a fake device: opening it, playing short clicks, and reporting
 * a missing or lost device. The fixture installs the fake host that open_audition_device then
 * finds as the default, so install has to come first.
 */
#include <gtest/gtest.h>

#include "fake_output.hpp"
#include "tolvane_engine/playback/audition_output.hpp"

namespace tolvane_engine {
namespace {

class Audition : public testing::FakeOutputTest {};

AuditionVoice click(std::uint32_t rate) {
  // A hundredth of a second of constant 0.5, such as 441 samples at 44100.
  return AuditionVoice{pcm_core::ChannelLayout::mono(), std::vector<float>(rate / 100, 0.5f), rate, false};
}

TEST_F(Audition, PlaysOnTheDefaultDeviceAtItsRate) {
  audio_out_core::FakeDeviceSpec spec;
  spec.default_config->sample_rate = 44100;
  auto host = install(spec);
  auto audition = open_audition_device();
  ASSERT_TRUE(audition) << audition.error();
  EXPECT_EQ(audition->sample_rate(), 44100u);
  EXPECT_EQ(host->last_stream()->request().fixed_frames, std::optional<std::uint32_t>(512));
  EXPECT_TRUE(audition->play(click(44100)));
  // Room for one callback of 512 stereo frames; the mono click reaches both channels at 0.5 * 0.9.
  std::vector<float> buffer(2 * 512);
  ASSERT_TRUE(host->last_stream()->pump(std::span(buffer)));
  EXPECT_FLOAT_EQ(buffer[0], 0.45f) << "one voice at 0.9";
  EXPECT_FLOAT_EQ(buffer[1], 0.45f);
}

TEST_F(Audition, AStalledCallbackKeepsSixteenOfSeventeenVoices) {
  install();
  auto audition = open_audition_device();
  ASSERT_TRUE(audition);
  int kept = 0;
  // Nothing pumps the stream, so no voice is taken up and the seventeenth is refused.
  for (int i = 0; i < 17; ++i) kept += audition->play(click(48000)) ? 1 : 0;
  EXPECT_EQ(kept, 16);
}

TEST_F(Audition, NoDeviceAndALostDeviceAreReported) {
  install_no_device();
  auto none = open_audition_device();
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "Failed to open audition audio device: audio device error: no default output device available");
  // A failed open must leave no thread behind.
  EXPECT_EQ(tolvane_testing::thread_count(), baseline_);

  auto host = install();
  auto audition = open_audition_device();
  ASSERT_TRUE(audition);
  EXPECT_FALSE(audition->stream_error());
  host->last_stream()->lose_device();
  EXPECT_EQ(audition->stream_error(), std::optional<std::string>("device lost"));
  EXPECT_FALSE(audition->play(click(48000)));
}

TEST_F(Audition, DroppingTheOutputJoinsItsWorker) {
  auto host = install();
  {
    auto audition = open_audition_device();
    ASSERT_TRUE(audition);
    EXPECT_TRUE(audition->play(click(48000)));
  }
  EXPECT_TRUE(host->last_stream()->dropped());
  // The count is read without waiting, so the worker must have ended when the scope closes.
  EXPECT_EQ(tolvane_testing::thread_count(), baseline_);
}

}  // namespace
}  // namespace tolvane_engine
