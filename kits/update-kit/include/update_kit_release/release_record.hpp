#pragma once
// One installer of one release, as the update service describes it.
#include <cstdint>
#include <string>

namespace update_kit_release {

struct Download {
  std::string version;
  std::string file_name;
  std::uint64_t size = 0;
  std::string sha256;  // 64 lower-case hexadecimal digits once checked
  std::string url;
  std::string platform;
  std::string arch;
  std::string kind;

  bool operator==(const Download&) const = default;
};

}  // namespace update_kit_release
