#include <gtest/gtest.h>

#include "tolvane_views/workspace/page.hpp"
#include "views_fixture.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace {

using namespace views_test;
using namespace tolvane_views::workspace;
using wenlo_kit::Rect;
using wenlo_kit::RectShape;
using wenlo_kit::Vec2;

struct PageRig : Rig {
  template <class V>
  PageRig(V view, Vec2 size, bool dark = true)
      : Rig(
            [this, view](wenlo_kit::Ui& ui, const auto& model, auto& state, auto& actions) {
              theme = wenlo_kit::theme::of_ui(ui);
              view(ui, model, state, actions);
            },
            size, dark) {}
  wenlo_kit::Theme theme;

  bool shows_text(std::string_view text) const {
    for (auto* t : harness.last().shapes<wenlo_kit::TextShape>()) {
      if (t->layout->text == text) return true;
    }
    return false;
  }
  // The widest rectangle painted in `fill`.
  std::optional<Rect> widest_fill(wenlo_kit::Color32 fill) const {
    std::optional<Rect> best;
    for (auto* s : harness.last().shapes<RectShape>()) {
      if (s->fill == fill && (!best || s->rect.width() > best->width())) best = s->rect;
    }
    return best;
  }
};

TEST(InspectorStrip, TintedWhileSelectedHitsExist) {
  for (bool dark : {true, false}) {
    PageRig rig(inspector_strip, {900.0f, 120.0f}, dark);
    rig.frame();
    EXPECT_TRUE(rig.shows_text("120 BPM · 4/4 · 2 Bars · 16 Hits · 1/16"));
    const auto plain = rig.widest_fill(rig.theme.bg);
    ASSERT_TRUE(plain.has_value());
    EXPECT_FLOAT_EQ(plain->width(), 900.0f);
    EXPECT_GE(plain->height(), 36.0f);  // 26 + 2 × 5

    rig.state.selection = {"k1"};
    rig.frame();
    EXPECT_TRUE(rig.shows_text("B1·3.0"));
    const auto tint = wenlo_kit::color::mix(rig.theme.bg, rig.theme.accent, dark ? 0.12f : 0.08f);
    const auto tinted = rig.widest_fill(tint);
    ASSERT_TRUE(tinted.has_value()) << dark;
    EXPECT_FLOAT_EQ(tinted->width(), 900.0f);

    // A selection whose hits are gone shows the overview again.
    rig.state.selection = {"gone"};
    rig.frame();
    EXPECT_FALSE(rig.widest_fill(tint).has_value());
    EXPECT_TRUE(rig.shows_text("120 BPM · 4/4 · 2 Bars · 16 Hits · 1/16"));
  }
}

TEST(DockColumn, MixerInsideTenPointMarginsAtLeast240By180) {
  for (auto [size, inner] : {std::pair{Vec2{356.0f, 300.0f}, Vec2{336.0f, 280.0f}},
                             std::pair{Vec2{200.0f, 100.0f}, Vec2{220.0f, 160.0f}}}) {
    PageRig rig([](auto& ui, const auto& view, auto& state, auto& actions) {
      dock_column(ui, view, state, actions, wenlo_kit::theme::of_ui(ui));
    }, size);
    rig.frame();
    const auto* master = rig.harness.last().access_labelled("Master");
    ASSERT_NE(master, nullptr);
    Rect used = Rect::nothing();
    for (const auto& r : rig.harness.last().access) used = used.union_with(r.rect);
    EXPECT_GE(used.left(), rig.region.left() + 10.0f - 0.5f);
    EXPECT_GE(used.top(), rig.region.top() + 10.0f - 0.5f);
    // The strips fill the inner width (the mixer's own floor is 240).
    EXPECT_LE(used.right(), rig.region.left() + 10.0f + std::max(inner.x, 240.0f) + 0.5f) << size.x;
    EXPECT_GT(used.right(), rig.region.left() + inner.x - 40.0f) << size.x;
  }
}

}  // namespace
