/*
 * Parses JSON text into a Value tree, or gives the first error with its position. parse_value
 * looks at the first byte and hands over to the routine for that kind, and arrays and objects call
 * back into it. All routines share one cursor, i_. A routine that fails stores the error through
 * fail() and returns false, and its callers pass the false straight up to run(), which returns the
 * stored error.
 */
#include <charconv>
#include <climits>
#include <cstring>
#include <new>
#include <iterator>
#include <optional>
#include <vector>
#include <stdexcept>

#include "json_core/parse.hpp"
#include "base_core/utf8.hpp"
#include "utf8.hpp"
#include "base_core/ascii_text.hpp"

namespace json_core {

namespace {

using base_core::is_ascii_digit;

// Returns -1 for a byte that is not a hex digit; decode_hex_escape relies on the negative value.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Recursive descent with the error positions of the documents' original reader: "error" reports
// the bytes consumed so far, "peek_error" counts the byte under inspection as consumed too.
class Parser {
public:
  // The text is viewed, not copied, so it must outlive the parser.
  Parser(std::string_view text, ParseOptions options)
      : s_(text), remaining_depth_(options.max_depth) {}

  base_core::expected<Value, Error> run() {
    Value root;
    // Dereferencing error_ is valid because each path that returns false has gone through fail().
    if (!parse_value(root)) return base_core::unexpected(std::move(*error_));
    skip_whitespace();
    // Only white space may follow the root value: "1 2" fails at the 2.
    if (i_ < s_.size()) return base_core::unexpected(peek_error(ErrorCode::TrailingCharacters));
    return root;
  }

  Error out_of_memory() const { return error_at(ErrorCode::OutOfMemory, i_); }

private:
  Position position_of(std::size_t index) const {
    std::uint32_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t k = 0; k < index; ++k) {
      if (s_[k] == '\n') {
        ++line;
        line_start = k + 1;
      }
    }
    return Position{line, index - line_start};
  }

  // Cheap position for the current line; newlines outside strings are all seen by
  // skip_whitespace, and a string holding a raw newline is an error.
  Position here() const { return Position{line_, i_ - line_start_}; }

  Error error_at(ErrorCode code, std::size_t index) const {
    Error e;
    e.code = code;
    e.position = position_of(index);
    return e;
  }
  Error error(ErrorCode code) const { return error_at(code, i_); }
  // At the end of the text there is no byte to count, so the index is capped at the text size.
  Error peek_error(ErrorCode code) const { return error_at(code, std::min(s_.size(), i_ + 1)); }

  bool fail(Error e) {
    error_ = std::move(e);
    return false;
  }

  bool at_end() const { return i_ >= s_.size(); }

  void skip_whitespace() {
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == '\n') {
        // The only place line_ and line_start_ change; any new code that steps over a newline
        // outside a string must update them too, or spans will be off.
        ++line_;
        line_start_ = i_ + 1;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
      ++i_;
    }
  }

  bool parse_value(Value& out) {
    skip_whitespace();
    if (at_end()) return fail(peek_error(ErrorCode::EofWhileParsingValue));
    // Taken after the white space and before the first byte is consumed. In "[10]" the number
    // spans column 1 to column 3.
    const Position start = here();
    switch (s_[i_]) {
      case 'n':
        ++i_;
        if (!parse_ident("ull")) return false;
        out = Value::null();
        break;
      case 't':
        ++i_;
        if (!parse_ident("rue")) return false;
        out = Value::boolean(true);
        break;
      case 'f':
        ++i_;
        if (!parse_ident("alse")) return false;
        out = Value::boolean(false);
        break;
      case '-':
        ++i_;
        // The '-' is already consumed; parse_number steps back one byte to include it in the
        // number text.
        if (!parse_number(false, out)) return false;
        break;
      case '0': case '1': case '2': case '3': case '4':
      case '5': case '6': case '7': case '8': case '9':
        if (!parse_number(true, out)) return false;
        break;
      case '"': {
        ++i_;
        std::string text;
        if (!parse_string(text)) return false;
        out = Value::string(std::move(text));
        break;
      }
      case '[':
        if (!enter_nesting()) return false;
        ++i_;
        if (!parse_array(out)) return false;
        // Given back only on success; after a failure the whole parse ends, so the count no longer
        // matters.
        ++remaining_depth_;
        break;
      case '{':
        if (!enter_nesting()) return false;
        ++i_;
        if (!parse_object(out)) return false;
        ++remaining_depth_;
        break;
      default:
        return fail(peek_error(ErrorCode::ExpectedSomeValue));
    }
    out.set_span(start, here());
    return true;
  }

  bool enter_nesting() {
    // Tested before the bracket is consumed, so that peek_error counts it once. With a depth of 1,
    // "[1]" parses and "[[1]]" fails at the second bracket.
    if (remaining_depth_ == 0) return fail(peek_error(ErrorCode::RecursionLimitExceeded));
    --remaining_depth_;
    return true;
  }

  bool parse_ident(const char* rest) {
    for (const char* p = rest; *p != '\0'; ++p) {
      if (at_end()) return fail(error(ErrorCode::EofWhileParsingValue));
      // The byte is consumed before it is compared, so the reported column includes the wrong
      // byte: "nul!" fails at column 4.
      const char c = s_[i_++];
      if (c != *p) return fail(error(ErrorCode::ExpectedSomeValue));
    }
    return true;
  }

  // Elements and members gather on stacks shared by all levels, so each container is allocated
  // once at its final size.
  bool parse_array(Value& out) {
    // Entries from mark upward belong to this array. For "[1,[2,3]]" the inner array starts with
    // mark 1, takes the two entries above it and shrinks the stack back to 1 before the outer
    // array pushes it as its second element.
    const std::size_t mark = element_stack_.size();
    bool first = true;
    for (;;) {
      skip_whitespace();
      if (at_end()) return fail(peek_error(ErrorCode::EofWhileParsingList));
      if (s_[i_] == ']') {
        ++i_;
        break;
      }
      if (!first) {
        if (s_[i_] != ',') return fail(peek_error(ErrorCode::ExpectedListCommaOrEnd));
        ++i_;
        skip_whitespace();
        if (at_end()) return fail(peek_error(ErrorCode::EofWhileParsingValue));
        // Checked here because the top of the loop would accept this ']' as a normal end.
        if (s_[i_] == ']') return fail(peek_error(ErrorCode::TrailingComma));
      }
      first = false;
      // Parsed into a local, not into a slot on the stack: a nested array may grow the stack and
      // move its storage.
      Value element;
      if (!parse_value(element)) return false;
      element_stack_.push_back(std::move(element));
    }
    // Taken only after the loop, since a push may reallocate and invalidate iterators.
    const auto begin = element_stack_.begin() + static_cast<std::ptrdiff_t>(mark);
    out = Value::array(Array(std::make_move_iterator(begin), std::make_move_iterator(element_stack_.end())));
    element_stack_.erase(begin, element_stack_.end());
    return true;
  }

  bool parse_object(Value& out) {
    const std::size_t mark = member_stack_.size();
    bool first = true;
    for (;;) {
      skip_whitespace();
      if (at_end()) return fail(peek_error(ErrorCode::EofWhileParsingObject));
      if (s_[i_] == '}') {
        ++i_;
        break;
      }
      if (!first) {
        if (s_[i_] != ',') return fail(peek_error(ErrorCode::ExpectedObjectCommaOrEnd));
        ++i_;
        skip_whitespace();
        if (at_end()) return fail(peek_error(ErrorCode::EofWhileParsingValue));
      }
      first = false;
      // Can be true only after a comma; a '}' in first position has ended the loop above.
      if (s_[i_] == '}') return fail(peek_error(ErrorCode::TrailingComma));
      if (s_[i_] != '"') return fail(peek_error(ErrorCode::KeyMustBeAString));
      ++i_;
      Member member;
      if (!parse_string(member.key)) return false;
      skip_whitespace();
      // Read after the white space so that it points at the ':', the place duplicate_field
      // reports.
      member.key_end = here();
      if (at_end()) return fail(peek_error(ErrorCode::EofWhileParsingObject));
      if (s_[i_] != ':') return fail(peek_error(ErrorCode::ExpectedColon));
      ++i_;
      if (!parse_value(member.value)) return false;
      member_stack_.push_back(std::move(member));
    }
    const auto begin = member_stack_.begin() + static_cast<std::ptrdiff_t>(mark);
    out = Value::object(Object(std::make_move_iterator(begin), std::make_move_iterator(member_stack_.end())));
    member_stack_.erase(begin, member_stack_.end());
    return true;
  }

  // After the opening quote; leaves i_ after the closing one.
  bool parse_string(std::string& out) {
    // Start of the bytes not yet copied to out. Plain stretches are appended in one piece whenever
    // a quote, backslash or control byte stops the scan.
    std::size_t run = i_;
    for (;;) {
      while (i_ < s_.size()) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // pass for control characters.
        const auto c = static_cast<unsigned char>(s_[i_]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        ++i_;
      }
      if (at_end()) return fail(error(ErrorCode::EofWhileParsingString));
      const char c = s_[i_];
      out.append(s_.data() + run, i_ - run);
      ++i_;
      if (c == '"') {
        // Checked once on the whole decoded string, so bad UTF-8 is reported just after the
        // closing quote and not at the bad byte.
        if (!base_core::is_valid_utf8(out)) return fail(error(ErrorCode::InvalidUnicodeCodePoint));
        return true;
      }
      // The scan stops at three sorts of byte, and with quote and backslash ruled out this is a
      // control byte. It is already consumed and counts in the position.
      if (c != '\\') return fail(error(ErrorCode::ControlCharacterWhileParsingString));
      if (!parse_escape(out)) return false;
      run = i_;
    }
  }

  bool parse_escape(std::string& out) {
    if (at_end()) return fail(error(ErrorCode::EofWhileParsingString));
    const char c = s_[i_++];
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': return parse_unicode_escape(out);
      default: return fail(error(ErrorCode::InvalidEscape));
    }
  }

  std::optional<std::uint32_t> decode_hex_escape() {
    // The subtraction cannot wrap, as i_ does not pass the end. Moving i_ to the end makes the
    // error point there.
    if (s_.size() - i_ < 4) {
      i_ = s_.size();
      fail(error(ErrorCode::EofWhileParsingString));
      return std::nullopt;
    }
    std::uint32_t n = 0;
    bool ok = true;
    for (int k = 0; k < 4; ++k) {
      const int h = hex_value(s_[i_ + static_cast<std::size_t>(k)]);
      // Keeps going so that all four bytes are consumed before the error; n is then discarded.
      if (h < 0) ok = false;
      n = n * 16 + static_cast<std::uint32_t>(h < 0 ? 0 : h);
    }
    i_ += 4;
    if (!ok) {
      fail(error(ErrorCode::InvalidEscape));
      return std::nullopt;
    }
    return n;
  }

  bool parse_unicode_escape(std::string& out) {
    auto first = decode_hex_escape();
    if (!first) return false;
    const std::uint32_t n1 = *first;
    if (n1 >= 0xDC00 && n1 <= 0xDFFF) return fail(error(ErrorCode::LoneLeadingSurrogateInHexEscape));
    if (n1 < 0xD800 || n1 > 0xDBFF) {
      append_utf8(out, n1);
      return true;
    }
    for (char expected : {'\\', 'u'}) {
      if (at_end()) return fail(error(ErrorCode::EofWhileParsingString));
      if (s_[i_++] != expected) return fail(error(ErrorCode::UnexpectedEndOfHexEscape));
    }
    auto second = decode_hex_escape();
    if (!second) return false;
    const std::uint32_t n2 = *second;
    if (n2 < 0xDC00 || n2 > 0xDFFF) return fail(error(ErrorCode::LoneLeadingSurrogateInHexEscape));
    append_utf8(out, (((n1 - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
    return true;
  }

  // After an optional '-'. Integers that fit stay integers; everything else is a correctly
  // rounded double.
  bool parse_number(bool positive, Value& out) {
    // Start of the number text including any '-', because finish_float converts from the text
    // again.
    const std::size_t start = positive ? i_ : i_ - 1;
    if (at_end()) return fail(error(ErrorCode::EofWhileParsingValue));
    const char lead = s_[i_++];
    std::uint64_t significand = 0;
    bool is_float = false;
    if (lead == '0') {
      // A leading zero must stand alone: "0" and "0.5" are numbers, "01" is not.
      if (!at_end() && is_ascii_digit(s_[i_])) return fail(peek_error(ErrorCode::InvalidNumber));
    } else if (lead >= '1' && lead <= '9') {
      significand = static_cast<std::uint64_t>(lead - '0');
      while (!at_end() && is_ascii_digit(s_[i_])) {
        const auto digit = static_cast<std::uint64_t>(s_[i_] - '0');
        // Tests for overflow before multiplying. 18446744073709551615 still fits; with a final 6
        // the limit is 1844674407370955160, the significand is one above it, and the number
        // becomes a float. From then on digits are only skipped.
        if (!is_float && significand > (UINT64_MAX - digit) / 10) is_float = true;
        if (!is_float) significand = significand * 10 + digit;
        ++i_;
      }
    } else {
      return fail(error(ErrorCode::InvalidNumber));
    }
    if (!at_end() && s_[i_] == '.') {
      is_float = true;
      ++i_;
      const std::size_t fraction_start = i_;
      while (!at_end() && is_ascii_digit(s_[i_])) ++i_;
      if (i_ == fraction_start) {
        return fail(peek_error(at_end() ? ErrorCode::EofWhileParsingValue : ErrorCode::InvalidNumber));
      }
    }
    if (!at_end() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      is_float = true;
      bool underflows = false;
      if (!parse_exponent(start, underflows)) return false;
      // The exponent was too long to convert, so the signed zero is stored here and finish_float
      // is bypassed.
      if (underflows) {
        out = Value::f64(positive ? 0.0 : -0.0);
        return true;
      }
    }
    if (!is_float) {
      if (positive) {
        out = Value::u64(significand);
      } else if (significand == 0) {
        out = Value::f64(-0.0);  // "-0" has no integer form
      } else if (significand <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
        out = Value::i64(static_cast<std::int64_t>(0 - significand));
      } else {
        out = Value::f64(-static_cast<double>(significand));
      }
      return true;
    }
    return finish_float(start, out);
  }

  // At 'e'; an exponent too long for 32 bits either overflows or flushes to zero.
  bool parse_exponent(std::size_t number_start, bool& underflows) {
    ++i_;
    bool negative = false;
    if (!at_end() && (s_[i_] == '+' || s_[i_] == '-')) {
      negative = s_[i_] == '-';
      ++i_;
    }
    if (at_end()) return fail(error(ErrorCode::EofWhileParsingValue));
    const char first = s_[i_++];
    if (!is_ascii_digit(first)) return fail(error(ErrorCode::InvalidNumber));
    std::int64_t exp = first - '0';
    while (!at_end() && is_ascii_digit(s_[i_])) {
      ++i_;
      exp = exp * 10 + (s_[i_ - 1] - '0');
      // Checked after each digit, which also keeps exp far from overflowing 64 bits.
      if (exp > INT_MAX) {
        // "1e99999999999" is out of range, while "0e99999999999" and "1e-99999999999" both become
        // zero. So underflows is also set for a zero mantissa with a positive exponent.
        if (!mantissa_is_zero(number_start) && !negative) return fail(error(ErrorCode::NumberOutOfRange));
        while (!at_end() && is_ascii_digit(s_[i_])) ++i_;
        underflows = true;
        return true;
      }
    }
    return true;
  }

  // Looks only at digits before the exponent; sign, point and zeros are passed over.
  bool mantissa_is_zero(std::size_t start) const {
    for (std::size_t k = start; k < s_.size(); ++k) {
      const char c = s_[k];
      if (c == 'e' || c == 'E') break;
      if (c >= '1' && c <= '9') return false;
    }
    return true;
  }

  bool finish_float(std::size_t start, Value& out) {
    double x = 0;
    const char* first = s_.data() + start;
    const char* last = s_.data() + i_;
    const auto res = std::from_chars(first, last, x);
    // from_chars reports too large and too small with the same code and leaves x unchanged, so the
    // size of the number must be worked out from its text: 1e400 is an error, 1e-400 becomes zero.
    if (res.ec == std::errc::result_out_of_range) {
      if (leading_digit_power(start) >= 0) return fail(error(ErrorCode::NumberOutOfRange));
      x = *first == '-' ? -0.0 : 0.0;
    }
    out = Value::f64(x);
    return true;
  }

  // The power of ten of the first non-zero digit of the number text in [start, i_).
  std::int64_t leading_digit_power(std::size_t start) const {
    // "0.0025e3" has one integer digit, its first non-zero digit at index 3 and exponent 3: 3 + 1
    // - 3 - 1 = 0, as the value is 2.5.
    std::int64_t integer_digits = 0;
    std::int64_t first_nonzero = -1;
    std::int64_t digit_index = 0;
    bool in_fraction = false;
    std::int64_t exp = 0;
    std::size_t k = start;
    if (s_[k] == '-') ++k;
    for (; k < i_; ++k) {
      const char c = s_[k];
      if (c == '.') {
        in_fraction = true;
      } else if (c == 'e' || c == 'E') {
        std::string_view e = s_.substr(k + 1, i_ - k - 1);
        // from_chars takes a '-' but not a '+'.
        if (!e.empty() && e[0] == '+') e.remove_prefix(1);
        std::from_chars(e.data(), e.data() + e.size(), exp);
        break;
      } else {
        if (first_nonzero < 0 && c != '0') first_nonzero = digit_index;
        ++digit_index;
        if (!in_fraction) ++integer_digits;
      }
    }
    return exp + integer_digits - first_nonzero - 1;
  }

  std::string_view s_;
  // Index of the next unread byte.
  std::size_t i_ = 0;
  std::uint32_t line_ = 1;
  std::size_t line_start_ = 0;
  // How many more containers may be opened inside the current one.
  std::uint32_t remaining_depth_;
  std::optional<Error> error_;
  // Scratch for containers still being read; each level removes its own entries when it closes.
  std::vector<Value> element_stack_;
  std::vector<Member> member_stack_;
};

}  // namespace

base_core::expected<Value, Error> parse(std::string_view text, ParseOptions options) {
  // Declared outside the try block so that the handlers can still ask how far it had read.
  Parser parser(text, options);
  try {
    return parser.run();
  } catch (const std::bad_alloc&) {
    // Running out of memory is returned like a syntax error; other exceptions pass through to the
    // caller.
    return base_core::unexpected(parser.out_of_memory());
  } catch (const std::length_error&) {
    return base_core::unexpected(parser.out_of_memory());
  }
}

}  // namespace json_core
