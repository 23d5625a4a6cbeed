#pragma once
// The one error of the JSON module: syntax errors of the reader and the typed-read errors.
#include <cstdint>
#include <string>
#include <vector>

#include "json_core/value.hpp"

namespace json_core {

enum class ErrorCode : std::uint8_t {
  // Syntax of the text.
  EofWhileParsingList,
  EofWhileParsingObject,
  EofWhileParsingString,
  EofWhileParsingValue,
  ExpectedColon,
  ExpectedListCommaOrEnd,
  ExpectedObjectCommaOrEnd,
  ExpectedSomeValue,
  InvalidEscape,
  InvalidNumber,
  NumberOutOfRange,
  InvalidUnicodeCodePoint,
  ControlCharacterWhileParsingString,
  KeyMustBeAString,
  LoneLeadingSurrogateInHexEscape,
  TrailingComma,
  TrailingCharacters,
  UnexpectedEndOfHexEscape,
  RecursionLimitExceeded,
  OutOfMemory,
  // Typed reads.
  InvalidType,    // found, expected
  InvalidValue,   // found, expected
  InvalidLength,  // found (the length), expected
  MissingField,   // found (the field)
  DuplicateField, // found (the field)
  UnknownVariant, // found (the string), variants
  Custom,         // found (the whole text)
};

struct Error {
  ErrorCode code = ErrorCode::Custom;
  std::string found;
  std::string expected;
  std::vector<std::string> variants;
  Position position;  // unknown for reads from a tree

  // The text alone, e.g. "missing field `title`".
  std::string message() const;
  // The text with " at line L column C" when the position is known.
  std::string to_string() const;
};

}  // namespace json_core
