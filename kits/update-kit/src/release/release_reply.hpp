#pragma once
// The service's answer as read from its JSON text.
#include <optional>
#include <string>
#include <string_view>

#include "json_core/read.hpp"
#include "update_kit_release/release_record.hpp"

namespace update_kit_release {

struct Reply {
  std::string product;
  std::string current_version;
  std::string latest_version;
  std::string channel;
  bool update_available = false;
  std::optional<Download> download;
};

// One JSON value with nothing but white space after it, read as a Reply.
json_core::Read<Reply> read_reply(std::string_view body);

}  // namespace update_kit_release
