/*
 * Renders an Error as one line of English. message() picks the wording by code: syntax errors have
 * fixed text, while errors about a value's type, range, length or field are built from the strings
 * the error carries. to_string() adds the place in the source when there is one.
 */
#include "json_core/error.hpp"

namespace json_core {

namespace {

// One name stands alone, two are joined by "or", and three or more become "one of `a`, `b`, `c`".
// An empty list would leave a bare "one of ", so message() handles that case before calling.
std::string one_of(const std::vector<std::string>& names) {
  std::string out;
  if (names.size() == 1) return "`" + names[0] + "`";
  if (names.size() == 2) return "`" + names[0] + "` or `" + names[1] + "`";
  out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += "`" + names[i] + "`";
  }
  return out;
}

}  // namespace

std::string Error::message() const {
  switch (code) {
    case ErrorCode::EofWhileParsingList: return "EOF while parsing a list";
    case ErrorCode::EofWhileParsingObject: return "EOF while parsing an object";
    case ErrorCode::EofWhileParsingString: return "EOF while parsing a string";
    case ErrorCode::EofWhileParsingValue: return "EOF while parsing a value";
    case ErrorCode::ExpectedColon: return "expected `:`";
    case ErrorCode::ExpectedListCommaOrEnd: return "expected `,` or `]`";
    case ErrorCode::ExpectedObjectCommaOrEnd: return "expected `,` or `}`";
    case ErrorCode::ExpectedSomeValue: return "expected value";
    case ErrorCode::InvalidEscape: return "invalid escape";
    case ErrorCode::InvalidNumber: return "invalid number";
    case ErrorCode::NumberOutOfRange: return "number out of range";
    case ErrorCode::InvalidUnicodeCodePoint: return "invalid unicode code point";
    case ErrorCode::ControlCharacterWhileParsingString:
      return "control character (\\u0000-\\u001F) found while parsing a string";
    case ErrorCode::KeyMustBeAString: return "key must be a string";
    case ErrorCode::LoneLeadingSurrogateInHexEscape: return "lone leading surrogate in hex escape";
    case ErrorCode::TrailingComma: return "trailing comma";
    case ErrorCode::TrailingCharacters: return "trailing characters";
    case ErrorCode::UnexpectedEndOfHexEscape: return "unexpected end of hex escape";
    case ErrorCode::RecursionLimitExceeded: return "recursion limit exceeded";
    case ErrorCode::OutOfMemory: return "out of memory while parsing";
    // found already holds a finished phrase such as "integer `5`", so it gets no backquotes here,
    // unlike the bare field and variant names below.
    case ErrorCode::InvalidType: return "invalid type: " + found + ", expected " + expected;
    case ErrorCode::InvalidValue: return "invalid value: " + found + ", expected " + expected;
    case ErrorCode::InvalidLength: return "invalid length " + found + ", expected " + expected;
    case ErrorCode::MissingField: return "missing field `" + found + "`";
    case ErrorCode::DuplicateField: return "duplicate field `" + found + "`";
    case ErrorCode::UnknownVariant:
      if (variants.empty()) return "unknown variant `" + found + "`, there are no variants";
      return "unknown variant `" + found + "`, expected " + one_of(variants);
    case ErrorCode::Custom: return found;
  }
  // Reached only when code holds a value outside the cases above.
  return found;
}

std::string Error::to_string() const {
  std::string text = message();
  if (position.known()) {
    text += " at line " + std::to_string(position.line) + " column " + std::to_string(position.column);
  }
  return text;
}

}  // namespace json_core
