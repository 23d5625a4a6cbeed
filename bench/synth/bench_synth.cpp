// Drum and click synthesis speed: a dense five-minute score at 48 kHz, and the demo groove.
#include <cstdio>
#include <string>

#include "bench_common/timing.hpp"
#include "tolvane_engine/domain/demo_project.hpp"
#include "tolvane_engine/synthesis/drum_synthesis.hpp"

namespace {

using score_core::DrumArticulation;
using score_core::DrumKitPiece;

// The id is the event count before the push, giving h0, h1 and so on; ids stay unique as long as
// events are only appended.
void add(score_core::DrumScore& score, std::uint64_t at_ms, DrumKitPiece piece, std::uint8_t velocity,
         DrumArticulation articulation = DrumArticulation::Normal) {
  score_core::DrumScoreEvent e;
  e.id = "h" + std::to_string(score.events.size());
  e.timestamp_ms = at_ms;
  e.piece = piece;
  e.articulation = articulation;
  e.velocity = velocity;
  score.events.push_back(e);
}

// 120 BPM: sixteenth-note hats (an open one closing each bar), kick and snare on every beat, a
// crash every four bars, a tom fill closing every eighth bar with sixteenths on three toms.
score_core::DrumScore dense_score(std::uint64_t minutes) {
  score_core::DrumScore score;
  score.duration_ms = minutes * 60000;
  // A sixteenth at 120 BPM lasts 125 ms and a bar 2000 ms, so a bar has 16 steps. Five minutes
  // make 2,400 steps in 150 bars and 4,082 hits in all.
  for (std::uint64_t t = 0; t < score.duration_ms; t += 125) {
    const std::uint64_t bar = t / 2000;
    const std::uint64_t in_bar = t % 2000;
    add(score, t, in_bar == 1875 ? DrumKitPiece::OpenHat : DrumKitPiece::ClosedHat, in_bar % 500 == 0 ? 100 : 70);
    // Beats fall at 0, 500, 1000 and 1500 ms: kick on the first and third, snare on the second and
    // fourth.
    if (in_bar % 500 == 0) add(score, t, in_bar % 1000 == 0 ? DrumKitPiece::Kick : DrumKitPiece::Snare, 110);
    // Quiet snares an eighth after the first and third beats, where no main kick or snare falls.
    if (in_bar == 250 || in_bar == 1250) add(score, t, DrumKitPiece::Snare, 30, DrumArticulation::Ghost);
    if (bar % 4 == 0 && in_bar == 0) add(score, t, DrumKitPiece::Crash, 120, DrumArticulation::Accent);
    if (bar % 8 == 7 && in_bar >= 1000) {
      const DrumKitPiece toms[] = {DrumKitPiece::HighTom, DrumKitPiece::MidTom, DrumKitPiece::LowTom};
      // The fill's eight steps give offsets 0 to 875, so the index runs 0,0,0,1,1,1,2,2: three
      // high, three mid, two low. It cannot pass the end of toms because in_bar stays below 2000.
      add(score, t, toms[(in_bar - 1000) / 375], 100);
    }
    // The ride doubles every beat, with the bell in odd bars, which adds more overlapping voices
    // to render.
    if (in_bar % 500 == 0) add(score, t, DrumKitPiece::Ride, 80, bar % 2 ? DrumArticulation::Bell : DrumArticulation::Normal);
  }
  return score;
}

// Both speeds are measured against the drum track's length. With 300 s of audio, 2 s for drums and
// 1 s for clicks, the row shows 150x, 300x and 100x for both together.
void row(const char* name, const score_core::DrumScore& score, std::uint32_t rate) {
  const double seconds_of_audio = static_cast<double>(tolvane_engine::drum_track_frames(score, rate)) / rate;
  const double drums = bench_common::best_seconds(3, [&] { return tolvane_engine::synthesize_drum_track(score, rate).has_value(); });
  const double clicks = bench_common::best_seconds(
      3, [&] { return tolvane_engine::synthesize_metronome_track(score, score.duration_ms, rate).has_value(); });
  std::printf("%-34s %7zu %9.1f %10.3f %8.1fx %10.3f %8.1fx %8.1fx\n", name, score.events.size(), seconds_of_audio, drums,
              seconds_of_audio / drums, clicks, seconds_of_audio / clicks, seconds_of_audio / (drums + clicks));
}

}  // namespace

int main() {
  std::printf("best of 3 runs; x = seconds of audio per second of rendering (target >= 50x for the dense score)\n");
  std::printf("%-34s %7s %9s %10s %9s %10s %9s %9s\n", "score", "hits", "audio s", "drums s", "drums", "click s",
              "click", "both");
  row("dense 5 min, 48 kHz", dense_score(5), 48000);
  // The same groove at two rates shows how the cost changes with the sample rate alone.
  row("demo groove, 48 kHz", tolvane_engine::build_demo_score(), 48000);
  row("demo groove, 44.1 kHz", tolvane_engine::build_demo_score(), 44100);
  return 0;
}
