#pragma once
// A headless frame around the score view, with the page's origin and layout at hand.
#include <cmath>

#include "tolvane_views/score/score_metrics.hpp"
#include "tolvane_views/score/score_view.hpp"
#include "tolvane_views/views_state.hpp"
#include "views_fixture.hpp"

namespace views_test {

struct ScoreRig : Rig {
  explicit ScoreRig(wenlo_kit::Vec2 size = {1000.0f, 420.0f}, bool dark = true)
      : Rig(tolvane_views::score::score_view_ui, size, dark) {
    project.score_revision = 1;
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  const tolvane_engine::ScoreLayout& layout() const { return *state.layout_cache.layout; }
  tolvane_views::ViewsState& views() { return tolvane_views::views_state(state); }
  // The page's top-left corner on screen: the paper fill.
  wenlo_kit::Vec2 origin() const {
    for (const auto* r : harness.last().shapes<wenlo_kit::RectShape>()) {
      if (std::abs(r->rect.width() - layout().page_width) < 0.01f) return r->rect.min;
    }
    ADD_FAILURE() << "no page painted";
    return {};
  }
  const tolvane_engine::MeasureLayout& measure(std::size_t i) const { return layout().measures.at(i); }
  // A note's screen point.
  wenlo_kit::Vec2 at_note(const std::string& id) const {
    for (const auto& m : layout().measures) {
      for (const auto& n : m.notes) {
        if (n.id == id) return origin() + wenlo_kit::Vec2{n.x, n.y};
      }
    }
    ADD_FAILURE() << "no note " << id;
    return {};
  }
  // A screen point at time t (ms) of its measure and at staff position p.
  wenlo_kit::Vec2 at_time(double t, float p) const {
    const auto pos = *layout().x_at_time(t);
    const auto& m = measure(pos.measure);
    return origin() + wenlo_kit::Vec2{pos.x, m.staff_bottom - p * layout().metrics.staff_space / 2.0f};
  }
};

}  // namespace views_test
