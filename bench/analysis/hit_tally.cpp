/*
 * Detected hits are measured against the truth in three ways: onsets within each class, onsets
 * whatever their class, and which class each true hit was taken for. score_file fills a Tally for
 * one recording, Tally::add sums them and print_confusion prints the table. The number from
 * class_of indexes the scores, the confusion table and kClassNames alike, so their order must
 * agree.
 */
#include "hit_tally.hpp"

#include <cmath>
#include <cstdio>

#include "midi_core/drum_import.hpp"

int class_of(score_core::DrumKitPiece piece) {
  using P = score_core::DrumKitPiece;
  switch (piece) {
    case P::Kick: return 0;
    case P::Snare: return 1;
    case P::ClosedHat:
    case P::OpenHat:
    case P::PedalHat: return 2;
    case P::Ride: return 3;
    case P::Crash: return 4;
    case P::LowTom:
    case P::MidTom:
    case P::HighTom: return 5;
  }
  // A piece matching no case counts as snare, so the result can index an array unchecked, unlike
  // that of class_of_key.
  return 1;
}

int class_of_key(std::uint8_t key) {
  const auto mapped = midi_core::gm_note_to_piece(key);
  return mapped ? class_of(mapped->first) : -1;
}

void Tally::add(const Tally& b) {
  for (int c = 0; c < kClasses; ++c) {
    classes[c].add(b.classes[c]);
    // k runs through kClasses itself, the extra column that counts misses.
    for (int k = 0; k <= kClasses; ++k) confusion[c][k] += b.confusion[c][k];
  }
  ours.add(b.ours);
  aubio.add(b.aubio);
  grooves += b.grooves;
  tempo_ok += b.tempo_ok;
  aubio_tempo_ok += b.aubio_tempo_ok;
}

namespace {
constexpr double kOneStrokeMs = 10;
// The margin scales with the truth: at 120 BPM, 115.2 to 124.8 passes and a doubled 240 fails. A
// bpm of 0, standing for no tempo, fails against any positive truth.
bool within_4_percent(double bpm, double truth) { return std::fabs(bpm - truth) <= 0.04 * truth; }
}  // namespace

Tally score_file(const Groove& g, const onset_core::DrumHitAnalysis& analysis, const std::vector<double>& aubio,
                 double aubio_bpm) {
  Tally tally;
  std::vector<double> truth, detected;
  std::array<std::vector<double>, kClasses> truth_by, detected_by;
  for (const auto& h : g.hits) {
    const int c = class_of_key(h.key);
    if (c < 0) continue;
    truth.push_back(h.time_ms);
    truth_by[c].push_back(h.time_ms);
  }
  for (const auto& e : analysis.events) {
    detected.push_back(static_cast<double>(e.timestamp_ms));
    detected_by[class_of(e.piece)].push_back(static_cast<double>(e.timestamp_ms));
  }
  // Classes are scored before the strokes are merged, from their own lists, so a kick and a hat
  // struck together still count as one hit each.
  for (int c = 0; c < kClasses; ++c) {
    tally.classes[c].add(score_onsets(unique_times(truth_by[c], 1), unique_times(detected_by[c], 1), 50));
  }
  // The limbs of one stroke land within a few ms of each other (the recorded-kit grooves spread
  // them by up to 6 ms): one onset, as no listener and no detector with 5.8 ms frames hears two.
  truth = unique_times(truth, kOneStrokeMs);
  tally.ours.add(score_onsets(truth, unique_times(detected, 1), 50));
  tally.aubio.add(score_onsets(truth, aubio, 50));
  // Confusion: each true hit against the detections within ±50 ms (its own class when present).
  for (const auto& h : g.hits) {
    const int want = class_of_key(h.key);
    if (want < 0) continue;
    // A hit with no detection in reach stays in the miss column.
    int column = kClasses;
    // Just above the 50 ms limit, so the first detection in reach always beats it.
    double best = 51;
    for (const auto& e : analysis.events) {
      const double d = std::fabs(static_cast<double>(e.timestamp_ms) - h.time_ms);
      if (d > 50) continue;
      // The right class wins even when another is nearer: for a snare at 1000 ms, a kick at 1005
      // sets the column, then a snare at 1040 replaces it and ends the search. Detections are not
      // used up, so one can answer several true hits.
      if (class_of(e.piece) == want) {
        column = want;
        break;
      }
      if (d < best) {
        best = d;
        column = class_of(e.piece);
      }
    }
    ++tally.confusion[want][column];
  }
  // One groove and 0 or 1 for each tempo, so that sums over files become counts.
  tally.grooves = 1;
  tally.tempo_ok = within_4_percent(analysis.tempo_detected ? analysis.tempo_bpm : 0.0, g.bpm);
  tally.aubio_tempo_ok = within_4_percent(aubio_bpm, g.bpm);
  return tally;
}

void print_confusion(const char* title, const Tally& t) {
  std::printf("\nconfusion, %s (rows true, columns detected within ±50 ms)\n    ", title);
  for (const char* name : kClassNames) std::printf("%6s", name);
  std::printf("%6s\n", "miss");
  for (int c = 0; c < kClasses; ++c) {
    std::printf("%-4s", kClassNames[c]);
    for (int k = 0; k <= kClasses; ++k) std::printf("%6d", t.confusion[c][k]);
    std::printf("\n");
  }
}
