#pragma once
// The middle of the number field: the value as a drag area, and its text editor while focused.
#include <optional>

#include "wenlo_kit/components/number_field.hpp"

namespace wenlo_kit::number_field {

struct ValueBoxResult {
  Response editor;
  float proposed = 0.0f;
};

ValueBoxResult value_box(const NumberField& field, Ui& controls, const Rect& value_rect, FontId font, bool range_valid,
                         double min, double max, float value0, std::optional<WidgetId> editor_prev);

}  // namespace wenlo_kit::number_field
