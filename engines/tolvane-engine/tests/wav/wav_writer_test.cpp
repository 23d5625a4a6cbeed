/*
 * Writes short float buffers as 16-bit PCM WAV files into temporary directories and checks the
 * bytes on disk. The sample conversion is tested alone first, then the 44-byte header and sample
 * order, then refused input. Header fields are read back at fixed offsets with small little-endian
 * readers, and SoX gives a second opinion on one file. The last test goes through export_wav,
 * which takes an AudioBuffer and reports refusals as text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tolvane_engine/wav/wav_writer.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace tolvane_engine {
namespace {

using tolvane_testing::read_bytes;
using tolvane_testing::TempDir;

// The factor is 32,767 on both sides, so -1.0 gives -32,767 and not -32,768. Truncation goes
// toward zero: 0.5 gives 16,383.5 and becomes 16,383, and -0.5 becomes -16,383. NaN needs its own
// rule, because converting it to an integer is undefined in C++.
TEST(WavWriter, SampleRuleClampsThenTruncates) {
  struct Case { float x; std::int16_t want; };
  const Case cases[] = {
      {0.5f, 16383},  {1.0f, 32767},   {-1.0f, -32767}, {3.0f, 32767},
      {-3.0f, -32767}, {0.0f, 0},       {-0.5f, -16383},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 32767},
      {-std::numeric_limits<float>::infinity(), -32767},
  };
  for (const auto& c : cases) EXPECT_EQ(wav_pcm16_sample(c.x), c.want) << c.x;
}

std::int16_t s16(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The bytes combine as a positive int and the cast restores the sign: 0x01, 0x80 make 32,769,
  // which becomes -32,767.
  return static_cast<std::int16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The top byte is widened to unsigned first; as an int, a value of 0x80 or more shifted by 24
  // would run into the sign bit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

TEST(WavWriter, PlanarStereoIsWrittenInterleavedAndSoxReadsIt) {
  TempDir dir;
  const float planar[] = {0.5f, 1.0f, -0.25f, -1.0f};  // left 0.5, 1.0; right -0.25, -1.0
  ASSERT_TRUE(write_wav_pcm16(dir / "a.wav", WavSamples{2, 48000, planar, true}));
  auto b = read_bytes(dir / "a.wav");
  ASSERT_EQ(b.size(), 44u + 8u);
  // The RIFF size leaves out the first 8 bytes of the file: 52 - 8 = 44.
  EXPECT_EQ(u32(b, 4), 36u + 8u);
  EXPECT_EQ(u32(b, 24), 48000u);
  EXPECT_EQ(u32(b, 28), 48000u * 4u);
  EXPECT_EQ(u32(b, 40), 8u);
  EXPECT_EQ(s16(b, 44), 16383);
  // The second sample written is the right channel's first, -0.25 * 32,767 = -8,191.75 truncated.
  // Copying the planar input in order would put 32,767 here.
  EXPECT_EQ(s16(b, 46), -8191);
  EXPECT_EQ(s16(b, 48), 32767);
  EXPECT_EQ(s16(b, 50), -32767);
  const std::string file = tolvane_testing::shell_quote((dir / "a.wav").string());
  // Needs soxi on the path. It prints channels, rate and samples per channel, one to a line.
  auto info = tolvane_testing::run("soxi -c " + file + "; soxi -r " + file + "; soxi -s " + file);
  EXPECT_EQ(info.out, "2\n48000\n2\n");
}

TEST(WavWriter, EmptyBufferGivesBareHeader) {
  TempDir dir;
  ASSERT_TRUE(write_wav_pcm16(dir / "e.wav", WavSamples{1, 44100, {}, false}));
  auto b = read_bytes(dir / "e.wav");
  ASSERT_EQ(b.size(), 44u);
  EXPECT_EQ(u32(b, 4), 36u);
  EXPECT_EQ(u32(b, 40), 0u);
}

TEST(WavWriter, RefusedBuffersLeaveNoFile) {
  const float three[] = {0, 0, 0};
  struct Case { std::string label; WavSamples audio; WavWriteErrorKind kind; };
  // The last case has a byte rate of 0x40000000 * 2 channels * 2 bytes = 2^32, one more than the
  // header field can hold.
  const Case cases[] = {
      {"six channels", WavSamples{6, 44100, {}, false}, WavWriteErrorKind::UnsupportedLayout},
      {"rate zero", WavSamples{1, 0, {}, false}, WavWriteErrorKind::InvalidInput},
      {"partial frame", WavSamples{2, 44100, three, false}, WavWriteErrorKind::InvalidInput},
      {"byte rate beyond 32 bits", WavSamples{2, 0x40000000u, {}, false}, WavWriteErrorKind::InvalidInput},
  };
  for (const auto& c : cases) {
    // A fresh directory for each case keeps a file left by one from being blamed on the next.
    TempDir dir;
    auto r = write_wav_pcm16(dir / "x.wav", c.audio);
    ASSERT_FALSE(r) << c.label;
    EXPECT_EQ(r.error().kind, c.kind) << c.label;
    EXPECT_FALSE(std::filesystem::exists(dir / "x.wav")) << c.label;
  }
}

}  // namespace
}  // namespace tolvane_engine

#include "tolvane_engine/wav/wav_export.hpp"

namespace tolvane_engine {
namespace {

TEST(WavExport, RefusalsRenderTheAudioErrorTexts) {
  TempDir dir;
  pcm_core::AudioBuffer six;
  six.layout = pcm_core::ChannelLayout::channels(6);
  six.sample_rate = 44100;
  pcm_core::AudioBuffer odd;
  odd.layout = pcm_core::ChannelLayout::channels(2);
  odd.sample_rate = 44100;
  odd.samples = {0.1f, 0.2f, 0.3f};
  struct Case { pcm_core::AudioBuffer audio; std::string text; };
  // The cases hold copies of the buffers, so completing `odd` further down does not alter them.
  const Case cases[] = {
      {six, "unsupported channel layout: Only mono and stereo are supported for WAV export"},
      {odd, "invalid input: WAV export needs a valid sample rate, complete channel frames, and RIFF-bounded length"},
  };
  for (const auto& c : cases) {
    auto r = export_wav(dir / "x.wav", c.audio);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), c.text);
  }
  odd.samples.push_back(0.4f);  // two channels counted as Channels(2): written like stereo
  ASSERT_TRUE(export_wav(dir / "x.wav", odd));
  EXPECT_EQ(std::filesystem::file_size(dir / "x.wav"), 44u + 8u);
}

}  // namespace
}  // namespace tolvane_engine
