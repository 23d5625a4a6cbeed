#pragma once
// A labelled horizontal slider 38 px high over one bounded f32: click or drag to set it (Shift
// drags finely), double-click for its default, arrows, pages, Home and End with focus.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "wenlo_kit/components/numeric_range.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

// Replaces the plain value text: (value, decimals) → text.
using SliderFormatter = std::function<std::string(double value, unsigned decimals)>;

struct Slider {
  std::optional<float> default_value = std::nullopt;  // a double-click restores it; marked on the track
  std::optional<float> width = std::nullopt;          // the available width when absent
  std::string_view id_source;
  float& value;
  std::string_view label;
  std::optional<std::string_view> suffix = std::nullopt;
  unsigned decimals = 2;
  std::optional<SliderFormatter> formatter = std::nullopt;
  float min = 0.0f;
  float max = 1.0f;
  bool bipolar = false;  // "+" above zero, and the fill runs from zero
};

namespace slider {

inline constexpr float kHeight = 38.0f;
inline constexpr float kMinWidth = 96.0f;

// Changed when the value changed this frame.
Response show(const Slider& slider, Ui& ui);

// The value the pointer asks for this frame, if any.
std::optional<float> value_from_pointer(const Slider& slider, Ui& ui, const Response& response, const Range& range,
                                        float track_x0, float track_len, std::optional<float> previous);
// The value the keys ask for while focused, starting from previous (else the stored value).
std::optional<float> keyboard_step(const Slider& slider, Ui& ui, const Response& response, const Range& range,
                                   std::optional<float> previous);

}  // namespace slider
}  // namespace wenlo_kit
