#pragma once
// Accessibility records of widgets. A widget hands over a function that builds its record; the
// recorder calls it only while it listens, so an unobserved frame builds nothing. There is no
// bridge to a desktop accessibility service here: the records reach this recorder only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wenlo_kit/core/geometry.hpp"
#include "wenlo_kit/core/widget_id.hpp"

namespace wenlo_kit {

enum class WidgetRole : std::uint8_t {
  Label, Link, TextEdit, Button, Checkbox, RadioButton, SelectableLabel, ComboBox, Slider, ProgressIndicator, Other
};
std::string_view role_name(WidgetRole role);

struct WidgetInfo {
  WidgetRole role = WidgetRole::Other;
  bool enabled = true;
  std::optional<bool> selected;
  std::optional<std::string> label;
  std::optional<double> value;
  // Text edits: the text before this frame's edit, the current text and the hint.
  std::optional<std::string> prev_text;
  std::optional<std::string> current_text;
  std::optional<std::string> hint_text;

  static WidgetInfo labeled(WidgetRole role, bool enabled, std::string_view label);
  static WidgetInfo selected_labeled(WidgetRole role, bool enabled, bool selected, std::string_view label);
  static WidgetInfo slider(bool enabled, double value, std::string_view label);
  static WidgetInfo text_edit(bool enabled, std::string_view prev, std::string_view now, std::string_view hint);
};

struct AccessRecord {
  WidgetId id;
  Rect rect;
  WidgetInfo info;
};

// A node written directly (the text field's label, description and invalid state).
struct AccessNode {
  WidgetId id;
  std::optional<std::string> label;
  std::optional<std::string> description;
  bool invalid = false;
};

class AccessRecorder {
public:
  void listen(bool on) { listening_ = on; }
  bool is_listening() const { return listening_; }

  template <class Build>
  void widget_info(WidgetId id, const Rect& rect, Build&& build) {
    if (!listening_) return;
    records_.push_back(AccessRecord{id, rect, build()});
  }
  // The node of id, made on first use; nothing while not listening.
  AccessNode* node(WidgetId id);

  const std::vector<AccessRecord>& records() const { return records_; }
  const std::vector<AccessNode>& nodes() const { return nodes_; }
  const AccessRecord* find(WidgetId id) const;
  const AccessNode* find_node(WidgetId id) const;
  // A pass starts empty: the last pass of a frame leaves the frame's records.
  void begin_pass();

private:
  bool listening_ = false;
  std::vector<AccessRecord> records_;
  std::vector<AccessNode> nodes_;
};

}  // namespace wenlo_kit
