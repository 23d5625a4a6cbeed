// Whole-buffer conversion of five minutes of 48 kHz stereo to 44.1 kHz, beside sox at very high quality.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "codec_core/decode.hpp"
#include "resample_core/resample.hpp"

#include "bench_common/timing.hpp"

using bench_common::best_seconds;
using bench_common::shell;

int main() {
  char pattern[] = "/tmp/bench-resample-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path dir = pattern;
  const std::string song = (dir / "song.wav").string();
  if (!shell("sox -n -r 48000 -c 2 -b 32 -e floating-point " + song + " synth 300 sine 220 pinknoise gain -9")) {
    return 1;
  }
  auto decoded = codec_core::decode_audio_file(song);
  if (!decoded) return 1;
  std::uint64_t frames = 0;
  const double ours = best_seconds(3, [&] {
    auto out = resample_core::resample_buffer(*decoded, 44100);
    if (out) frames = out->frame_count();
    return out.has_value();
  });
  // sox reads and converts the file too; ours converts a buffer already in memory.
  const double tool =
      best_seconds(3, [&] { return shell("sox " + song + " -t f32 /dev/null rate -v 44100"); });
  std::printf("%-28s %12s %12s %8s\n", "conversion", "ours (s)", "sox -v (s)", "ratio");
  std::printf("%-28s %12.3f %12.3f %8.2f   (%llu frames out)\n", "5 min stereo 48k -> 44.1k", ours, tool,
              ours / tool, static_cast<unsigned long long>(frames));
  std::filesystem::remove_all(dir);
  return 0;
}
