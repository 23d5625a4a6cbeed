/*
 * Runs one frame of the grid: it applies the zoom, measures the grid, picks a follow offset, shows
 * the lane headers beside the scroll area, then reconciles the scroll position. Inside the scroll
 * area the grid is painted first and its input handled second, and the input's pan distance
 * travels back out as the area's result. The order matters, as later steps read the measurements
 * and ViewsState changes of earlier ones.
 */
#include "tolvane_app_core/project_accessors.hpp"
#include "tolvane_views/workspace/grid.hpp"
#include "tolvane_views/workspace/gridinput.hpp"
#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit/ui/scroll_area.hpp"

namespace tolvane_views::grid {
namespace {

using namespace wenlo_kit;

struct ContentArgs {
  const PaintInput& paint;
  tolvane_app_core::UiState& state;
  tolvane_app_core::ActionList& actions;
};

// The scroll area's body: allocate, paint, then the pointer on what was painted.
float grid_content(Ui& content, const ContentArgs& args) {
  const GridTiming& timing = args.paint.timing;
  const GridMetrics& metrics = args.paint.metrics;
  const Rect scrolled = content.allocate_space({kTimeInset + timing.content_width, metrics.content_height});
  // The axis starts after the inset, so its left edge is 0 ms; the response covers the inset too,
  // and a press there clamps to time zero.
  const Rect axis{{scrolled.left() + kTimeInset, scrolled.top()}, scrolled.max};
  const Response response = content.interact(scrolled, content.make_id("tv-grid-content"), Sense::click_and_drag());
  const Rect visible = content.clip_rect().intersect(scrolled);
  // Input below still runs when nothing is painted, so a drag can end off screen.
  if (visible.is_positive() && content.is_visible()) {
    Painter painter = content.painter().with_clip_rect(visible);
    paint_groove_grid(painter, axis, visible, args.paint);
  }
  return gridinput::groove_grid_input(content, axis, metrics, response, args.paint.score, args.state, args.actions,
                                      timing.total_ms, timing.subdivision_ms, timing.snap_origin_ms);
}

}  // namespace

void groove_grid_view(Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                      tolvane_app_core::ActionList& actions) {
  Context& ctx = ui.ctx();
  ViewsState& views = views_state(state);
  const Theme theme = theme::of_ui(ui);
  const auto& project = *view.project;
  const score_core::DrumScore& score = shown_score(project);
  const Rect region = ui.available_rect_before_wrap();

  // Zooming applies before timing is computed, so the new bar width shows in this frame.
  if (auto pointer = ctx.input().interact_pos(); pointer && region.contains(*pointer)) {
    views.grid_zoom = zoomed(views.grid_zoom, ui_input::zoom_delta(ctx));
  }
  const GridTiming timing =
      grid_timing(score, tolvane_app_core::grid_index(project.analysis_options), region.width(), views.grid_zoom);
  const ScrollStyle& bars = ui.style().spacing.scroll;
  // A bar that does not float takes height from the grid; this needs timing.scrollable, so timing
  // comes before metrics.
  const float allowance =
      timing.scrollable && !bars.floating ? bars.bar_width + bars.bar_inner_margin + bars.bar_outer_margin : 0.0f;
  const GridMetrics metrics = grid_metrics(region.height(), allowance);
  const FollowInput follow{project.playback_position_ms, project.playing, view.auto_scroll, timing.scrollable,
                           timing.content_width, timing.view_width, timing.total_ms};
  const std::optional<float> target = follow_offset(views, follow);
  const bool sideways_wheel = ui_input::scroll_x_active(ctx);

  const PaintInput paint{score, view, state, views, theme, metrics, timing};
  ScrollReport report;
  // Lets after_scroll tell the view's own jump from one made by the user.
  report.followed = target.has_value();
  WidgetId scroll_id;
  ui.horizontal([&](Ui& row) {
    row.style_mut().spacing.item_spacing = {0.0f, 0.0f};
    lane_headers_ui(row, view, state, actions, theme, metrics, region.height());
    ScrollArea area = ScrollArea::horizontal().id_salt("tv-grid-scroll").auto_shrink(false);
    if (target) area.horizontal_offset(*target);
    auto out = area.show(row, [&](Ui& content) { return grid_content(content, {paint, state, actions}); });
    report.pan = out.inner;
    report.offset = out.state.offset.x;
    const auto pointer = ctx.input().interact_pos();
    report.wheel_over_content = sideways_wheel && pointer && out.inner_rect.contains(*pointer);
    scroll_id = out.id;
  });
  if (auto moved = after_scroll(views, report, follow)) {
    // The area has already been shown, so the panned offset is stored in its state for the next
    // time it is shown.
    ctx.memory().update<ScrollState>(scroll_id.child("scroll"), ScrollState{},
                                     [&](ScrollState& s) { s.offset.x = *moved; });
  }
}

}  // namespace tolvane_views::grid
