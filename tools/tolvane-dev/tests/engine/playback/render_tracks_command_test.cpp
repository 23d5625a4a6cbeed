// tolvane-dev render-tracks, checked with sox and ffprobe as a script would.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <string>

#include "dev_tool_output.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace {

using tolvane_testing::run;
using tolvane_testing::shell_quote;

using tolvane_engine::testing::dev_tool;
using tolvane_engine::testing::number_after;
using tolvane_engine::testing::sox_stat;

// Mixes two tracks of different rate, channel count and length at a slower speed, then lets other
// programs judge the file.
TEST(RenderTracksCommand, SpeedLengthensTheMixAndKeepsItsPitch) {
  if (!std::filesystem::exists(dev_tool())) GTEST_SKIP() << "tolvane-dev is not built";
  tolvane_testing::TempDir dir;
  const std::string tone = (dir / "tone.wav").string();
  const std::string hum = (dir / "hum.wav").string();
  ASSERT_EQ(run("sox -n -r 44100 -c 2 -b 16 " + shell_quote(tone) + " synth 2 sine 440 gain -6").exit_code, 0);
  // The second track is shorter and much quieter, and its gain halves it again. The 440 Hz tone
  // therefore sets the length of the mix and stays its strongest frequency.
  ASSERT_EQ(run("sox -n -r 48000 -c 1 -b 16 " + shell_quote(hum) + " synth 1 sine 110 gain -20").exit_code, 0);
  const std::string out = (dir / "slow.wav").string();
  // At 48000 Hz a buffer of 480 frames is 10 ms. Two seconds at speed 0.75 are 128000 frames, or
  // 266.7 buffers, so 267 are written: 128160 frames, or 2.67 s. The tolerance of the length check
  // is just over one buffer.
  const auto r = run(shell_quote(dev_tool()) + " render-tracks " + shell_quote(tone) + " " + shell_quote(hum) +
                     " --gains 1,0.5 --speed 0.75 --buffer 480 --out " + shell_quote(out));
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\"finished\": true"), std::string::npos) << r.out;
  const auto probed = run("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 " + shell_quote(out));
  EXPECT_EQ(probed.out, "pcm_f32le,48000,2\n");
  // Two seconds at three quarters speed, rounded up to whole 480-frame chunks.
  EXPECT_NEAR(sox_stat(out, "Length (seconds)"), 2.0 / 0.75, 0.011);
  // The strongest frequency of one second from the middle, by numpy's FFT of sox's samples.
  const auto peak = tolvane_testing::run_python(R"(
import subprocess, sys
import numpy as np
raw = subprocess.run(["sox", sys.argv[1], "-t", "f32", "-"], capture_output=True, check=True).stdout
left = np.frombuffer(raw, dtype=np.float32).reshape(-1, 2)[48000:96000, 0]
print(int(np.argmax(np.abs(np.fft.rfft(left * np.hanning(len(left)))))))
)", {out});
  ASSERT_EQ(peak.exit_code, 0) << peak.err;
  // The slice is 48000 samples at 48000 Hz, so each FFT bin is 1 Hz wide and the index of the peak
  // is the frequency itself. Without the pitch correction the tone would show up at 440 * 0.75 =
  // 330 Hz.
  EXPECT_NEAR(std::stod(peak.out), 440.0, 2.0) << "the pitch is restored after the slower reading";
  EXPECT_LE(sox_stat(out, "Maximum amplitude"), 1.0);
}

TEST(RenderTracksCommand, LoopRunsForTheGivenSecondsAndBadInputIsRefused) {
  if (!std::filesystem::exists(dev_tool())) GTEST_SKIP() << "tolvane-dev is not built";
  tolvane_testing::TempDir dir;
  const std::string tone = (dir / "tone.wav").string();
  ASSERT_EQ(run("sox -n -r 48000 -c 1 -b 16 " + shell_quote(tone) + " synth 3 sine 300 gain -6").exit_code, 0);
  const std::string out = (dir / "loop.wav").string();
  // The loop from 500 to 1000 ms covers frames 24000 to 48000 and is entered inside, at 600 ms.
  // Two seconds of output are four times its length, so playback must wrap several times.
  const auto looped = run(shell_quote(dev_tool()) + " render-tracks " + shell_quote(tone) +
                          " --loop 500,1000 --from 600 --seconds 2 --out " + shell_quote(out));
  ASSERT_EQ(looped.exit_code, 0) << looped.out;
  EXPECT_NE(looped.out.find("\"frames\": 96000"), std::string::npos) << looped.out;
  // The render stopped because the requested seconds were over. The tracks did not reach their
  // end, so finished stays false.
  EXPECT_NE(looped.out.find("\"finished\": false"), std::string::npos) << looped.out;
  const double position = number_after(looped.out, "\"positionFrame\"");
  // The loop's end is exclusive: a playhead at frame 48000 should already be back at 24000. A
  // report without the label gives -1 and fails here too.
  EXPECT_GE(position, 24000.0);
  EXPECT_LT(position, 48000.0);

  struct Case {
    std::string args;
    std::string error;
  };
  // Options stand after the file in some cases and before it in another, so both orders are
  // parsed. For the file that does not exist only the name and the colon are compared, because the
  // reason after them is not fixed here.
  const Case cases[] = {
      {shell_quote(tone) + " --loop 0,100 --out x.wav", "a loop never ends: give --seconds"},
      {shell_quote(tone), "render-tracks needs --out OUT.wav"},
      {"--speed fast --out x.wav " + shell_quote(tone), "bad value for --speed: fast"},
      {shell_quote((dir / "missing.wav").string()) + " --out " + shell_quote(out), "missing.wav: "},
  };
  for (const Case& c : cases) {
    const auto refused = run(shell_quote(dev_tool()) + " render-tracks " + c.args);
    EXPECT_EQ(refused.exit_code, 1) << c.args;
    EXPECT_NE(refused.out.find(c.error), std::string::npos) << refused.out;
  }
}

}  // namespace
