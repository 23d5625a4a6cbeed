#pragma once
// Reads a record the way the service and the preference file are written: an object whose
// unknown keys are skipped and whose known keys may appear once, or an array of the values in
// field order.
#include <functional>
#include <span>
#include <string_view>

#include "json_core/read.hpp"
#include "json_core/value.hpp"

namespace update_kit_release::json {

using Status = base_core::expected<void, json_core::Error>;

struct Field {
  std::string_view key;
  bool required;
  std::function<Status(const json_core::Value&)> read;
};

// `type_name` is the record's name in errors ("struct Prefs").
Status read_record(const json_core::Value& value, std::string_view type_name, std::span<const Field> fields);

// A field stored into out through reader.
template <class T, class Reader>
Field field(std::string_view key, T& out, Reader reader, bool required = true) {
  return Field{key, required, [&out, reader](const json_core::Value& v) -> Status {
                 auto r = reader(v);
                 if (!r) return base_core::unexpected(std::move(r).error());
                 out = std::move(r).value();
                 return {};
               }};
}

}  // namespace update_kit_release::json
