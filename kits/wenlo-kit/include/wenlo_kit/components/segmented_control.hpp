#pragma once
// A strip of side-by-side segments of which one is selected, shown by a raised pill that
// cross-fades; the focused segment moves and selects with the arrows, Home and End.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "wenlo_kit/icons/icon_code.hpp"
#include "wenlo_kit/theme/theme.hpp"
#include "wenlo_kit/ui/control_size.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

struct SegmentOption {
  std::string_view label;
  IconCode icon = kNoIcon;
  bool enabled = true;
};

struct SegmentedControl {
  std::optional<float> fixed_width = std::nullopt;
  std::string_view id_source;
  bool focus_on_click = true;  // false: a pointer click selects without taking focus
  ControlSize size = ControlSize::Default;

  // A finite w sets the width, at least 0.
  SegmentedControl& width(float w) {
    if (std::isfinite(w)) fixed_width = w < 0.0f ? 0.0f : w;
    return *this;
  }
};

namespace segmented_control {

// Changed when a click or a key picked another segment this frame.
Response show(const SegmentedControl& control, Ui& ui, std::size_t& selected, std::span<const SegmentOption> segments);

// The segments' widths within a control of this width: the 2 px inset shared out in proportion
// to the natural widths (all 0 when they sum to 0).
std::vector<float> share_widths(std::span<const float> natural, float control_width);

// A disabled segment that keeps its id (segments / ("seg", index)) and place.
Response disabled_segment(Ui& ui, const Rect& rect, WidgetId segments, std::size_t index);

// Paints one segment (pill, icon and label, focus ring) and returns its response.
const Response& paint_selection(Ui& ui, const Rect& control, const Rect& segment, const Theme& theme, float text_size,
                                std::uint8_t radius, std::string_view label, IconCode icon, bool is_selected,
                                bool enabled, bool show_focus, const Response& response);

}  // namespace segmented_control
}  // namespace wenlo_kit
