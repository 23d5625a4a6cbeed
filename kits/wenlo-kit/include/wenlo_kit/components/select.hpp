#pragma once
// The drop-down select: a closed button showing the chosen option (or a placeholder) with a
// chevron, and a popup list of options under it, optionally topped by a search field.
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "wenlo_kit/icons/icon_code.hpp"
#include "wenlo_kit/theme/theme.hpp"
#include "wenlo_kit/ui/control_size.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

struct SelectOption {
  std::optional<std::string_view> detail = std::nullopt;  // a second line under the label
  std::string_view label = {};
  IconCode icon = kNoIcon;
  bool enabled = true;
};

struct Select {
  std::optional<float> width = std::nullopt;        // 180 when absent
  std::optional<float> popup_width = std::nullopt;  // max(button width, 220) when absent
  std::string_view id_source = {};
  std::optional<std::string_view> placeholder = std::nullopt;  // the kit's "select.prompt" otherwise
  std::string* search = nullptr;                               // the query; turns the search row on
  std::optional<std::string_view> search_placeholder = std::nullopt;
  std::optional<std::string_view> empty_text = std::nullopt;    // the kit's "select.empty" otherwise
  std::optional<std::string_view> clear_label = std::nullopt;   // the kit's "search.clear" otherwise
  ControlSize size = ControlSize::Default;
  IconCode default_icon = kNoIcon;

  // A finite width, at least 72; anything else changes nothing.
  Select& with_width(float w) {
    if (std::isfinite(w)) width = std::fmax(w, 72.0f);
    return *this;
  }
  // The index is clamped into the options and written back; the response is changed only when
  // the user picked another option.
  Response show(Ui& ui, std::size_t& index, std::span<const SelectOption> options) const;
};

namespace select {
// The query arrives trimmed and lower-cased; an empty one matches everything.
bool option_matches(std::string_view query, const SelectOption& option);
}  // namespace select

// The closed select field.
struct SelectField {
  Rect rect;
  WidgetId id;
  std::uint8_t radius = 5;
  float text_size = 12.0f;
  bool open = false;
  bool hovered = false;
  bool focused = false;
  bool has_value = false;
  IconCode icon = kNoIcon;
  std::string_view text = {};
};
void paint_select_field(Ui& ui, const Theme& theme, const SelectField& field);

}  // namespace wenlo_kit
