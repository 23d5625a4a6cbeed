/*
 * Renders a score error as text, with both rejected numbers in the meter message; a kind outside
 * the enumeration gives an empty string.
 */
#include "score_core/score_error.hpp"

namespace score_core {

std::string to_string(const ScoreError& error) {
  switch (error.kind) {
    case ScoreError::Kind::InvalidTimeSignature:
      return "time signature must use a positive numerator and power-of-two denominator, got " +
             std::to_string(error.numerator) + "/" + std::to_string(error.denominator);
    case ScoreError::Kind::QuantizationSubdivisions:
      return "quantization subdivisions must be between 1 and 16";
  }
  return {};
}

}  // namespace score_core
