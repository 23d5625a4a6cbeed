#pragma once
// A transcription of one render scored against its truth, and the sums the tables print.
#include <array>
#include <vector>

#include "groove_truth.hpp"
#include "score_core/drum_score.hpp"

namespace groove_bench {

inline constexpr double kWindowMs = 50.0;

// The scored groups: kick, snare (with rimshot and cross-stick), hats (closed, pedal, open), ride
// (with its bell), crash, toms (all three).
enum class Group : int { Kick, Snare, Hats, Ride, Crash, Toms };
inline constexpr int kGroups = 6;
Group group_of(HitClass cls);

struct Counts {
  int hit = 0, extra = 0, missed = 0;  // true positives, false positives, false negatives
  void add(const Counts& o) {
    hit += o.hit;
    extra += o.extra;
    missed += o.missed;
  }
  double precision() const;
  double recall() const;
  double f() const;
};

// Everything the tables sum, for one render or many.
struct Tally {
  int files = 0;
  std::array<Counts, kGroups> groups{};
  Counts cymbals;  // ride and crash as one class, for the five-class F
  int ghosts = 0, ghosts_found = 0;
  int closed = 0, closed_right = 0;  // closed and pedal hats found, and written closed or pedal
  int open = 0, open_right = 0;
  int metals_written = 0, metals_unplayed = 0;
  int sticks = 0, sticks_found = 0, sticks_heard = 0;  // named side stick; heard as any snare-group hit
  int grooves = 0, grooves_tempo = 0, fills = 0, fills_tempo = 0;
  int meter_right = 0, bar_one_right = 0;
  int downbeats = 0, downbeats_right = 0;
  int bars = 0, bars_right = 0;
  int silent_hits = 0, silent_files = 0;  // hits where the drums do not play; files with any
  double audio_s = 0, cpu_s = 0;
  std::vector<double> memory;  // peak memory over the decoded song, per file
  std::vector<double> offsets_ms;  // detected minus played, of the paired hits

  void add(const Tally& o);
  // Mean of the kick, snare, toms, hats and cymbals F.
  double five_class_f() const;
};

// Scores one render: `raw` are the detected hits (P/R/F, articulations), `score` the chart
// (tempo, meter, bar lines, bars right as is). Speed and memory are the caller's.
Tally score_render(const Truth& truth, bool fill, const score_core::DrumScore& score,
                   const std::vector<score_core::DrumScoreEvent>& raw);

}  // namespace groove_bench
