#pragma once
// The removable chip: a pill with an optional icon or dot, a label and a remove button.
#include <optional>
#include <string_view>

#include "wenlo_kit/core/color.hpp"
#include "wenlo_kit/icons/icon_code.hpp"
#include "wenlo_kit/ui/control_size.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

struct Chip {
  std::optional<Color32> dot = std::nullopt;
  std::string_view label = {};
  std::string_view remove_tooltip = {};  // shown while the pointer rests on the remove button
  bool selected = false;
  bool removable = false;
  bool disabled = false;  // senses hovering only
  ControlSize size = ControlSize::Default;
  IconCode icon = kNoIcon;
};

struct ChipResult {
  Response response;  // its click is cleared in the frame the chip was removed
  bool removed = false;
};

ChipResult remove_chip_ui(Ui& ui, const Chip& chip);

}  // namespace wenlo_kit
