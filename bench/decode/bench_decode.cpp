// Decoding five minutes of MP3, FLAC and M4A, beside FFmpeg's own tool decoding to f32le.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "bench_common/timing.hpp"
#include "codec_core/decode.hpp"

using bench_common::best_seconds;
using bench_common::shell;

int main() {
  char pattern[] = "/tmp/bench-decode-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern has to be a writable array and dir can only be
  // built from it afterwards.
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path dir = pattern;
  const std::string song = (dir / "song.wav").string();
  // A mix of tones and noise, so the encoders have something to work on.
  if (!shell("sox -n -r 44100 -c 2 -b 16 " + song + " synth 300 sine 220 pinknoise gain -9")) return 1;
  struct Format {
    const char* name;
    const char* file;
    const char* encode;
  };
  const Format formats[] = {{"mp3", "song.mp3", "-c:a libmp3lame -b:a 192k"},
                            {"flac", "song.flac", "-c:a flac"},
                            {"m4a", "song.m4a", "-c:a aac -b:a 192k"}};
  std::printf("%-6s %12s %12s %8s\n", "format", "ours (s)", "ffmpeg (s)", "ratio");
  for (const Format& f : formats) {
    const std::string file = (dir / f.file).string();
    // Encoding happens outside both timed calls, and all three formats start from the same WAV.
    if (!shell("ffmpeg -v error -y -i " + song + " " + f.encode + " " + file)) return 1;
    std::uint64_t frames = 0;
    // The lambda returns false on a decode error, which ends the runs early with -1. frames is
    // captured by reference and keeps the count of the last successful run.
    const double ours = best_seconds(3, [&] {
      auto decoded = codec_core::decode_audio_file(file);
      if (!decoded) std::fprintf(stderr, "%s: %s\n", f.file, decoded.error().to_string().c_str());
      if (decoded) frames = decoded->frame_count();
      return decoded.has_value();
    });
    // One decoding thread, with the samples going to /dev/null so no disk write is timed. The
    // figure does include starting the shell and the process.
    const double tool = best_seconds(3, [&] { return shell("ffmpeg -v error -threads 1 -i " + file + " -f f32le - > /dev/null"); });
    // A ratio below 1 means our decoder was faster: 2 s against 4 s prints 0.50.
    std::printf("%-6s %12.3f %12.3f %8.2f   (%llu frames)\n", f.name, ours, tool, ours / tool,
                static_cast<unsigned long long>(frames));
  }
  std::filesystem::remove_all(dir);
  return 0;
}
