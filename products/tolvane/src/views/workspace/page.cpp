/*
 * Builds the workspace page from the transport strip, callouts and three nested split panes:
 * waveform above the editor, score above the grid, and grid beside the dock. Widgets read the view
 * and append to a shared action list, whose order the code keeps. Divider positions live in the UI
 * state between frames, the score's as a fraction and the others in pixels, so each split writes
 * its result back there.
 */
#include "tolvane_views/workspace/page.hpp"

#include <algorithm>

#include "tolvane_views/score/score_view.hpp"
#include "tolvane_views/texts.hpp"
#include "tolvane_views/workspace/grid.hpp"
#include "tolvane_views/workspace/toolbar.hpp"
#include "tolvane_views/workspace/waveform.hpp"
#include "wenlo_kit/components/split_pane.hpp"
#include "wenlo_kit/dialogs/callout/callout.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit/ui/frame.hpp"

namespace tolvane_views::page {
namespace {

using namespace wenlo_kit;
namespace a = tolvane_app_core::ui_action;
using tolvane_app_core::push_ui_action;

// Shared by grid_panel, which will not lay the grid out smaller, and score_split, which reserves
// the height for it; the two must agree.
constexpr Vec2 kGridPanelMin{320.0f, 180.0f};

// A pane's content gets the whole pane rectangle.
template <class F>
void fill_pane(Ui& pane, F&& content) {
  pane.set_min_size(pane.available_size());
  content(pane);
}

}  // namespace

void paint_rule(Ui& ui, const Theme& theme) {
  auto [rect, response] = ui.allocate_exact_size({ui.available_width(), 1.0f}, Sense::hover());
  if (ui.is_rect_visible(rect)) ui.painter().rect_filled(rect, CornerRadius{}, theme.border);
}

// Stacks the inspector strip, a rule and the score view on one background, at least 380 by 150
// even when the pane is smaller.
void score_panel(Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                 tolvane_app_core::ActionList& actions, const Theme& theme) {
  const Vec2 size = ui.available_size().max(Vec2{380.0f, 150.0f});
  Frame::none().with_fill(theme.bg_raised).show(ui, [&](Ui& inner) {
    inner.set_min_size(size);
    inner.set_max_width(size.x);
    // Without this the inherited 8 px item spacing from page_content would open gaps around the
    // rule.
    inner.style_mut().spacing.item_spacing.y = 0.0f;
    workspace::inspector_strip(inner, view, state, actions);
    paint_rule(inner, theme);
    // The score's rectangle starts where the strip and rule ended, so it has to be built after
    // them. It takes the height they left, but at least 108.
    UiBuilder b;
    b.max_rect = Rect::from_min_size(inner.available_rect_before_wrap().min,
                                     {size.x, std::max(inner.available_height(), 108.0f)});
    b.id_salt = "tv-score";
    Ui score(inner, b);
    score::score_view_ui(score, view, state, actions);
  });
}

void grid_panel(Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                tolvane_app_core::ActionList& actions, const Theme& theme) {
  const Vec2 size = ui.available_size().max(kGridPanelMin);
  Frame::none().with_fill(theme.bg_raised).show(ui, [&](Ui& inner) {
    UiBuilder b;
    b.max_rect = Rect::from_min_size(inner.available_rect_before_wrap().min, size);
    b.layout = Layout::top_down(Align::Min);
    Ui grid(inner, b);
    grid.set_min_size(size);
    grid.style_mut().spacing.item_spacing.y = 0.0f;
    grid::groove_grid_view(grid, view, state, actions);
    // The grid is drawn in a child Ui with its own rectangle; the frame's Ui is given the same
    // size outright so that the background covers it.
    inner.set_min_size(size);
  });
}

void grid_mixer_split(Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                      tolvane_app_core::ActionList& actions, const Theme& theme) {
  const float width = ui.available_width();
  // On a narrow page the grid takes the full width and the dock is not drawn; state.dock_width
  // stays as it was for when the page widens.
  if (width < kDockFrom) {
    grid_panel(ui, view, state, actions, theme);
    return;
  }
  SplitPane split;
  split.id_source = "tv-grid-mixer-split";
  split.side = SplitSide::Right;
  split.default_primary(dock_reset_width(width)).min_panes(296.0f, 380.0f);
  // The dock's actions follow the grid's.
  tolvane_app_core::ActionList dock;
  split_pane::show(
      split, ui, state.dock_width,
      [&](Ui& right) { fill_pane(right, [&](Ui& u) { workspace::dock_column(u, view, state, dock, theme); }); },
      [&](Ui& left) { fill_pane(left, [&](Ui& u) { grid_panel(u, view, state, actions, theme); }); });
  // Appending once both panes have run keeps this order whichever pane the split draws first.
  for (auto& action : dock) actions.push_back(std::move(action));
}

// Works out the pixel limits of the score and grid panes. For a height of 600 the total is 592,
// top_min 150, bottom_min 196 and top_max 396, so a fraction of 0.56 gives about 331.5 and 0.74 is
// held at 396. At 320 or less the total is 312 and the two minimums, 140.4 and 171.6, use it up,
// which leaves one position.
ScoreSplit score_split(float available_height, float fraction) {
  ScoreSplit s;
  s.total = std::max(available_height, 320.0f) - 8.0f;
  s.top_min = std::min(0.45f * s.total, 150.0f);
  // The grid pane keeps the grid panel's least height while the score's least height leaves it
  // room; a shorter pane would cut off the velocity strip at the grid's foot.
  s.bottom_min = std::min(std::max(0.48f * s.total, std::min(kGridPanelMin.y, s.total - s.top_min)), 196.0f);
  // std::clamp below needs its lower bound not to exceed the upper one, hence the max with
  // top_min.
  s.top_max = std::max(s.total - s.bottom_min, s.top_min);
  s.primary = std::clamp(std::clamp(fraction, 0.28f, 0.74f) * s.total, s.top_min, s.top_max);
  return s;
}

void score_bottom_split(Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                        tolvane_app_core::ActionList& actions, const Theme& theme) {
  ScoreSplit s = score_split(ui.available_height(), state.score_split);
  SplitPane split;
  split.id_source = "tv-score-bottom-split";
  split.side = SplitSide::Top;
  split.default_primary(0.56f * s.total).min_panes(s.top_min, s.bottom_min);
  split_pane::show(
      split, ui, s.primary,
      [&](Ui& top) { fill_pane(top, [&](Ui& u) { score_panel(u, view, state, actions, theme); }); },
      [&](Ui& bottom) { fill_pane(bottom, [&](Ui& u) { grid_mixer_split(u, view, state, actions, theme); }); });
  // The split works in pixels, but the state keeps a fraction so that the divider scales with the
  // page. The total is at least 312, so the division is sound. Pane limits reach the stored value
  // too: 0.74 held at 396 of 592 comes back as about 0.67.
  state.score_split = std::clamp(s.primary / s.total, 0.28f, 0.74f);
}

void page_callouts(Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::ActionList& actions) {
  if (view.error_text) {
    Callout callout = Callout::make("tv-error-callout", *view.error_text);
    callout.tone = 4;
    callout.dismissible = true;
    // Dismissing changes nothing here; the callout is drawn again each frame until the view no
    // longer carries the error.
    if (callout_ui(callout, ui).dismissed) push_ui_action(actions, a::DismissError{});
  }
  if (view.full_mix_notice) {
    std::string text(app_text(view.language, "notice.full_mix"));
    // Fills in the first placeholder; a text without one is shown unchanged.
    if (const auto at = text.find("{}"); at != std::string::npos) text.replace(at, 2, *view.full_mix_notice);
    Callout callout = Callout::make("tv-full-mix-callout", text);
    callout.tone = 3;
    callout.dismissible = true;
    if (callout_ui(callout, ui).dismissed) push_ui_action(actions, a::DismissNotice{});
  }
}

void page_content(Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                  tolvane_app_core::ActionList& actions) {
  const Theme theme = theme::of_ui(ui);
  ui.style_mut().spacing.item_spacing.y = 8.0f;
  toolbar::transport_strip(ui, view, state, actions);
  // Callouts are laid out before the split, so they take their height from it while they show.
  page_callouts(ui, view, actions);
  SplitPane split;
  split.id_source = "tv-waveform-editor-split";
  split.side = SplitSide::Top;
  split.default_primary(70.0f).min_panes(50.0f, 340.0f);
  split_pane::show(
      split, ui, state.waveform_height,
      [&](Ui& top) { fill_pane(top, [&](Ui& u) { waveform::waveform_panel(u, view, state, actions); }); },
      [&](Ui& bottom) { fill_pane(bottom, [&](Ui& u) { score_bottom_split(u, view, state, actions, theme); }); });
  // min_panes sets lower limits, so the upper one is applied here, after a drag may have changed
  // the height.
  state.waveform_height = std::min(state.waveform_height, 172.0f);
}

}  // namespace tolvane_views::page
