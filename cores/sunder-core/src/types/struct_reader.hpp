#pragma once
// Reads a JSON object into a record the way a derived struct reader does: unknown keys are
// skipped, a known key given twice, a missing required key or a value of the wrong kind fails.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json_core/read.hpp"
#include "json_core/value.hpp"

namespace sunder_core::json {

using Value = json_core::Value;
using Status = base_core::expected<void, json_core::Error>;

struct Field {
  std::string_view key;
  std::string_view alias;  // a second accepted key, or empty
  bool required = false;
  std::function<Status(const Value&)> decode;
};

Status read_struct(const Value& value, std::string_view type_name, std::vector<Field> fields);

Status read_string(const Value& value, std::string& out);
Status read_u32(const Value& value, std::uint32_t& out);
Status read_u64(const Value& value, std::uint64_t& out);
Status read_optional_u32(const Value& value, std::optional<std::uint32_t>& out);
Status read_string_list(const Value& value, std::vector<std::string>& out);

template <class T, class Reader>
Status read_list(const Value& value, std::vector<T>& out, Reader reader) {
  auto items = json_core::read_array(value);
  if (!items) return base_core::unexpected(std::move(items).error());
  out.clear();
  for (const Value& item : **items) {
    T element;
    TRY_VOID(reader(item, element));
    out.push_back(std::move(element));
  }
  return {};
}

}  // namespace sunder_core::json
