/*
 * Builds the button rows at the foot of two dialogs and reports the pressed button as a small
 * number, with 0 for a frame without a click. Both public functions describe their buttons with
 * button(), place them through trailing_row and set the result by reference from inside the nested
 * lambdas. Callers depend on the numbers: startup gives 4 or 5, decision gives 1, 2 or 3.
 */
#include "wenlo_kit/dialogs/surface/footer_rows.hpp"

#include "wenlo_kit/components/button.hpp"
#include "wenlo_kit/dialogs/parts/row_end.hpp"

namespace wenlo_kit::dialogs::footer_rows {

namespace {

constexpr IconCode kPlayIcon = 104;
constexpr IconCode kSaveIcon = 65;

Button button(std::string_view label, ButtonVariant variant, IconCode leading = kNoIcon) {
  Button b;
  b.label = label;
  b.variant = variant;
  b.size = ControlSize::Medium;
  b.leading_icon = leading;
  return b;
}

template <class F>
void trailing_row(Ui& ui, F&& f) {
  dialogs::row_end(ui, [&](Ui& row) {
    row.style_mut().spacing.item_spacing.x = 8.0f;
    f(row);
  });
}

}  // namespace

// A missing explore_label drops the second button, while a present but empty one keeps it under
// texts.try_demo. For close_label only a missing value falls back, to texts.start_blank.
std::uint8_t startup(Ui& ui, const DialogTexts& texts, std::optional<std::string_view> close_label,
                     std::optional<std::string_view> explore_label) {
  std::uint8_t choice = 0;
  ui.horizontal([&](Ui& row) {
    trailing_row(row, [&](Ui& end) {
      if (dialog_button(end, button(close_label.value_or(texts.start_blank), ButtonVariant::Ghost)).clicked()) choice = 5;
      if (explore_label) {
        const std::string_view label = explore_label->empty() ? texts.try_demo : *explore_label;
        if (dialog_button(end, button(label, ButtonVariant::Secondary, kPlayIcon)).clicked()) choice = 4;
      }
    });
  });
  return choice;
}

std::uint8_t decision(Ui& ui, const DecisionButtons& b) {
  std::uint8_t outcome = 0;
  ui.scope([&](Ui& area) {
    area.set_width(area.available_width());
    // Must come before the row is built, so that it covers all the buttons while b.busy is set.
    if (b.busy) area.disable();
    area.horizontal([&](Ui& row) {
      if (!b.three) {
        trailing_row(row, [&](Ui& end) {
          if (dialog_button(end, button(b.destructive, ButtonVariant::Destructive)).clicked()) outcome = 2;
          if (dialog_button(end, button(b.cancel, ButtonVariant::Secondary)).clicked()) outcome = 3;
        });
        return;
      }
      // With three choices the destructive button stands at the start of the row, apart from the
      // trailing group.
      if (dialog_button(row, button(b.destructive, ButtonVariant::Danger)).clicked()) outcome = 2;
      trailing_row(row, [&](Ui& end) {
        if (dialog_button(end, button(b.primary, ButtonVariant::Primary, kSaveIcon)).clicked()) outcome = 1;
        if (dialog_button(end, button(b.cancel, ButtonVariant::Secondary)).clicked()) outcome = 3;
      });
    });
  });
  return outcome;
}

}  // namespace wenlo_kit::dialogs::footer_rows
