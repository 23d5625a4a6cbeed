#include <gtest/gtest.h>

#include "wenlo_kit/components/tooltip.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;
using wenlo_kit_testing::HarnessOptions;

namespace {

constexpr ThemeKey kDark = make_theme_key(KitAccent::Blue, ThemePreference::Dark, false, false);
constexpr const char* kHint = "AI Sensitivity & Quantize Strength";

// Where the hint's text is drawn after resting on a 30 × 20 widget at `at`.
std::optional<Rect> hint_over(Vec2 at) {
  Harness h(HarnessOptions{{400.0f, 300.0f}});
  theme::apply_key(kDark, h.ctx());
  const Rect widget = Rect::from_min_size(at, {30, 20});
  auto ui = [&](Ui& root) {
    const Response r = root.interact(widget, root.make_id("w"), Sense::hover());
    show_hover_tooltip(root, r, kHint);
  };
  h.frame(ui);
  h.move_to(widget.center()).frame(ui);
  h.advance(0.5);
  h.frame(ui);  // the tooltip's area measures itself first
  for (const TextShape* t : h.frame(ui).shapes<TextShape>()) {
    if (t->layout->text == kHint) return Rect::from_min_size(t->pos, t->layout->size);
  }
  return std::nullopt;
}

}  // namespace

TEST(Tooltip, StaysOnTheScreenBesideAControlAtItsEdge) {
  // Away from the edges the hint sits right of and below the pointer.
  const auto free = hint_over({20, 20});
  ASSERT_TRUE(free.has_value());
  EXPECT_GT(free->left(), 35.0f);
  EXPECT_GT(free->top(), 30.0f);
  for (const Vec2 at : {Vec2{366, 10}, Vec2{366, 276}, Vec2{20, 276}}) {
    const auto hint = hint_over(at);
    ASSERT_TRUE(hint.has_value()) << at.x << "," << at.y;
    EXPECT_GE(hint->left(), 0.0f) << at.x << "," << at.y;
    EXPECT_LE(hint->right(), 400.0f) << at.x << "," << at.y;
    EXPECT_LE(hint->bottom(), 300.0f) << at.x << "," << at.y;
  }
}
