/*
 * Turns a value tree into JSON text, either indented or without white space between tokens. Both
 * entry points run a fresh Writer over a new string; it recurses through arrays and objects,
 * tracks the depth for indentation, and hands numbers and strings to append helpers. Members are
 * written in the order held, duplicates included. Keys and string values share one escaping
 * routine.
 */
#include <charconv>
#include <cmath>

#include "json_core/number_format.hpp"
#include "json_core/write.hpp"

namespace json_core {

namespace {

void append_integer(std::string& out, auto n) {
  // The longest 64-bit results, 18446744073709551615 and -9223372036854775808, take 20 characters,
  // so the buffer suffices. No terminator is written, hence the append by pointer range.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, res.ptr);
}

void append_float(std::string& out, const Value& value) {
  const double x = value.as_f64();
  // A non-finite float has no JSON form; callers sanitize their records before writing, and
  // null is what a reader of the document would at least parse.
  if (!std::isfinite(x)) {
    out += "null";
    return;
  }
  if (value.float_width() == FloatWidth::F32) {
    // The stored double came from a float, so narrowing restores it exactly: 0.62f prints as 0.62,
    // not 0.6200000047683716.
    append_f32(out, static_cast<float>(x));
  } else {
    append_f64(out, x);
  }
}

class Writer {
public:
  Writer(std::string& out, bool pretty) : out_(out), pretty_(pretty) {}

  void write(const Value& value) {
    switch (value.kind()) {
      case Kind::Null: out_ += "null"; break;
      case Kind::Bool: out_ += value.as_bool() ? "true" : "false"; break;
      case Kind::UInt: append_integer(out_, value.as_u64()); break;
      case Kind::Int: append_integer(out_, value.as_i64()); break;
      case Kind::Float: append_float(out_, value); break;
      case Kind::String: append_quoted(out_, value.as_string()); break;
      case Kind::Array: write_array(value.as_array()); break;
      case Kind::Object: write_object(value.as_object()); break;
    }
  }

private:
  void newline_and_indent() {
    if (!pretty_) return;
    out_ += '\n';
    out_.append(depth_ * 2, ' ');
  }

  void write_array(const Array& items) {
    if (items.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    ++depth_;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i > 0) out_ += ',';
      newline_and_indent();
      write(items[i]);
    }
    // Lowered before the line break, so the closing bracket lines up with the line that opened the
    // array.
    --depth_;
    newline_and_indent();
    out_ += ']';
  }

  void write_object(const Object& members) {
    if (members.empty()) {
      out_ += "{}";
      return;
    }
    out_ += '{';
    ++depth_;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i > 0) out_ += ',';
      newline_and_indent();
      append_quoted(out_, members[i].key);
      out_ += pretty_ ? ": " : ":";
      write(members[i].value);
    }
    --depth_;
    newline_and_indent();
    out_ += '}';
  }

  // The caller's string, which must outlive this object.
  std::string& out_;
  bool pretty_;
  std::size_t depth_ = 0;
};

}  // namespace

void append_quoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, or bytes from 0x80 up could compare as negative and be escaped like control
    // characters.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // Copies the pending run of plain bytes in one go; the next run starts after the escaped byte.
    out.append(text.data() + run_start, i - run_start);
    run_start = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text.data() + run_start, text.size() - run_start);
  out += '"';
}

std::string write_pretty(const Value& value) {
  std::string out;
  Writer(out, true).write(value);
  return out;
}

std::string write_compact(const Value& value) {
  std::string out;
  Writer(out, false).write(value);
  return out;
}

}  // namespace json_core
