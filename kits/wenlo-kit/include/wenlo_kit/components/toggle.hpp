#pragma once
// The on/off switch: a pill track with a white knob, and an optional label to its right.
#include <string_view>

#include "wenlo_kit/ui/control_size.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

struct Toggle {
  std::string_view label;
  bool& value;
  ControlSize size = ControlSize::Default;
  bool show_label = true;  // false: the label is the switch's hover text
};

namespace toggle {

// A click or a keyboard activation flips the value; changed in that frame only.
Response show(const Toggle& toggle, Ui& ui);

}  // namespace toggle
}  // namespace wenlo_kit
