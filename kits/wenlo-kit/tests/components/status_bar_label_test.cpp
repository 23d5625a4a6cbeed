/*
 * Runs the closure made by status_bar_label_closure inside a narrow child ui and checks what it
 * paints. The closure carries its font, text, rect and colour, while the width and the clip come
 * from the ui it is run in, so run() controls those two. One test covers clipping and cutting, the
 * other hovers a cut label until its tooltip appears.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "wenlo_kit/components/status_bar_label.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;

namespace {

const Color32 kColor = Color32::from_rgb(200, 100, 50);

// Runs the closure once in a child ui of the given width (its clip all NaN when asked).
void run(Ui& root, float width, const std::function<void(Ui&)>& label, bool nan_clip = false) {
  // The child starts at the root's corner and is 20 high, so the width is what decides whether the
  // text fits.
  UiBuilder b;
  b.max_rect = Rect::from_min_size(root.max_rect().min, {width, 20.0f});
  Ui child(root, b);
  const float nan = std::nanf("");
  if (nan_clip) child.set_clip_rect(Rect{{nan, nan}, {nan, nan}});
  label(child);
}

}  // namespace

TEST(StatusBarLabel, ClipsToItsRectAndCutsWithAnEllipsis) {
  struct Case {
    Rect rect;
    float width;
    bool visible;
    bool cut;
    bool nan_clip = false;
  } cases[] = {
      {Rect{{0, 0}, {1280, 20}}, 1280, true, false},
      {Rect{{0, 0}, {1280, 20}}, 60, true, true},
      {Rect{{2000, 0}, {2100, 20}}, 1280, false, false},  // outside the clip: nothing shows
      {Rect{{0, 0}, {1280, 20}}, 1280, true, false, true},    // NaN clip sides take the rect's
      {Rect{{2000, 0}, {2100, 20}}, 1280, false, false, true},
  };
  for (const auto& c : cases) {
    Harness h;
    const auto label = status_bar_label_closure(FontId::proportional(12), "Separating drums from the song", c.rect,
                                                kColor);
    const auto& f = h.frame([&](Ui& root) { run(root, c.width, label, c.nan_clip); });
    const auto texts = f.shapes<TextShape>();
    // A label outside the clip adds no text shape at all, so there is nothing at index 0 to
    // inspect and the loop moves on.
    ASSERT_EQ(texts.size(), c.visible ? 1u : 0u);
    if (!c.visible) continue;
    EXPECT_EQ(texts[0]->layout->text.ends_with("\u2026"), c.cut);
    // The layout may be up to half a pixel wider than the space.
    EXPECT_LE(texts[0]->layout->width(), c.width + 0.5f);
    EXPECT_EQ(texts[0]->color, kColor);
  }
}

TEST(StatusBarLabel, ACutTextShowsWholeInItsTooltip) {
  Harness h;
  const Rect rect{{0, 0}, {1280, 20}};
  const std::string text = "Separating drums from the song";
  const auto label = status_bar_label_closure(FontId::proportional(12), text, rect, kColor);
  auto ui = [&](Ui& root) { run(root, 60, label); };
  // The label is laid out once before the pointer moves onto it. The 2 seconds then let the hover
  // delay pass, and the extra frames give the tooltip time to be placed and painted.
  h.frame(ui);
  h.move_to({10, 8}).frame(ui);
  h.advance(2.0).frames(3, ui);
  bool whole = false;
  // At 60 px the label itself is cut, so a shape holding the full text can come from the tooltip
  // alone.
  for (const auto* t : h.last().shapes<TextShape>()) whole |= t->layout->text == text;
  EXPECT_TRUE(whole);
}
