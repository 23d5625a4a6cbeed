/*
 * Copies a text field's label and message into its accessibility node, if it has one; only an
 * error marks the field invalid.
 */
#include "wenlo_kit/components/text_field_node.hpp"

namespace wenlo_kit {

void write_text_field_node(Context& ctx, WidgetId field, std::string_view label, FieldMessageKind kind,
                           std::string_view message) {
  AccessNode* node = ctx.access().node(field);
  if (node == nullptr) return;
  node->label = std::string(label);
  // Cleared first so that no earlier message or error mark stays behind.
  node->description.reset();
  node->invalid = false;
  if (kind == FieldMessageKind::Error) {
    node->invalid = true;
    if (!message.empty()) node->description = std::string(message);
  } else if (kind == FieldMessageKind::Help && !message.empty()) {
    node->description = std::string(message);
  }
}

}  // namespace wenlo_kit
