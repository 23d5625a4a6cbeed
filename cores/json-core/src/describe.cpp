/*
 * Words a value as the short phrase that type and value errors use for what they found. Scalars
 * show their content in backquotes or quotes, while arrays and objects give just "sequence" or
 * "map", so a message stays short however large the container is. String content goes through the
 * debug quoting here, which walks it one code point at a time.
 */
#include <charconv>

#include "json_core/number_format.hpp"
#include "json_core/read.hpp"
#include "utf8.hpp"

namespace json_core {

namespace {

// Code points a debug-quoted text shows as \u{..}: controls and the invisible format and
// combining characters met in practice. Everything else printable passes as it is.
bool is_hidden(std::uint32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || (cp >= 0x300 && cp <= 0x36F) ||
         (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
         (cp >= 0x2060 && cp <= 0x2064) || cp == 0xFEFF || (cp >= 0xFE00 && cp <= 0xFE0F) ||
         (cp >= 0xE000 && cp <= 0xF8FF) || (cp >= 0xFFF0 && cp <= 0xFFFF);
}

void append_debug_quoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t begin = i;
    const std::uint32_t cp = next_code_point(text, i);
    switch (cp) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case 0: out += "\\0"; continue;
      default: break;
    }
    if (is_hidden(cp)) {
      out += "\\u{";
      bool started = false;
      for (int shift = 20; shift >= 0; shift -= 4) {
        const std::uint32_t nibble = (cp >> shift) & 0xF;
        if (nibble != 0 || started || shift == 0) {
          out += kHex[nibble];
          started = true;
        }
      }
      out += '}';
    } else {
      // Copies the source bytes that next_code_point stepped over, so printable text is not
      // re-encoded.
      out.append(text.data() + begin, i - begin);
    }
  }
  out += '"';
}

}  // namespace

std::string describe(const Value& value) {
  switch (value.kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return value.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::UInt: return "integer `" + std::to_string(value.as_u64()) + "`";
    case Kind::Int: return "integer `" + std::to_string(value.as_i64()) + "`";
    case Kind::Float: return "floating point `" + display_f64(value.as_f64()) + "`";
    case Kind::String: {
      std::string out = "string ";
      append_debug_quoted(out, value.as_string());
      return out;
    }
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
  }
  return "null";
}

}  // namespace json_core
