#pragma once
// A small tinted frame, exactly one control row high, around a row of action controls the
// caller draws; it paints a hairline outline and a faint shade along its top edge.
#include <cstdint>
#include <functional>

#include "wenlo_kit/ui/control_size.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

struct StripSettings {
  float spacing = 0.0f;  // handed to the content as given
  std::int8_t left_margin = 0;
  std::int8_t right_margin = 0;
  ControlSize size = ControlSize::Default;
};

// Draws into the strip's row; gets the row height and the strip's settings.
using StripContent = std::function<void(Ui& row, float row_height, const StripSettings& settings)>;

namespace action_strip {

Response show(const StripContent& content, const StripSettings& settings, Ui& ui);

}  // namespace action_strip
}  // namespace wenlo_kit
