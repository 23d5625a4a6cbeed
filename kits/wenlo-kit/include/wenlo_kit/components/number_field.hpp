#pragma once
// The number field: a decrease button, the value and an increase button in one rounded frame.
// The value is a drag area (step × 0.2 per point, a tenth with Shift) that becomes a text
// editor when clicked or tabbed to; typing replaces the whole selected value.
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "wenlo_kit/i18n/translation_catalog.hpp"
#include "wenlo_kit/ui/control_size.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

struct NumberField {
  std::optional<unsigned> decimals = std::nullopt;  // shown and rounded to exactly this many
  std::string_view id_source;
  float& value;
  std::string_view suffix = {};
  std::string_view prefix = {};
  double step = 1.0;  // one press of a step button
  // Accessible names of the step buttons; the kit's "Decrease value" / "Increase value" otherwise.
  std::optional<std::pair<std::string_view, std::string_view>> step_labels = std::nullopt;
  std::optional<std::string_view> edit_hint = std::nullopt;  // the kit's "value.edit_hint" otherwise
  float min = 0.0f;
  float max = 1.0f;
  float width = std::numeric_limits<float>::quiet_NaN();  // NaN: the available width
  // Typed text updates the value on every change; otherwise only when editing ends.
  bool update_while_editing = false;
  // Reads typed text as a number; the language's number parser when null.
  std::optional<double> (*parse)(std::string_view text) = nullptr;
  ControlSize size = ControlSize::Default;
  // The value's accessible name (its slider record); none for a field labelled beside it.
  std::string_view label = {};

  bool range_valid() const { return min <= max; }
};

namespace number_field {

// Returns the value editor's response; changed exactly when the stored value changed bits.
Response show(const NumberField& field, Ui& ui);
// The value alone over `rect`, without step buttons or frame (the caller paints its box): dragged
// sideways, or clicked or tabbed to and typed, like the field's middle. The editor's response;
// changed as for show.
Response value_only(const NumberField& field, Ui& ui, const Rect& rect, FontId font);

// A step button that is disabled but keeps its id (field / part), place and record.
Response disabled_step(Ui& ui, const Rect& button, WidgetId field, std::string_view part);

// Attaches the value's hover tooltip: with explanations on, the value's full-precision text
// first; then the field's edit hint or the kit's.
const Response& hint_tooltip(Ui& ui, const Response& editor, bool explanation, CatalogLanguage language,
                             double value, const NumberField& field);

}  // namespace number_field
}  // namespace wenlo_kit
