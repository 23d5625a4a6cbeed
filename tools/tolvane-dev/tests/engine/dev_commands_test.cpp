// The developer tool's audio commands, as a script would call them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tolvane_testing/fixtures.hpp"

namespace {

using tolvane_testing::run;
using tolvane_testing::shell_quote;

// Returns the bare path, so that exists() can use it. Quote it before putting it into a shell
// command.
std::string dev_tool() { return (tolvane_testing::bin_dir() / "tolvane-dev").string(); }

TEST(AudioDevCommands, DecodeResampleAndFailures) {
  if (!std::filesystem::exists(dev_tool())) GTEST_SKIP() << "tolvane-dev is not built";
  tolvane_testing::TempDir dir;
  const std::string song = (dir / "take.wav").string();
  // One second at 48000 Hz makes the frame count equal to the sample rate, which is why both
  // numbers below are 48000.
  ASSERT_EQ(run("sox -n -r 48000 -c 2 -b 16 " + shell_quote(song) + " synth 1 sine 1000").exit_code, 0);

  auto decoded = run(shell_quote(dev_tool()) + " decode " + shell_quote(song));
  EXPECT_EQ(decoded.exit_code, 0) << decoded.err;
  EXPECT_NE(decoded.out.find("\"sampleRate\": 48000"), std::string::npos) << decoded.out;
  EXPECT_NE(decoded.out.find("\"frames\": 48000"), std::string::npos) << decoded.out;

  const std::string out = (dir / "out.wav").string();
  auto resampled = run(shell_quote(dev_tool()) + " resample " + shell_quote(song) + " 44100 " + shell_quote(out));
  EXPECT_EQ(resampled.exit_code, 0) << resampled.out;
  // For this WAV duration_ts counts in samples, so one second at the new rate prints the same
  // number twice. The check covers the length as well as the rate in the header.
  auto probed = run("ffprobe -v error -show_entries stream=sample_rate,duration_ts -of csv=p=0 " + shell_quote(out));
  EXPECT_EQ(probed.out, "44100,44100\n");
  // Only rates the application opens: 8000 to 384000 Hz.
  for (const char* rate : {"1", "7999", "384001", "10000000"}) {
    // The values 7999 and 384001 lie one step outside each end of the range, so a limit that is
    // off by one fails here.
    auto refused = run(shell_quote(dev_tool()) + " resample " + shell_quote(song) + " " + rate + " " + shell_quote(out));
    EXPECT_EQ(refused.exit_code, 1) << rate;
    // This command reports the error on stdout, not on stderr, and repeats the rate as it was
    // given.
    EXPECT_NE(refused.out.find("RATE must be from 8000 to 384000 Hz, got " + std::string(rate)), std::string::npos)
        << refused.out;
  }

  // Plain text under an audio extension shows that the name alone does not make a file decodable.
  tolvane_testing::write_file(dir / "notes.mp3", "not a song");
  auto failed = run(shell_quote(dev_tool()) + " decode " + shell_quote((dir / "notes.mp3").string()));
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_NE(failed.out.find("\"error\": \"It is not audio in a format Tolvane reads.\""), std::string::npos) << failed.out;
}

}  // namespace
