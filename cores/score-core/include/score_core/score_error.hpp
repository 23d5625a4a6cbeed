#pragma once
// Errors of the score model; the texts are rendered by to_string alone.
#include <cstdint>
#include <string>

namespace score_core {

struct ScoreError {
  enum class Kind { InvalidTimeSignature, QuantizationSubdivisions };
  Kind kind;
  std::uint8_t numerator = 0;    // InvalidTimeSignature only
  std::uint8_t denominator = 0;  // InvalidTimeSignature only
  bool operator==(const ScoreError&) const = default;
};

std::string to_string(const ScoreError& error);

}  // namespace score_core
