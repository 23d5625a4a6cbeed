#pragma once
// How sensitivity moves a class's decision, for the trees and the net alike (both decide in
// log-odds).

namespace onset_core {

// More sensitivity lowers every decision: at 1.0 a class needs about 0.4 less in log-odds than at
// the default 0.62, at 0 about 0.7 more.
inline float decision_shift(float sensitivity) {
  constexpr float kSensitivityPerUnit = 1.1f;
  constexpr float kDefaultSensitivity = 0.62f;
  return kSensitivityPerUnit * (sensitivity - kDefaultSensitivity);
}

}  // namespace onset_core
