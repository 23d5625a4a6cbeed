#pragma once
// Reading a record from a JSON object of the value tree: members in ascending key order (each key
// once, with its last value), the first wrong member reported, then the first absent required
// member in the record's own order. Shared by the score and the session records.
#include <array>
#include <cmath>
#include <functional>
#include <vector>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "base_core/expected.hpp"
#include "json_core/read.hpp"
#include "json_core/value.hpp"

namespace score_core {

using Status = base_core::expected<void, json_core::Error>;

struct FieldRead {
  std::string_view key;
  bool required;
  std::function<Status(const json_core::Value&)> read;
};

// Reads the fields of `value`; `expected` names the record in type errors ("struct X");
// members no field names go to `unknown` (skipped without it).
Status read_record(const json_core::Value& value, std::string_view expected, std::span<const FieldRead> fields,
                   const std::function<void(const json_core::Member&)>& unknown = {});

// A field stored into `out` through `reader`; `required` false keeps out's value when absent.
template <class T, class Reader>
FieldRead field(std::string_view key, T& out, Reader reader, bool required = true) {
  return FieldRead{key, required, [&out, reader](const json_core::Value& v) -> Status {
                     auto r = reader(v);
                     if (!r) return base_core::unexpected(std::move(r).error());
                     out = std::move(r).value();
                     return {};
                   }};
}

// An optional field: absent or null leaves it empty.
template <class T, class Reader>
FieldRead optional_field(std::string_view key, std::optional<T>& out, Reader reader) {
  return FieldRead{key, false, [&out, reader](const json_core::Value& v) -> Status {
                     auto r = json_core::read_optional(v, reader);
                     if (!r) return base_core::unexpected(std::move(r).error());
                     out = std::move(r).value();
                     return {};
                   }};
}

// A unit enumeration read by its strings (index = enumerator value).
template <class Enum, std::size_t N>
auto enum_reader(const std::array<std::string_view, N>& names) {
  return [&names](const json_core::Value& v) -> json_core::Read<Enum> {
    auto index = json_core::read_variant(v, names);
    if (!index) return base_core::unexpected(std::move(index).error());
    return static_cast<Enum>(*index);
  };
}

// A JSON array read element by element.
template <class Reader>
auto list_reader(Reader element) {
  return [element](const json_core::Value& v)
             -> json_core::Read<std::vector<typename decltype(element(v))::value_type>> {
    using T = typename decltype(element(v))::value_type;
    auto array = json_core::read_array(v);
    if (!array) return base_core::unexpected(std::move(array).error());
    std::vector<T> out;
    out.reserve((*array)->size());
    for (const auto& item : **array) {
      auto r = element(item);
      if (!r) return base_core::unexpected(std::move(r).error());
      out.push_back(std::move(r).value());
    }
    return out;
  };
}

// Float members have no JSON form when not finite: the writer's caller puts in a finite stand-in.
inline json_core::Value finite_f32(float x, float fallback) {
  return json_core::Value::f32(std::isfinite(x) ? x : fallback);
}
inline json_core::Value finite_f64(double x, double fallback) {
  return json_core::Value::f64(std::isfinite(x) ? x : fallback);
}

}  // namespace score_core
