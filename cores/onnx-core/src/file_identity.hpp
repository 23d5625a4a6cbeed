#pragma once
// Size and SHA-256 of an open descriptor, read from its start.
#include <cstdint>
#include <string>

#include "base_core/expected.hpp"

namespace onnx_core {

struct FileIdentity {
  std::uint64_t size = 0;
  std::string sha256;
};

base_core::expected<FileIdentity, std::string> identify_descriptor(int fd);

}  // namespace onnx_core
