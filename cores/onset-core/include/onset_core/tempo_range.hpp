#pragma once
// The tempi a transcription may take, in quarter notes a minute.

namespace onset_core {

// A ballad's backbeat falls two beats apart at the slow end, a punk one at the fast end. Every
// tempo estimate of the analysis searches this range and no other.
struct TempoRange {
  float min_bpm;
  float max_bpm;
};
inline constexpr TempoRange kTempoRange{60.0f, 200.0f};

}  // namespace onset_core
