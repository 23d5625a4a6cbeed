#pragma once
// Small pieces both halves of the transport strip draw with.
#include <string_view>

#include "wenlo_kit/components/icon_button.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace tolvane_views::toolbar {

// One widget drawn disabled unless `enabled`; the ui's own flag is put back afterwards.
template <class F>
wenlo_kit::Response enabled_if(wenlo_kit::Ui& ui, bool enabled, F&& widget) {
  const bool was = ui.is_enabled();
  ui.set_enabled(enabled);
  wenlo_kit::Response r = widget();
  ui.restore_enabled(was);
  return r;
}

// The strip's 34 px secondary icon button; the label is its hover text and accessible name.
inline wenlo_kit::Response strip_icon_button(wenlo_kit::Ui& ui, std::string_view label, wenlo_kit::IconCode icon,
                                             bool selected = false, bool enabled = true) {
  wenlo_kit::IconButton b;
  b.label = label;
  b.icon = icon;
  b.variant = wenlo_kit::ButtonVariant::Secondary;
  b.size = 4;
  b.selected = selected;
  return enabled_if(ui, enabled, [&] { return wenlo_kit::icon_button::show(ui, b); });
}

}  // namespace tolvane_views::toolbar
