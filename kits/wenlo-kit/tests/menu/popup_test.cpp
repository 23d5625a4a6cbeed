// Kit popups under their widget, kept inside the window.
#include <gtest/gtest.h>

#include "wenlo_kit/components/button.hpp"
#include "wenlo_kit/menu/popup.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;

// Content wider than the width asked for widens the popup; at the window's right edge it opens
// leftwards by the width it really takes, not the one asked for.
TEST(Popup, ContentWiderThanAskedStaysInsideTheWindowAtTheRightEdge) {
  Harness h;
  const WidgetId id = WidgetId::from_string("wide");
  const auto ui = [&](Ui& root) {
    root.with_layout(Layout::right_to_left(Align::Min), [&](Ui& row) {
      const Response anchor = Button::secondary("Options").show(row);
      popup::below_widget(row, id, anchor, row.style_ref(), 120.0f,
                          [](Ui& inner) { inner.allocate_exact_size({300.0f, 40.0f}, Sense::hover()); });
    });
  };
  h.frame(ui);
  popup::open(h.ctx(), id);
  h.frames(3, ui);
  const auto area = popup::last_rect(h.ctx(), id);
  ASSERT_TRUE(area.has_value());
  EXPECT_GT(area->width(), 300.0f);
  EXPECT_LE(area->right(), h.ctx().screen_rect().right() + 0.5f);
}
