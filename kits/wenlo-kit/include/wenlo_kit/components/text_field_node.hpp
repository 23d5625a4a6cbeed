#pragma once
// The accessibility node the kit's text field writes itself, in every frame in which the
// recorder listens: its label, and its error (invalid, with the message as description) or its
// help message (a description only). A message that disappears leaves the node in that frame.
#include <cstdint>
#include <string_view>

#include "wenlo_kit/ui/context.hpp"

namespace wenlo_kit {

enum class FieldMessageKind : std::uint8_t { None, Error, Help };

void write_text_field_node(Context& ctx, WidgetId field, std::string_view label, FieldMessageKind kind,
                           std::string_view message);

}  // namespace wenlo_kit
