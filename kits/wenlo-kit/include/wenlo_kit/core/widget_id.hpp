#pragma once
// Widget ids: 64-bit hashes of strings, derived from a parent id. Every derived id is non-zero;
// the zero value only stands for "no id" in records that need one.
#include <cstdint>
#include <functional>
#include <string_view>

namespace wenlo_kit {

class WidgetId {
public:
  constexpr WidgetId() = default;
  // The id of a string alone ("wenlo-theme"): the same in every frame and window.
  static WidgetId from_string(std::string_view source);
  // A stored raw value (0 reads as none).
  static constexpr WidgetId from_raw(std::uint64_t raw) { return WidgetId(raw); }
  static constexpr WidgetId none() { return WidgetId(); }

  // This id / "source".
  WidgetId child(std::string_view source) const;
  // This id / ("source", index).
  WidgetId child(std::string_view source, std::uint64_t index) const;
  // This id combined with a number (list rows and the like).
  WidgetId with(std::uint64_t salt) const;

  constexpr std::uint64_t value() const { return value_; }
  constexpr bool is_none() const { return value_ == 0; }
  constexpr explicit operator bool() const { return value_ != 0; }
  constexpr bool operator==(const WidgetId&) const = default;
  // A non-zero 32-bit form for Dear ImGui's window and popup ids.
  std::uint32_t imgui_id() const;

private:
  constexpr explicit WidgetId(std::uint64_t v) : value_(v) {}
  std::uint64_t value_ = 0;
};

}  // namespace wenlo_kit

template <>
struct std::hash<wenlo_kit::WidgetId> {
  std::size_t operator()(const wenlo_kit::WidgetId& id) const noexcept { return id.value(); }
};
