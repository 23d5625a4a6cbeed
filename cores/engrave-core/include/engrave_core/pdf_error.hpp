#pragma once
// Failures of the PDF writer and of the drum sheet; texts rendered by message() alone.
#include <cstdint>
#include <string>

namespace engrave_core {

struct PdfError {
  enum class Kind {
    NonFiniteOperand,   // detail: the operator
    UnsetObject,        // number: the object
    UnknownObject,      // number: the object
    ScoreTooLong,       // number: the measure count
    TooManyEvents,      // number: the event count
    OutOfMemory,
  };
  Kind kind = Kind::OutOfMemory;
  std::uint64_t number = 0;
  std::string detail;
  bool operator==(const PdfError&) const = default;
};

std::string message(const PdfError& error);

}  // namespace engrave_core
