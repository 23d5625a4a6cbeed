// bench-beat-decoder [MINUTES]: how long decode_beats takes over the activations of a song of
// MINUTES (5 by default) at 100 frames a second, beats with played timing, spurious peaks and a
// hit on every eighth; prints the fastest and median of 15 runs.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "onset_core/beat_decoder.hpp"

namespace {

// Draws a bell-shaped peak over the seven frames around a fractional position, skipping frames
// that fall outside the vector. Taking the maximum means that overlapping peaks do not add up and
// the background level is never lowered.
void bump(std::vector<float>& v, double frame, float height) {
  for (long t = std::lround(frame) - 3; t <= std::lround(frame) + 3; ++t) {
    if (t < 0 || t >= static_cast<long>(v.size())) continue;
    const double d = static_cast<double>(t) - frame;
    auto& x = v[static_cast<std::size_t>(t)];
    x = std::max(x, height * static_cast<float>(std::exp(-d * d / 1.5)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double minutes = argc > 1 ? std::atof(argv[1]) : 5.0;
  // Text that is not a number becomes 0 in atof and is refused here; the negated test also refuses
  // NaN.
  if (!(minutes > 0.0)) {
    std::fprintf(stderr, "usage: bench-beat-decoder [MINUTES]\n");
    return 2;
  }
  constexpr double kFps = 100.0;
  constexpr double kBpm = 117.0;
  const auto frames = static_cast<std::size_t>(minutes * 60.0 * kFps);
  std::vector<float> beat(frames, 0.02f), down(frames, 0.02f);
  std::vector<score_core::DrumScoreEvent> hits;
  // The fixed seed gives the same song for the same length, so timings of separate runs compare
  // like with like.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double beat_frames = 60.0 * kFps / kBpm;
  int position = 0;
  // The first beat, at frame 40, is a downbeat, and every fourth one after it. `f` advances by the
  // exact beat length, about 51.28 frames, so the jitter added below does not accumulate.
  for (double f = 40.0; f < static_cast<double>(frames); f += beat_frames, position = (position + 1) % 4) {
    // Shifts the beat by up to one frame, or 10 ms, either way.
    const double at = f + (unit(rng) - 0.5) * 2.0;
    bump(beat, at, static_cast<float>(0.5 + 0.45 * unit(rng)));
    if (position == 0) bump(down, at, static_cast<float>(0.5 + 0.4 * unit(rng)));
    for (double e : {0.0, 0.5}) {
      score_core::DrumScoreEvent hit;
      // A frame lasts 10 ms, hence the factor 10. The offset 0.5 puts the second hit about 256 ms
      // after the beat.
      hit.timestamp_ms = static_cast<std::uint64_t>(std::llround((at + e * beat_frames) * 10.0));
      hits.push_back(hit);
    }
  }
  // Averages four spurious peaks a second, 1,200 for five minutes. They stay below 0.4, while real
  // beats have a height of at least 0.5.
  for (std::size_t k = 0; k < frames / 25; ++k) bump(beat, unit(rng) * static_cast<double>(frames), static_cast<float>(0.4 * unit(rng)));

  std::vector<double> ms;
  onset_core::BeatDecoding decoded;
  for (int run = 0; run < 15; ++run) {
    const auto start = std::chrono::steady_clock::now();
    decoded = onset_core::decode_beats({beat, down, static_cast<float>(kFps)}, hits);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  // Sorting puts the fastest run first and the median of the 15 at index 7.
  std::sort(ms.begin(), ms.end());
  std::printf("{\"minutes\": %.2f, \"frames\": %zu, \"fastestMs\": %.2f, \"medianMs\": %.2f, \"tempoBpm\": %.3f, "
              "\"expectedBpm\": %.3f, \"meter\": \"%u/%u\", \"beats\": %zu}\n",
              minutes, frames, ms.front(), ms[ms.size() / 2], static_cast<double>(decoded.tempo_bpm), kBpm,
              decoded.time_signature.numerator, decoded.time_signature.denominator, decoded.beats.size());
  // The exit status reflects the last run's decoding: no detected tempo counts as failure, however
  // fast it was.
  return decoded.tempo_detected ? 0 : 1;
}
