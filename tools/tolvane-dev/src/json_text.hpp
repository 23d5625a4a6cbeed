#pragma once
// The JSON the commands print. File names are bytes of any kind: what is not UTF-8 is shown as
// U+FFFD, as the documents show it, instead of making the printer throw.
#include <string>

#include <nlohmann/json.hpp>

namespace tolvane_dev {

inline std::string json_text(const nlohmann::json& value, int indent = -1) {
  return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tolvane_dev
