#pragma once
// The kit's shared size scale of controls.
#include <cstdint>

namespace wenlo_kit {

// Default: Medium on a comfortable theme, else Small. Small 24 px high with 12 px text,
// Medium 28 px with 13 px, Large 34 px with 13.5 px.
enum class ControlSize : std::uint8_t { Default = 0, Small = 1, Medium = 2, Large = 3 };

// Height of a control of this size in points.
constexpr float control_height(ControlSize size, bool comfortable) {
  switch (size) {
    case ControlSize::Small: return 24.0f;
    case ControlSize::Medium: return 28.0f;
    case ControlSize::Large: return 34.0f;
    case ControlSize::Default: break;
  }
  return comfortable ? 28.0f : 24.0f;
}

// Text size of a control of this size in points.
constexpr float control_text_size(ControlSize size, bool comfortable) {
  switch (size) {
    case ControlSize::Small: return 12.0f;
    case ControlSize::Medium: return 13.0f;
    case ControlSize::Large: return 13.5f;
    case ControlSize::Default: break;
  }
  return comfortable ? 13.0f : 12.0f;
}

}  // namespace wenlo_kit
