/*
 * Matches an object's members against a field list, marking those found, then looks for required
 * fields left unmarked; the first error ends the read.
 */
#include "score_core/json_record.hpp"

#include <vector>

namespace score_core {

Status read_record(const json_core::Value& value, std::string_view expected, std::span<const FieldRead> fields,
                   const std::function<void(const json_core::Member&)>& unknown) {
  auto object = json_core::read_object(value, expected);
  if (!object) return base_core::unexpected(std::move(object).error());
  std::vector<bool> seen(fields.size(), false);
  for (const json_core::Member* member : value.sorted_members()) {
    bool known = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].key != member->key) continue;
      known = true;
      // Presence alone counts: a null member satisfies the required check, and its reader decides
      // whether to accept it.
      seen[i] = true;
      TRY_VOID(fields[i].read(member->value));
      break;
    }
    if (!known && unknown) unknown(*member);
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].required && !seen[i]) return base_core::unexpected(json_core::missing_field(fields[i].key, value));
  }
  return {};
}

}  // namespace score_core
