#pragma once
// The JSON value tree: what the parser builds and the writer prints.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace json_core {

// A place in the source text: line from 1, column = bytes read on that line. Line 0: unknown.
struct Position {
  std::uint32_t line = 0;
  std::uint64_t column = 0;
  bool known() const { return line != 0; }
  bool operator==(const Position&) const = default;
};

// The width a float is written at: the shortest text that reads back at this width.
enum class FloatWidth : std::uint8_t { F64, F32 };

enum class Kind : std::uint8_t { Null, Bool, UInt, Int, Float, String, Array, Object };

class Value;
struct Member;
using Array = std::vector<Value>;
// Members in document order, duplicates included.
using Object = std::vector<Member>;

class Value {
public:
  Value();  // null
  Value(const Value&);
  Value(Value&&) noexcept;
  Value& operator=(const Value&);
  Value& operator=(Value&&) noexcept;
  ~Value();

  static Value null();
  static Value boolean(bool b);
  static Value u64(std::uint64_t n);
  // Non-negative values are stored as unsigned, as a parsed document would hold them.
  static Value i64(std::int64_t n);
  static Value f64(double x);
  static Value f32(float x);
  static Value string(std::string s);
  static Value array(Array items = {});
  // Two overloads, not a default argument: Member is still incomplete here, and clang (the
  // fuzz build's compiler) will not build its vector for a default.
  static Value object();
  static Value object(Object members);

  Kind kind() const;
  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_number() const { return kind() == Kind::UInt || kind() == Kind::Int || kind() == Kind::Float; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }

  // Accessors; each requires the matching kind.
  bool as_bool() const;
  std::uint64_t as_u64() const;
  std::int64_t as_i64() const;
  double as_f64() const;
  FloatWidth float_width() const;
  const std::string& as_string() const;
  const Array& as_array() const;
  Array& as_array();
  const Object& as_object() const;
  Object& as_object();

  // Appends an element to an array.
  void push(Value element);
  // Appends a member to an object (no duplicate check: the caller owns member order).
  void push(std::string key, Value value);

  // Tree lookup: the value of the LAST member with this key, or nullptr (also for non-objects).
  const Value* find(std::string_view key) const;
  // Tree view of an object: each key once with its last value, keys in ascending byte order.
  std::vector<const Member*> sorted_members() const;

  // Where the value began and ended in the parsed text; unknown for built values.
  Position start() const { return start_; }
  Position end() const { return end_; }
  // Set by the parser.
  void set_span(Position start, Position end) { start_ = start; end_ = end; }

  // Tree equality: numbers by kind and value, objects as their sorted views; spans and float
  // widths are ignored.
  friend bool operator==(const Value& a, const Value& b);

private:
  struct FloatBox {
    double value;
    FloatWidth width;
  };
  using Storage =
      std::variant<std::monostate, bool, std::uint64_t, std::int64_t, FloatBox, std::string, Array, Object>;
  Storage data_;
  Position start_;
  Position end_;
};

struct Member {
  std::string key;
  Value value;
  // Where the key's closing quote and the white space after it end (the ':' in the text).
  Position key_end;
};

}  // namespace json_core
