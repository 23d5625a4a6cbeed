/*
 * Checks the audio loader against real files made in a temporary directory, and the path and time
 * helpers against plain values. A sox-generated tone goes through the whole load, so its metadata,
 * waveform and decoded frames can be compared with known input. Unusable paths go through the same
 * call and must give fixed sentences. The generated tone needs sox to be installed where the tests
 * run.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "tolvane_engine/audio/audio_source.hpp"
#include "tolvane_engine/audio/file_facts.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace tolvane_engine {
namespace {

using tolvane_testing::run;
using tolvane_testing::shell_quote;

TEST(AudioSource, LoadsMetadataAndOverview) {
  tolvane_testing::TempDir dir;
  const auto file = dir / "Groove Take.FLAC";
  // The name has a space, hence the quoting, and an upper-case extension, which must come back as
  // "flac".
  ASSERT_EQ(run("sox -n -r 48000 -c 2 -b 16 " + shell_quote(file.string()) + " synth 3 sine 440 gain -6").exit_code, 0);
  auto loaded = load_audio_source(file);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  const AudioMetadata& m = loaded->metadata;
  EXPECT_EQ(m.path, file.string());
  EXPECT_EQ(m.duration_ms, 3000u);
  EXPECT_EQ(m.sample_rate, 48000u);
  EXPECT_EQ(m.channels, 2u);
  EXPECT_EQ(m.format, "flac");
  EXPECT_EQ(m.file_size, std::filesystem::file_size(file));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(m.source_modified_unix_ms, modified_unix_ms(st.st_mtim));
  // 3000 ms asks for 167 points, raised to 1024: 141 samples a point give 1022.
  EXPECT_EQ(loaded->waveform.size(), 1022u);
  // Levels halve, rounding up, until one has 256 points or fewer: 1022, 511, 256.
  ASSERT_EQ(loaded->waveform_levels.size(), 3u);
  EXPECT_EQ(loaded->waveform_levels[0].points, loaded->waveform);
  // Frames count once for both channels: 3 s at 48000 a second is 144000, not 288000.
  EXPECT_EQ(loaded->audio->frame_count(), 144000u);
}

// Each failure is one sentence a user can read; the decoder's own words only where nothing
// plainer says it.
TEST(AudioSource, DecodeFailuresAreSentences) {
  tolvane_testing::TempDir dir;
  tolvane_testing::write_file(dir / "empty.mp3", "");
  // Plain text under an audio extension: the content must decide, not the name.
  tolvane_testing::write_file(dir / "notes.wav", "these are my notes, not a song\n");
  std::filesystem::create_directory(dir / "folder.wav");
  struct Case { const char* name; std::string expected; };
  const Case cases[] = {
      {"missing.wav", "The file does not exist."},
      {"empty.mp3", "It is not audio in a format Tolvane reads."},
      {"notes.wav", "It is not audio in a format Tolvane reads."},
      {"folder.wav", "It is not a regular file."},
  };
  for (const auto& c : cases) {
    auto loaded = load_audio_source(dir / c.name);
    ASSERT_FALSE(loaded.has_value()) << c.name;
    EXPECT_EQ(loaded.error(), c.expected) << c.name;
  }
}

TEST(AudioSource, FormatNames) {
  struct Case {
    std::string path;
    std::string format;
  };
  // Only the last extension counts, in lower case. A trailing dot gives an empty name, while no
  // extension, a leading dot alone or invalid UTF-8 falls back to "audio".
  const Case cases[] = {{"/a/song.WAV", "wav"}, {"/a/song", "audio"}, {"/a/song.", ""}, {"/a/.hidden", "audio"},
                        {"/a/x.tar.Gz", "gz"},  {"/a/..", "audio"},   {"/a/b.\xff", "audio"}};
  for (const Case& c : cases) EXPECT_EQ(audio_format_name(c.path), c.format) << c.path;
}

TEST(FileFacts, StemsAndTimes) {
  struct StemCase {
    std::string path;
    std::optional<std::string> stem;
  };
  // Only the last extension is dropped and a trailing slash is ignored. Paths with no file name,
  // or with a name that is not valid UTF-8, have no stem.
  const StemCase stems[] = {{"/music/Groove.take2.wav", "Groove.take2"}, {"/music/.hidden", ".hidden"},
                            {"/music/noext", "noext"},                   {"/music/song.", "song"},
                            {"/music/..", std::nullopt},                 {"/", std::nullopt},
                            {"/music/bad\xff.wav", std::nullopt},        {"/music/dir/", "dir"}};
  for (const StemCase& c : stems) EXPECT_EQ(path_file_stem(c.path), c.stem) << c.path;

  struct TimeCase {
    struct timespec t;
    std::optional<std::uint64_t> ms;
  };
  // One nanosecond before the epoch has no unsigned value. Nanoseconds are cut to whole
  // milliseconds, and seconds too large to multiply by 1000 saturate instead of wrapping.
  const TimeCase times[] = {{{-1, 999999999}, std::nullopt},
                            {{0, 0}, 0},
                            {{1700000000, 123456789}, 1700000000123u},
                            {{INT64_MAX, 999999999}, UINT64_MAX}};
  for (const TimeCase& c : times) EXPECT_EQ(modified_unix_ms(c.t), c.ms) << c.t.tv_sec;

  // The stray byte becomes U+FFFD. The literals are split because "c" is a hex digit and would
  // otherwise join the escape before it.
  EXPECT_EQ(path_to_text_lossy("/a/b\xff" "c.wav"), "/a/b\xEF\xBF\xBD" "c.wav");
}

}  // namespace
}  // namespace tolvane_engine
