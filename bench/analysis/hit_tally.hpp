#pragma once
// Per-class and onset scores of detected hits against the true ones, with a confusion table.
#include <array>
#include <cstdint>
#include <vector>

#include "drum_fixtures.hpp"
#include "onset_core/drum_hits.hpp"
#include "onset_scoring.hpp"

// The classes scored: kick, snare, hi-hat (closed, open, pedal), ride, crash, toms.
inline constexpr int kClasses = 6;
inline constexpr const char* kClassNames[kClasses] = {"KD", "SD", "HH", "RD", "CY", "TT"};

int class_of(score_core::DrumKitPiece piece);
// -1 for a key that is no scored piece.
int class_of_key(std::uint8_t key);

struct Tally {
  std::array<OnsetScore, kClasses> classes{};
  OnsetScore ours, aubio;
  std::array<std::array<int, kClasses + 1>, kClasses> confusion{};
  int grooves = 0, tempo_ok = 0, aubio_tempo_ok = 0;
  void add(const Tally& other);
};

// Scores one file at ±50 ms; aubio_bpm 0 when the reference gave none.
Tally score_file(const Groove& groove, const onset_core::DrumHitAnalysis& analysis, const std::vector<double>& aubio,
                 double aubio_bpm);
void print_confusion(const char* title, const Tally& tally);
