// Real files made by sox and ffmpeg, decoded and checked against ffprobe and reference decodes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "codec_core/decode.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace codec_core {
namespace {

using tolvane_testing::run;
using tolvane_testing::shell_quote;

std::vector<float> f32_samples(const std::string& bytes) {
  std::vector<float> out(bytes.size() / 4);
  std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

// FFmpeg's own decode, with encoder delay and padding kept as ours keeps them.
std::vector<float> reference_decode(const std::filesystem::path& file) {
  auto r = run("ffmpeg -v error -flags2 +skip_manual -i " + shell_quote(file.string()) + " -f f32le -");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return f32_samples(r.out);
}

class DecodeFormats : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new tolvane_testing::TempDir();
    // Two tones well inside full scale, so that every format can hold them.
    ASSERT_EQ(run("sox -n -r 44100 -c 2 -b 32 -e floating-point " + shell_quote(path("stereo.wav")) +
                  " synth 0.5 sine 440 sine 660 gain -3")
                  .exit_code,
              0);
    ASSERT_EQ(run("sox -n -r 48000 -c 6 -b 16 " + shell_quote(path("six.wav")) +
                  " synth 0.25 sine 200 sine 300 sine 400 sine 500 sine 600 sine 700 gain -6")
                  .exit_code,
              0);
    ASSERT_EQ(run("ffmpeg -v error -i " + shell_quote(path("stereo.wav")) + " -f f32le " +
                  shell_quote(path("stereo.f32")))
                  .exit_code,
              0);
  }
  static void TearDownTestSuite() { delete dir_; }
  static std::string path(const std::string& name) { return (*dir_ / name).string(); }
  static tolvane_testing::TempDir* dir_;
};
tolvane_testing::TempDir* DecodeFormats::dir_ = nullptr;

struct FormatCase {
  std::string file;
  std::string make;     // command; {in} is the stereo source, {out} the fixture
  double source_step;   // > 0 (lossless): samples match the source within this step; 0: lossy
};

TEST_F(DecodeFormats, AgreesWithProbeAndReference) {
  const std::vector<FormatCase> cases = {
      {"u8.wav", "sox {in} -b 8 -e unsigned-integer {out}", 1.0 / 64},
      {"s16.wav", "sox {in} -b 16 {out}", 1.0 / 16384},
      {"s24.wav", "sox {in} -b 24 {out}", 1.0 / 4194304},
      {"s32.wav", "sox {in} -b 32 -e signed-integer {out}", 1e-6},
      {"f32.wav", "sox {in} -b 32 -e floating-point {out}", 1e-7},
      {"f64.wav", "ffmpeg -v error -i {in} -c:a pcm_f64le {out}", 1e-7},
      {"alaw.wav", "sox {in} -e a-law {out}", 1.0 / 16},
      {"ima.wav", "sox {in} -e ima-adpcm {out}", 0},
      {"ms.wav", "sox {in} -e ms-adpcm {out}", 0},
      {"be16.aiff", "sox {in} -b 16 {out}", 1.0 / 16384},
      {"s16be.caf", "ffmpeg -v error -i {in} -c:a pcm_s16be {out}", 1.0 / 16384},
      {"f32.caf", "ffmpeg -v error -i {in} -c:a pcm_f32le {out}", 1e-7},
      {"s16.flac", "ffmpeg -v error -i {in} -sample_fmt s16 {out}", 1.0 / 16384},
      {"s24.flac", "sox {in} -b 24 {out}", 1.0 / 4194304},
      {"alac.m4a", "ffmpeg -v error -i {in} -c:a alac -sample_fmt s16p {out}", 1.0 / 16384},
      {"vorbis.ogg", "ffmpeg -v error -i {in} -c:a libvorbis {out}", 0},
      {"lame.mp3", "ffmpeg -v error -i {in} -c:a libmp3lame {out}", 0},
      {"layer2.mp2", "ffmpeg -v error -i {in} -c:a mp2 {out}", 0},
      {"aac.m4a", "ffmpeg -v error -i {in} -c:a aac {out}", 0},
      {"aac.aac", "ffmpeg -v error -i {in} -c:a aac -f adts {out}", 0},
      {"vorbis.webm", "ffmpeg -v error -i {in} -c:a libvorbis {out}", 0},
      {"flac.mka", "ffmpeg -v error -i {in} -c:a flac -sample_fmt s16 {out}", 1.0 / 16384},
  };
  // Each fixture is made, probed and decoded by FFmpeg (encoder delay and padding kept, as ours
  // keeps them) in one parallel batch: the tools start slowly.
  std::string batch;
  for (const FormatCase& c : cases) {
    std::string make = c.make;
    make.replace(make.find("{in}"), 4, shell_quote(path("stereo.wav")));
    make.replace(make.find("{out}"), 5, shell_quote(path(c.file)));
    const std::string out = shell_quote(path(c.file));
    batch += "(" + make + " && ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate,channels" +
             " -of default=noprint_wrappers=1 " + out + " > " + shell_quote(path(c.file + ".probe")) +
             " && ffmpeg -v error -flags2 +skip_manual -i " + out + " -f f32le " +
             shell_quote(path(c.file + ".f32")) + ") &\n";
  }
  ASSERT_EQ(run(batch + "wait").exit_code, 0);

  const std::vector<float> source = f32_samples(tolvane_testing::read_file(path("stereo.f32")));
  for (const FormatCase& c : cases) {
    auto decoded = decode_audio_file(path(c.file));
    ASSERT_TRUE(decoded.has_value()) << c.file << ": " << decoded.error().to_string();
    const std::string probed = tolvane_testing::read_file(path(c.file + ".probe"));
    EXPECT_NE(probed.find("sample_rate=" + std::to_string(decoded->sample_rate) + "\n"), std::string::npos)
        << c.file << " " << probed;
    EXPECT_NE(probed.find("channels=" + std::to_string(decoded->channel_count()) + "\n"), std::string::npos)
        << c.file << " " << probed;
    EXPECT_EQ(decoded->layout, pcm_core::ChannelLayout::stereo()) << c.file;
    EXPECT_FALSE(decoded->planar) << c.file;

    // Lossy decoders may differ in arithmetic (FFmpeg's tool picks fixed-point MPEG layer 2).
    const double reference_step = c.source_step > 0 ? 1e-7 : 1e-4;
    const std::vector<float> reference = f32_samples(tolvane_testing::read_file(path(c.file + ".f32")));
    ASSERT_EQ(decoded->samples.size(), reference.size()) << c.file;
    for (std::size_t i = 0; i < reference.size(); ++i) {
      ASSERT_NEAR(decoded->samples[i], reference[i], reference_step) << c.file << " sample " << i;
    }
    if (c.source_step > 0) {
      ASSERT_EQ(decoded->samples.size(), source.size()) << c.file;
      for (std::size_t i = 0; i < source.size(); ++i) {
        ASSERT_NEAR(decoded->samples[i], source[i], c.source_step) << c.file << " sample " << i;
      }
    }
  }
}

TEST_F(DecodeFormats, SixChannelsStayInterleavedInTheirOrder) {
  auto decoded = decode_audio_file(path("six.wav"));
  ASSERT_TRUE(decoded.has_value()) << decoded.error().to_string();
  EXPECT_EQ(decoded->layout, pcm_core::ChannelLayout::channels(6));
  EXPECT_EQ(decoded->sample_rate, 48000u);
  EXPECT_EQ(decoded->frame_count(), 12000u);
  EXPECT_EQ(decoded->samples, reference_decode(path("six.wav")));
}

TEST_F(DecodeFormats, MonoFileIsMono) {
  const std::string mono = path("mono.flac");
  ASSERT_EQ(run("sox " + shell_quote(path("stereo.wav")) + " -b 16 " + shell_quote(mono) + " remix 1").exit_code, 0);
  auto decoded = decode_audio_file(mono);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().to_string();
  EXPECT_EQ(decoded->layout, pcm_core::ChannelLayout::mono());
  EXPECT_EQ(decoded->frame_count(), 22050u);
}

TEST_F(DecodeFormats, BytesDecodeLikeTheFile) {
  for (const std::string name : {"six.wav", "stereo.wav"}) {
    const auto bytes = tolvane_testing::read_bytes(path(name));
    auto from_bytes = decode_audio_bytes(bytes);
    auto from_file = decode_audio_file(path(name));
    ASSERT_TRUE(from_bytes.has_value()) << from_bytes.error().to_string();
    ASSERT_TRUE(from_file.has_value());
    EXPECT_EQ(*from_bytes, *from_file) << name;
  }
}

}  // namespace
}  // namespace codec_core
