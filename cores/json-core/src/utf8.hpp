#pragma once
// UTF-8 encoding and decoding shared by the reader and the message texts.
#include <cstdint>
#include <string>
#include <string_view>

namespace json_core {

void append_utf8(std::string& out, std::uint32_t code_point);
// Decodes the code point at bytes[i] (valid UTF-8 assumed) and advances i past it.
std::uint32_t next_code_point(std::string_view bytes, std::size_t& i);

}  // namespace json_core
