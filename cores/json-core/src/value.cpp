/*
 * Builds and inspects JSON values held in one variant, whose active alternative decides the kind.
 * Static factories fill the variant; the typed accessors read it back and throw
 * std::bad_variant_access when the kind does not match. Objects are plain member lists that may
 * repeat a key. Lookup, the sorted view and equality let the last member with a key win, while
 * as_object shows the list as held.
 */
#include "json_core/value.hpp"

#include <algorithm>
#include <cassert>

namespace json_core {

Value::Value() = default;
Value::Value(const Value&) = default;
Value::Value(Value&&) noexcept = default;
Value& Value::operator=(const Value&) = default;
Value& Value::operator=(Value&&) noexcept = default;
Value::~Value() = default;

Value Value::null() { return Value(); }

Value Value::boolean(bool b) {
  Value v;
  v.data_ = b;
  return v;
}

Value Value::u64(std::uint64_t n) {
  Value v;
  v.data_ = n;
  return v;
}

Value Value::i64(std::int64_t n) {
  // Non-negative numbers take the unsigned form, so 7 compares equal whichever integer factory
  // made it.
  if (n >= 0) return u64(static_cast<std::uint64_t>(n));
  Value v;
  v.data_ = n;
  return v;
}

Value Value::f64(double x) {
  Value v;
  v.data_ = FloatBox{x, FloatWidth::F64};
  return v;
}

Value Value::f32(float x) {
  Value v;
  // Widening a float to double is exact, so it can be narrowed back without loss; the tag keeps
  // the original width for the writer.
  v.data_ = FloatBox{static_cast<double>(x), FloatWidth::F32};
  return v;
}

Value Value::string(std::string s) {
  Value v;
  v.data_ = std::move(s);
  return v;
}

Value Value::array(Array items) {
  Value v;
  v.data_ = std::move(items);
  return v;
}

Value Value::object() { return object(Object{}); }

Value Value::object(Object members) {
  Value v;
  v.data_ = std::move(members);
  return v;
}

// The Kind enumerators must stay in the order of the variant's alternatives, since the index is
// cast directly.
Kind Value::kind() const { return static_cast<Kind>(data_.index()); }

bool Value::as_bool() const { return std::get<bool>(data_); }
std::uint64_t Value::as_u64() const { return std::get<std::uint64_t>(data_); }
std::int64_t Value::as_i64() const { return std::get<std::int64_t>(data_); }

// Integers convert too, with rounding where a double lacks the bits; a kind that is not a number
// throws in std::get.
double Value::as_f64() const {
  switch (kind()) {
    case Kind::UInt: return static_cast<double>(as_u64());
    case Kind::Int: return static_cast<double>(as_i64());
    default: return std::get<FloatBox>(data_).value;
  }
}

FloatWidth Value::float_width() const { return std::get<FloatBox>(data_).width; }
const std::string& Value::as_string() const { return std::get<std::string>(data_); }
const Array& Value::as_array() const { return std::get<Array>(data_); }
Array& Value::as_array() { return std::get<Array>(data_); }
const Object& Value::as_object() const { return std::get<Object>(data_); }
Object& Value::as_object() { return std::get<Object>(data_); }

void Value::push(Value element) { as_array().push_back(std::move(element)); }

void Value::push(std::string key, Value value) {
  as_object().push_back(Member{std::move(key), std::move(value), Position{}});
}

const Value* Value::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  const Object& members = as_object();
  // Backwards, so with members b:1, a:2, b:3 a search for b returns the 3.
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (it->key == key) return &it->value;
  }
  return nullptr;
}

// The pointers refer into this value's own member list, so adding members or destroying the value
// can leave them dangling. Other kinds give an empty view.
std::vector<const Member*> Value::sorted_members() const {
  std::vector<const Member*> view;
  if (!is_object()) return view;
  const Object& members = as_object();
  view.reserve(members.size());
  for (const Member& m : members) view.push_back(&m);
  // Stable, so equal keys stay in document order and the last one is the one kept.
  std::stable_sort(view.begin(), view.end(),
                   [](const Member* a, const Member* b) { return a->key < b->key; });
  std::vector<const Member*> unique;
  unique.reserve(view.size());
  for (std::size_t i = 0; i < view.size(); ++i) {
    // With sorted keys a, b, b the first b is skipped because its right neighbour has the same
    // key.
    if (i + 1 < view.size() && view[i + 1]->key == view[i]->key) continue;
    unique.push_back(view[i]);
  }
  return unique;
}

bool operator==(const Value& a, const Value& b) {
  // Integer 1 and float 1.0 differ already here, as their kinds are separate.
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::Null: return true;
    case Kind::Bool: return a.as_bool() == b.as_bool();
    case Kind::UInt: return a.as_u64() == b.as_u64();
    case Kind::Int: return a.as_i64() == b.as_i64();
    // The width is not compared, and NaN is unequal to itself.
    case Kind::Float: return a.as_f64() == b.as_f64();
    case Kind::String: return a.as_string() == b.as_string();
    case Kind::Array: return a.as_array() == b.as_array();
    case Kind::Object: {
      // The sorted views make member order and overridden duplicates irrelevant.
      auto left = a.sorted_members();
      auto right = b.sorted_members();
      if (left.size() != right.size()) return false;
      for (std::size_t i = 0; i < left.size(); ++i) {
        if (left[i]->key != right[i]->key || !(left[i]->value == right[i]->value)) return false;
      }
      return true;
    }
  }
  return false;
}

}  // namespace json_core
