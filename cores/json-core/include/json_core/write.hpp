#pragma once
// Writing a value tree as JSON text.
#include <string>

#include "json_core/value.hpp"

namespace json_core {

// Two-space indented form, "key": value, no final newline.
std::string write_pretty(const Value& value);
// No white space at all.
std::string write_compact(const Value& value);
// Appends the JSON string literal of text (quotes and escapes) to out.
void append_quoted(std::string& out, std::string_view text);

}  // namespace json_core
