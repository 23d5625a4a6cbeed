/*
 * Turns widget state into plain accessibility data and keeps what one pass has gathered. The
 * factory functions fill a WidgetInfo by value and touch no recorder, while the recorder looks its
 * entries up by widget id with a linear search. begin_pass() empties both lists, so a pass has to
 * begin with it or lookups still find entries of the pass before.
 */
#include "wenlo_kit/access/access_recorder.hpp"

#include <array>

namespace wenlo_kit {

std::string_view role_name(WidgetRole role) {
  // Indexed by the role's numeric value, so the order has to follow the enumerators; a value past
  // the end reads as "other".
  static constexpr std::array<std::string_view, 11> kNames = {
      "label", "link", "text_edit", "button", "checkbox", "radio_button", "selectable_label",
      "combo_box", "slider", "progress_indicator", "other"};
  const auto i = static_cast<std::size_t>(role);
  return i < kNames.size() ? kNames[i] : "other";
}

WidgetInfo WidgetInfo::labeled(WidgetRole role, bool enabled, std::string_view label) {
  WidgetInfo w;
  w.role = role;
  w.enabled = enabled;
  w.label = std::string(label);
  return w;
}

WidgetInfo WidgetInfo::selected_labeled(WidgetRole role, bool enabled, bool selected, std::string_view label) {
  WidgetInfo w = labeled(role, enabled, label);
  w.selected = selected;
  return w;
}

WidgetInfo WidgetInfo::slider(bool enabled, double value, std::string_view label) {
  WidgetInfo w = labeled(WidgetRole::Slider, enabled, label);
  w.value = value;
  return w;
}

WidgetInfo WidgetInfo::text_edit(bool enabled, std::string_view prev, std::string_view now, std::string_view hint) {
  WidgetInfo w;
  w.role = WidgetRole::TextEdit;
  w.enabled = enabled;
  w.prev_text = std::string(prev);
  w.current_text = std::string(now);
  w.hint_text = std::string(hint);
  return w;
}

// Finds or creates, so repeated calls for one id in a pass share a node. The result is null while
// nobody listens, and it points into nodes_, so it must not outlive begin_pass().
AccessNode* AccessRecorder::node(WidgetId id) {
  if (!listening_) return nullptr;
  for (auto& n : nodes_) {
    if (n.id == id) return &n;
  }
  nodes_.push_back(AccessNode{id, {}, {}, false});
  return &nodes_.back();
}

const AccessRecord* AccessRecorder::find(WidgetId id) const {
  for (const auto& r : records_) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

const AccessNode* AccessRecorder::find_node(WidgetId id) const {
  for (const auto& n : nodes_) {
    if (n.id == id) return &n;
  }
  return nullptr;
}

void AccessRecorder::begin_pass() {
  records_.clear();
  nodes_.clear();
}

}  // namespace wenlo_kit
