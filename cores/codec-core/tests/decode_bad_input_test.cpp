// Hostile and broken inputs: each gets its text, none crashes or hangs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec_core/decode.hpp"
#include "tolvane_testing/child_process.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace codec_core {
namespace {

using tolvane_testing::run;
using tolvane_testing::shell_quote;

void put_u32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put_u16(std::string& s, std::uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}

// A 16-bit PCM WAV whose header may claim another rate or data size than it carries.
std::string wav_bytes(std::uint16_t channels, std::uint32_t rate, std::uint32_t frames, std::uint32_t declared_data) {
  std::string s = "RIFF";
  put_u32(s, 36 + declared_data);
  s += "WAVEfmt ";
  put_u32(s, 16);
  put_u16(s, 1);
  put_u16(s, channels);
  put_u32(s, rate);
  put_u32(s, rate * channels * 2u);
  put_u16(s, static_cast<std::uint16_t>(channels * 2));
  put_u16(s, 16);
  s += "data";
  put_u32(s, declared_data);
  for (std::uint32_t i = 0; i < frames * channels; ++i) put_u16(s, static_cast<std::uint16_t>(i * 37));
  return s;
}

std::string outcome(const DecodeResult& r) {
  if (!r) return r.error().to_string();
  return "ok " + std::to_string(r->frame_count()) + " frames, " + std::to_string(r->channel_count()) + " ch, " +
         std::to_string(r->sample_rate) + " Hz";
}

class DecodeBadInput : public ::testing::Test {
 protected:
  tolvane_testing::TempDir dir;
  std::string path(const std::string& name) const { return (dir / name).string(); }
};

TEST_F(DecodeBadInput, FilesGetTheirTexts) {
  tolvane_testing::write_file(dir / "empty.wav", "");
  tolvane_testing::write_file(dir / "notes.mp3", std::string(4000, 'x') + "this is a text file, not a song\n");
  tolvane_testing::write_file(dir / "huge-size.wav", wav_bytes(2, 44100, 100, 0xFFFFFFF0u));
  tolvane_testing::write_file(dir / "rate-zero.wav", wav_bytes(1, 0, 100, 200));
  tolvane_testing::write_file(dir / "rate-absurd.wav", wav_bytes(1, 0xFFFFFFF0u, 100, 200));
  tolvane_testing::write_file(dir / "rate-one.wav", wav_bytes(1, 1, 100, 200));
  tolvane_testing::write_file(dir / "header-cut.wav", wav_bytes(2, 44100, 0, 400).substr(0, 30));
  tolvane_testing::write_file(dir / "header-only.wav", wav_bytes(2, 44100, 0, 0));
  ASSERT_EQ(::mkfifo(path("pipe.wav").c_str(), 0600), 0);
  ASSERT_EQ(run("sox -n -r 44100 -c 2 " + shell_quote(path("song.wav")) + " synth 1 sine 440 && "
                "ffmpeg -v error -i " + shell_quote(path("song.wav")) + " " + shell_quote(path("song.mp3")) + " && "
                "ffmpeg -v error -i " + shell_quote(path("song.wav")) + " " + shell_quote(path("song.m4a")) + " && "
                "ffmpeg -v error -i " + shell_quote(path("song.wav")) + " " + shell_quote(path("song.flac")) + " && "
                "head -c 9000 " + shell_quote(path("song.mp3")) + " > " + shell_quote(path("cut.mp3")) + " && "
                "head -c 20000 " + shell_quote(path("song.flac")) + " > " + shell_quote(path("cut.flac")) + " && "
                "head -c 6000 " + shell_quote(path("song.m4a")) + " > " + shell_quote(path("cut.m4a")))
                .exit_code,
            0);

  struct Case {
    std::string file;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"missing.wav", "io error: No such file or directory (os error 2)"},
      {"", "invalid input: audio source '" + path("") + "' is not a regular file"},
      {"pipe.wav", "invalid input: audio source '" + path("pipe.wav") + "' is not a regular file"},
      {"empty.wav", "decode failed: Probe failed: Invalid data found when processing input"},
      {"notes.mp3", "decode failed: Probe failed: Invalid argument"},
      {"header-cut.wav", "decode failed: Probe failed: Invalid data found when processing input"},
      {"header-only.wav", "decode failed: No audio samples decoded"},
      {"huge-size.wav", "ok 100 frames, 2 ch, 44100 Hz"},
      {"rate-zero.wav", "decode failed: Probe failed: Invalid data found when processing input"},
      {"rate-absurd.wav", "decode failed: Probe failed: Invalid data found when processing input"},
      {"rate-one.wav", "invalid input: decoded sample rate 1 Hz is outside 8000..=384000 Hz"},
      {"cut.mp3", "ok 24192 frames, 2 ch, 44100 Hz"},
      {"cut.flac", "ok 4608 frames, 2 ch, 44100 Hz"},
      {"cut.m4a", "decode failed: Probe failed: Invalid data found when processing input"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(decode_audio_file(path(c.file))), c.expected) << c.file;
  EXPECT_EQ(outcome(decode_audio_file("/dev/zero")), "invalid input: audio source '/dev/zero' is not a regular file");
}

// Callers tell the user by the fault, never by the text: each refusal names its own.
TEST_F(DecodeBadInput, EachRefusalNamesItsFault) {
  tolvane_testing::write_file(dir / "empty.wav", "");
  tolvane_testing::write_file(dir / "notes.mp3", std::string(4000, 'x') + "this is a text file, not a song\n");
  tolvane_testing::write_file(dir / "header-only.wav", wav_bytes(2, 44100, 0, 0));
  tolvane_testing::write_file(dir / "rate-one.wav", wav_bytes(1, 1, 100, 200));
  tolvane_testing::write_file(dir / "wide.wav", wav_bytes(40, 8000, 10, 800));
  tolvane_testing::write_file(dir / "second.wav", wav_bytes(1, 8000, 8000, 16000));
  ASSERT_EQ(::mkfifo(path("pipe.wav").c_str(), 0600), 0);
  DecodeLimits half_second = DecodeLimits::application();
  half_second.song_length_text = false;
  half_second.max_duration_seconds = 1;
  half_second.min_sample_rate = 4000;
  tolvane_testing::write_file(dir / "two-seconds.wav", wav_bytes(1, 4000, 8001, 16002));
  struct Case {
    std::string file;
    CodecFault fault;
  };
  const Case cases[] = {
      {"missing.wav", CodecFault::None},        {"pipe.wav", CodecFault::NotRegularFile},
      {"empty.wav", CodecFault::NotAudio},      {"notes.mp3", CodecFault::NotAudio},
      {"header-only.wav", CodecFault::NotAudio}, {"rate-one.wav", CodecFault::SampleRateOutside},
      {"wide.wav", CodecFault::TooManyChannels},
  };
  for (const Case& c : cases) {
    const DecodeResult r = decode_audio_file(path(c.file));
    ASSERT_FALSE(r) << c.file;
    EXPECT_EQ(r.error().fault, c.fault) << c.file << ": " << r.error().to_string();
  }
  const DecodeResult longer = decode_audio_file_with_limits(path("two-seconds.wav"), half_second);
  ASSERT_FALSE(longer);
  EXPECT_EQ(longer.error().fault, CodecFault::LongerThanLimit) << longer.error().to_string();
  EXPECT_TRUE(decode_audio_file_with_limits(path("second.wav"), half_second));
}

TEST_F(DecodeBadInput, BytesAreProbedByContent) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", "decode failed: Probe failed: Invalid data found when processing input"},
      {std::string(100, '\0'), "decode failed: Probe failed: Invalid data found when processing input"},
      {wav_bytes(1, 8000, 10, 20), "ok 10 frames, 1 ch, 8000 Hz"},
  };
  for (const Case& c : cases) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(outcome(decode_audio_bytes(bytes)), c.expected) << c.expected;
  }
}

TEST_F(DecodeBadInput, LimitsAreChecked) {
  tolvane_testing::write_file(dir / "ten.bin", "0123456789");
  tolvane_testing::write_file(dir / "mono.wav", wav_bytes(1, 44100, 1000, 2000));
  tolvane_testing::write_file(dir / "six.wav", wav_bytes(6, 48000, 10, 120));
  // Its header declares 44100 stereo frames; the 20480 left after the cut fit every limit below.
  ASSERT_EQ(run("sox -n -r 44100 -c 2 " + shell_quote(path("long.flac")) + " synth 1 sine 440 && "
                "head -c 20000 " + shell_quote(path("long.flac")) + " > " + shell_quote(path("declared.flac")))
                .exit_code,
            0);
  const auto limits = [](auto edit) {
    DecodeLimits l;
    edit(l);
    return l;
  };
  struct Case {
    std::string file;
    DecodeLimits limits;
    std::string expected;
  };
  const std::string bad_limits =
      "invalid input: audio decode limits must be non-zero and have an ordered sample-rate range";
  const std::vector<Case> cases = {
      {"missing.wav", limits([](DecodeLimits& l) { l.max_frames = 0; }), bad_limits},
      {"missing.wav", limits([](DecodeLimits& l) { l.min_sample_rate = 0; }), bad_limits},
      {"missing.wav", limits([](DecodeLimits& l) { l.min_sample_rate = 9; l.max_sample_rate = 8; }), bad_limits},
      {"ten.bin", limits([](DecodeLimits& l) { l.max_encoded_bytes = 9; }),
       "audio encoded byte count exceeds its limit (10 > 9)"},
      {"mono.wav", limits([](DecodeLimits& l) { l.max_frames = 999; }),
       "audio decoded frame count exceeds its limit (1000 > 999)"},
      {"mono.wav", limits([](DecodeLimits& l) { l.max_samples = 999; }),
       "audio decoded sample count exceeds its limit (1000 > 999)"},
      {"mono.wav", limits([](DecodeLimits& l) { l.min_sample_rate = 8000; l.max_sample_rate = 32000; }),
       "invalid input: decoded sample rate 44100 Hz is outside 8000..=32000 Hz"},
      {"six.wav", limits([](DecodeLimits& l) { l.max_channels = 2; }),
       "audio decoded channel count exceeds its limit (6 > 2)"},
      // Packets of 1024 frames: the packet's capacity counts against the frame limit too.
      {"mono.wav", limits([](DecodeLimits& l) { l.max_frames = 1000; }),
       "audio decoded packet frame capacity exceeds its limit (1024 > 1000)"},
      {"mono.wav", limits([](DecodeLimits& l) { l.max_frames = 1024; }), "ok 1000 frames, 1 ch, 44100 Hz"},
      // A FLAC is refused on what its header declares, before a packet is decoded.
      {"declared.flac", limits([](DecodeLimits& l) { l.max_samples = 80000; }),
       "audio decoded sample count exceeds its limit (88200 > 80000)"},
      {"declared.flac", limits([](DecodeLimits& l) { l.max_duration_seconds = 1; l.max_frames = 44099; }),
       "audio decoded frame count exceeds its limit (44100 > 44099)"},
      {"declared.flac", DecodeLimits{}, "ok 20480 frames, 2 ch, 44100 Hz"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(decode_audio_file_with_limits(path(c.file), c.limits)), c.expected) << c.file;
  }
  const std::string ten = "0123456789";
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(ten.data()), ten.size());
  EXPECT_EQ(outcome(decode_audio_bytes_with_limits(bytes, limits([](DecodeLimits& l) { l.max_encoded_bytes = 9; }))),
            "audio encoded byte count exceeds its limit (10 > 9)");
}

// The application holds a song to an hour, and to the samples of an hour of 48 kHz stereo: a
// stereo song of half an hour (once cut at 25 minutes by a per-buffer cap) is well within it,
// and a song past it is refused on what its header declares, with the length of its format.
TEST_F(DecodeBadInput, SongsAreHeldToTheLengthTheirFormatMayHave) {
  struct Format { std::uint32_t rate; std::uint64_t channels; std::uint64_t seconds; };
  const Format formats[] = {{44100, 2, 3600}, {48000, 2, 3600}, {8000, 1, 3600}, {96000, 2, 1800}, {96000, 8, 450},
                            {192000, 8, 225}};
  const auto limits = DecodeLimits::application();
  for (const auto& f : formats) EXPECT_EQ(limits.longest_seconds(f.rate, f.channels), f.seconds) << f.rate << " " << f.channels;
  ASSERT_EQ(run("ffmpeg -v error -f lavfi -i anullsrc=r=8000:cl=mono -t 3660 -c:a flac -y " + shell_quote(path("long.flac")))
                .exit_code,
            0);
  EXPECT_EQ(outcome(decode_audio_file(path("long.flac"))), "Songs longer than 60 minutes are not supported.");
  // An MP3 states its length in its header before its first frame gives the rate: refused on
  // that, before an hour of it is decoded.
  ASSERT_EQ(run("ffmpeg -v error -f lavfi -i anullsrc=r=8000:cl=mono -t 3660 -c:a libmp3lame -b:a 8k -y " +
                shell_quote(path("long.mp3")))
                .exit_code,
            0);
  const long baseline_kb = tolvane_testing::run_in_child([] { return std::string(); }).peak_kb;
  const auto refused = tolvane_testing::run_in_child([&] { return outcome(decode_audio_file(path("long.mp3"))); });
  EXPECT_EQ(refused.text, "Songs longer than 60 minutes are not supported.");
  // The hour it once decoded first held 115 MB of samples.
  EXPECT_LT(refused.peak_kb - baseline_kb, 40 * 1024) << "kB above a child that does nothing";
}

// An MP3 without its info frame states no length: its frames are counted before any is decoded,
// so it is refused at once, as one with the header is, and one within the hour decodes whole.
TEST_F(DecodeBadInput, AnMp3WithoutItsLengthIsMeasuredBeforeItIsDecoded) {
  const auto mp3 = [&](const std::string& name, int seconds) {
    return run("ffmpeg -v error -f lavfi -i anullsrc=r=8000:cl=mono -t " + std::to_string(seconds) +
               " -c:a libmp3lame -b:a 8k -write_xing 0 -id3v2_version 0 -y " + shell_quote(path(name)))
        .exit_code;
  };
  ASSERT_EQ(mp3("long.mp3", 3660), 0);
  ASSERT_EQ(mp3("short.mp3", 5), 0);
  const long baseline_kb = tolvane_testing::run_in_child([] { return std::string(); }).peak_kb;
  const auto refused = tolvane_testing::run_in_child([&] { return outcome(decode_audio_file(path("long.mp3"))); });
  EXPECT_EQ(refused.text, "Songs longer than 60 minutes are not supported.");
  // Decoded up to the limit, the hour held its 115 MB of samples before it was refused; counted,
  // it holds none (what is above a child that does nothing is the counting pass's freed packets,
  // which the sanitizer keeps in quarantine).
  EXPECT_LT(refused.peak_kb - baseline_kb, 3600 * 8000 * 4 / 1024) << "kB above a child that does nothing";
  const DecodeResult five = decode_audio_file(path("short.mp3"));
  ASSERT_TRUE(five) << five.error().to_string();
  EXPECT_NEAR(static_cast<double>(five->frame_count()), 5 * 8000.0, 2000.0);
}

}  // namespace
}  // namespace codec_core
