// tolvane-dev play-tracks on ALSA, with "default" set to the file plugin over the null plugin
// through ALSA_CONFIG_PATH: what reaches the file must be what render-tracks renders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dev_tool_output.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace {

using tolvane_testing::run;
using tolvane_testing::shell_quote;

using tolvane_engine::testing::dev_tool;
using tolvane_engine::testing::number_after;

// Compares the raw device file with the rendered WAV after trimming the silence around both:
// prints the rendered frames, the matched frames and the largest difference in device units.
constexpr const char* kCompare = R"(
import struct, sys
import numpy as np
render, raw, fmt = sys.argv[1:4]
data = open(render, "rb").read()
at = 12
while data[at:at + 4] != b"data":
    at += 8 + struct.unpack("<I", data[at + 4:at + 8])[0]
size = struct.unpack("<I", data[at + 4:at + 8])[0]
want = np.frombuffer(data[at + 8:at + 8 + size], dtype=np.float32).reshape(-1, 2)
loud = np.nonzero(np.any(want != 0, axis=1))[0]
want = want[loud[0]:loud[-1] + 1]
got = np.fromfile(raw, dtype={"f32": np.float32, "s16": np.int16, "u8": np.uint8}[fmt]).reshape(-1, 2)
quiet = 128 if fmt == "u8" else 0
start = np.nonzero(np.any(got != quiet, axis=1))[0][0]
got = got[start:start + len(want)].astype(np.float64)
if fmt == "s16":
    want = np.trunc(np.clip(want * np.float32(32768), -32768, 32767))
elif fmt == "u8":
    want = np.trunc(np.clip(want * np.float32(128), -128, 127)) + 128
print(len(want), len(got), np.max(np.abs(got - want.astype(np.float64))))
)";

// Gives each test a fresh directory with two source tracks, and a way to send the default ALSA
// device into a file.
class PlayTracksCommand : public ::testing::Test {
protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the tests need no check of their
    // own.
    if (!std::filesystem::exists(dev_tool())) GTEST_SKIP() << "tolvane-dev is not built";
    tone_ = (dir_ / "tone.wav").string();
    hum_ = (dir_ / "hum.wav").string();
    // Both start loud, so the first rendered frame is not silence in any format.
    ASSERT_EQ(run("sox -n -r 48000 -c 2 -b 16 " + shell_quote(tone_) + " synth 2 sine 440 0 25 gain -6").exit_code, 0);
    // The second track differs from the first in rate and channel count, so the mix needs both
    // resampling and mono spread over two channels. A square wave is at full level from its start,
    // and the sine above begins at a quarter of its cycle, which is its peak.
    ASSERT_EQ(run("sox -n -r 44100 -c 1 -b 16 " + shell_quote(hum_) + " synth 2 square 110 gain -12").exit_code, 0);
  }

  // "default" writes its raw samples to `raw`.
  std::string alsa_to_file(const std::string& raw) {
    const auto conf = dir_ / "asound.conf";
    // The exclamation mark makes ALSA replace an earlier definition of default instead of merging
    // with it. The null slave accepts the samples without any sound hardware, while the file
    // plugin keeps a copy of them.
    tolvane_testing::write_file(conf, "pcm.!default {\n type file\n slave.pcm { type null }\n file \"" + raw +
                                          "\"\n format \"raw\"\n}\n");
    // The result ends in a space and goes directly before the tool's path, so the shell sets the
    // variable for that one command. Each call rewrites the same configuration file, so run the
    // command before calling again with another target.
    return "ALSA_CONFIG_PATH=" + shell_quote(conf.string()) + " ";
  }

  tolvane_testing::TempDir dir_;
  std::string tone_;
  std::string hum_;
};

TEST_F(PlayTracksCommand, ThePlayedStreamIsTheRenderedMix) {
  // Both commands get this same string, so the files and gains cannot differ between the render
  // and the playback.
  const std::string tracks = shell_quote(tone_) + " " + shell_quote(hum_) + " --gains 0.8,0.5";
  const std::string rendered = (dir_ / "rendered.wav").string();
  const auto r = run(shell_quote(dev_tool()) + " render-tracks " + tracks + " --out " + shell_quote(rendered));
  ASSERT_EQ(r.exit_code, 0) << r.out;

  struct Case {
    const char* format;
    double tolerance;
  };
  // Floats must arrive unchanged. In the integer formats a sample may be one step off, which
  // allows for a different rounding: 0.5 becomes 16384 in s16 and 192 in u8, where silence sits at
  // 128.
  for (const Case c : {Case{"f32", 0.0}, Case{"s16", 1.0}, Case{"u8", 1.0}}) {
    const std::string raw = (dir_ / (std::string(c.format) + ".raw")).string();
    const auto played = run(alsa_to_file(raw) + shell_quote(dev_tool()) + " play-tracks " + tracks + " --format " + c.format);
    ASSERT_EQ(played.exit_code, 0) << played.out << played.err;
    EXPECT_EQ(played.err, "") << "alsa-lib stays off stderr";
    EXPECT_NE(played.out.find("\"device\": \"default\""), std::string::npos) << played.out;
    EXPECT_EQ(number_after(played.out, "\"bufferFrames\""), 512.0) << played.out;
    EXPECT_EQ(number_after(played.out, "\"channels\""), 2.0) << played.out;
    EXPECT_NE(played.out.find("\"finished\": true"), std::string::npos) << played.out;
    // The longer position check is exact: two seconds at 48000 Hz are 96000 frames, so playback
    // must reach the end of the tracks and stop there.
    EXPECT_EQ(number_after(played.out, "\"positionFrame\""), 96000.0) << played.out;
    EXPECT_GE(number_after(played.out, "\"elapsedSeconds\""), 1.5) << "paced to the period clock, not written at once";

    const auto compared = tolvane_testing::run_python(kCompare, {rendered, raw, c.format});
    ASSERT_EQ(compared.exit_code, 0) << compared.err;
    double frames = 0;
    double matched = 0;
    double difference = -1;
    // The script prints three numbers, and sscanf must fill all of them before they are compared.
    ASSERT_EQ(std::sscanf(compared.out.c_str(), "%lf %lf %lf", &frames, &matched, &difference), 3) << compared.out;
    // Guards the comparison itself: trimming may take off some silent frames, but a mostly silent
    // render would otherwise match a mostly silent recording.
    EXPECT_GT(frames, 95000.0) << c.format;
    // The second number is how many frames the device file still held after its first loud one, up
    // to the rendered length. It falls short when the end of the stream was lost.
    EXPECT_EQ(matched, frames) << c.format;
    EXPECT_LE(difference, c.tolerance) << c.format;
  }
}

TEST_F(PlayTracksCommand, NoDeviceFailsWithOneLineOnStderr) {
  const auto conf = dir_ / "empty.conf";
  // ALSA reads this file in place of the system's configuration. It defines a device, but none
  // called default.
  tolvane_testing::write_file(conf, "pcm.quiet { type null }\n");
  const auto r = run("ALSA_CONFIG_PATH=" + shell_quote(conf.string()) + " " + shell_quote(dev_tool()) + " play-tracks " +
                     shell_quote(tone_));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "audio device error: no default output device available\n");

  const auto named = run(alsa_to_file((dir_ / "x.raw").string()) + shell_quote(dev_tool()) + " play-tracks " +
                         shell_quote(tone_) + " --device nowhere");
  EXPECT_EQ(named.exit_code, 1);
  // rfind with position 0 matches only at the start of the text, so the list of devices may go on
  // after default.
  EXPECT_EQ(named.err.rfind("audio device error: output device not found: nowhere; available output devices: default", 0), 0u)
      << named.err;
  // Without the ALSA setting this runs against the machine's own configuration, and the same
  // message is expected whatever sound devices exist.
  const auto bad = run(shell_quote(dev_tool()) + " play-tracks " + shell_quote(tone_) + " --format s24");
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_NE(bad.err.find("bad value for --format: s24"), std::string::npos) << bad.err;
}

}  // namespace
