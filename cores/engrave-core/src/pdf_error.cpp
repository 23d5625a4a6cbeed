/*
 * Turns a writer error into one English sentence, reading the error's number as an object number,
 * a measure count or an event count depending on its kind.
 */
#include "engrave_core/pdf_error.hpp"

#include "base_core/application_limits.hpp"
#include "engrave_core/sheet_limits.hpp"

namespace engrave_core {

std::string message(const PdfError& error) {
  switch (error.kind) {
    // The one kind that uses the detail text, which names the operator whose operand was rejected.
    case PdfError::Kind::NonFiniteOperand:
      return "content operand of `" + error.detail + "` is not a finite number";
    case PdfError::Kind::UnsetObject:
      return "object " + std::to_string(error.number) + " was reserved but never written";
    case PdfError::Kind::UnknownObject:
      return "object " + std::to_string(error.number) + " was never reserved";
    case PdfError::Kind::ScoreTooLong:
      return "the score spans " + std::to_string(error.number) + " measures; a drum sheet holds at most " +
             std::to_string(kMaxSheetMeasures) + " measures";
    case PdfError::Kind::TooManyEvents:
      return "the score holds " + std::to_string(error.number) + " events; a drum sheet holds at most " +
             std::to_string(base_core::kApplicationLimits.max_score_events) + " events";
    case PdfError::Kind::OutOfMemory:
      return "out of memory while writing the PDF";
  }
  // Reached when the kind matches no case above; the switch has no default, so a new kind without
  // its own case ends up here.
  return "PDF writer failure";
}

}  // namespace engrave_core
