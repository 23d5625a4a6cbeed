#pragma once
// The slider's picture: label and value text, track with ticks, default mark, fill and knob.
#include <optional>
#include <string_view>

#include "wenlo_kit/components/slider.hpp"
#include "wenlo_kit/theme/theme.hpp"

namespace wenlo_kit::toolbar {

struct PopoverSlider {
  Rect rect;  // 38 px high
  float width = 0.0f;
  float track_x = 0.0f;
  float track_len = 0.0f;
  std::optional<Range> range;
  std::string_view label;
  double value = 0.0;  // as shown
  float stored = 0.0f;
  unsigned decimals = 2;
  std::optional<std::string_view> suffix;
  bool bipolar = false;
  const SliderFormatter* formatter = nullptr;
  std::optional<float> default_value;
};

void paint_popover_slider(Ui& ui, const Theme& theme, const PopoverSlider& slider, const Response& response);

}  // namespace wenlo_kit::toolbar
