#pragma once
// One tempo, the meter and bar 1 of a recording from frame-wise beat and downbeat activations.
#include <cstdint>
#include <span>
#include <vector>

#include "score_core/drum_score.hpp"

namespace onset_core {

// Per analysis frame, the probability (0..1) that a notated beat (the dotted quarter in 6/8)
// and that a bar's first beat starts there. Both spans have one value per frame.
struct BeatActivations {
  std::span<const float> beat;
  std::span<const float> downbeat;
  float frames_per_second = 100.0f;
};

struct DecodedBeat {
  double time_ms = 0.0;
  std::uint8_t bar_position = 0;  // 0 on a downbeat
};

struct BeatDecoding {
  bool tempo_detected = false;  // false without beats enough to hold a tempo (silence)
  float tempo_bpm = 120.0f;     // quarter notes a minute
  double beat_ms = 500.0;       // one notated beat: a quarter, or a dotted quarter in 6/8
  score_core::TimeSignature time_signature{4, 4};  // 4/4, 3/4 or 6/8
  // The first decoded downbeat at or after the first hit (less an eighth of a beat); earlier hits
  // are a pickup, never of a bar or more.
  std::uint64_t bar_one_ms = 0;
  std::vector<DecodedBeat> beats;
};

// Decodes the beats by dynamic programming over one beat period for the whole recording (each
// beat may drift a little from it) and the bar position of each beat, within kTempoRange. The
// hits (any order) place bar 1 and tell 6/8 from a bar of two straight beats; they may be empty.
// Allocates only for its own working arrays and the result.
BeatDecoding decode_beats(const BeatActivations& activations, std::span<const score_core::DrumScoreEvent> hits);

}  // namespace onset_core
