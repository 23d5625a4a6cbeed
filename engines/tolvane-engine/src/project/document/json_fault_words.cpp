/*
 * Turns a JSON error code into a phrase that continues a sentence about the document, quoting the
 * error's `found` text where the entry or name matters.
 */
#include "json_fault_words.hpp"

namespace tolvane_engine {

std::string json_fault_words(const json_core::Error& error) {
  using json_core::ErrorCode;
  switch (error.code) {
    case ErrorCode::EofWhileParsingList:
    case ErrorCode::EofWhileParsingObject:
    case ErrorCode::EofWhileParsingString:
    case ErrorCode::EofWhileParsingValue: return "its text breaks off before its end";
    case ErrorCode::RecursionLimitExceeded: return "it nests deeper than a project document does";
    case ErrorCode::OutOfMemory: return "it is too large to read";
    case ErrorCode::InvalidType: return "a value in it is of the wrong kind";
    case ErrorCode::InvalidValue: return "a number in it is out of range";
    case ErrorCode::InvalidLength: return "a list in it has the wrong length";
    case ErrorCode::MissingField: return "its entry \u201c" + error.found + "\u201d is missing";
    case ErrorCode::DuplicateField: return "its entry \u201c" + error.found + "\u201d appears twice";
    case ErrorCode::UnknownVariant: return "it names \u201c" + error.found + "\u201d, which Tolvane does not know";
    // A custom error's text is passed on unchanged, so whoever raises it must word it for the
    // user.
    case ErrorCode::Custom: return error.found;
    // Takes every code not listed above, so a newly added code gets this general phrase until it
    // has a case of its own.
    default: return "its text is not a well-formed project document";
  }
}

}  // namespace tolvane_engine
