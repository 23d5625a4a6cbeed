#pragma once
// Strict JSON reading into a value tree.
#include <cstdint>
#include <string_view>

#include "base_core/expected.hpp"
#include "json_core/error.hpp"
#include "json_core/value.hpp"

namespace json_core {

struct ParseOptions {
  // Arrays and objects nested deeper than this fail with "recursion limit exceeded".
  std::uint32_t max_depth = 128;
};

// Parses one JSON value with optional white space around it. Every error carries its position.
base_core::expected<Value, Error> parse(std::string_view text, ParseOptions options = {});

}  // namespace json_core
