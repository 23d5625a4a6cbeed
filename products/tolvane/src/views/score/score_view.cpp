/*
 * Runs the score view for one frame. score_view_ui handles zoom, shows the hint strip when the
 * project has no score, fetches a layout for the width left over, and asks whether playback should
 * move the scroll position. The scroll area then calls back into score_content_closure, which
 * reserves the page, paints it and passes the pointer to the input code. Scroll position and the
 * detached flag are kept in the shared ViewsState for later frames, while edits leave through the
 * action list.
 */
#include "tolvane_views/score/score_view.hpp"

#include <algorithm>

#include "tolvane_app_core/project_accessors.hpp"
#include "tolvane_views/score/score_input.hpp"
#include "tolvane_views/score/score_metrics.hpp"
#include "tolvane_views/texts.hpp"
#include "tolvane_views/workspace/grid.hpp"
#include "wenlo_kit/components/button.hpp"
#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit/ui/frame.hpp"
#include "wenlo_kit/ui/scroll_area.hpp"
#include "wenlo_notation_kit/staff_zoom.hpp"

namespace tolvane_views::score {
namespace {

using namespace wenlo_kit;
namespace a = tolvane_app_core::ui_action;

constexpr IconCode kExploreIcon = icon::kPlay;

// References to what score_view_ui holds for the current frame. It must not be stored, because the
// layout, palette and score may be gone or replaced by the next one.
struct ContentArgs {
  const ScoreLayout& layout;
  const score_core::DrumScore& score;
  const tolvane_app_core::ViewModel& view;
  tolvane_app_core::UiState& state;
  tolvane_app_core::ActionList& actions;
  const ScorePalette& palette;
  float view_height;
  bool placeholder;
};

// The page: allocated, painted, then the pointer on what was painted.
void score_content_closure(Ui& content, const ContentArgs& args) {
  const ScoreLayout& layout = args.layout;
  // A short score still fills the view's height, so the space below its last system is paper and
  // answers clicks and drags too.
  const auto [rect, response] = content.allocate_exact_size(
      {layout.page_width, std::max(layout.total_height, args.view_height)}, Sense::click_and_drag());
  const Rect visible = content.clip_rect().intersect(rect);
  // Only painting is skipped when nothing is visible. The input call below still runs, so a drag
  // already under way is not cut off here.
  if (visible.is_positive() && content.is_visible()) {
    Painter painter = content.painter().with_clip_rect(rect);
    const PagePaint page{rect.min,   rect.height(),       visible,       layout, args.view,
                         args.state, views_state(args.state), args.palette, args.placeholder};
    paint_score_view(painter, page);
  }
  score_view_input(content, rect.min, response, layout, args.score, args.view, args.state, args.actions);
}

ScrollAreaOutput<void> score_scroll_area(Ui& ui, ScrollArea& area, const ContentArgs& args) {
  return area.show(ui, [&](Ui& content) { score_content_closure(content, args); });
}

bool chinese(std::uint8_t language) {
  const CatalogLanguage l = catalog_language(language);
  return l == CatalogLanguage::SimplifiedChinese || l == CatalogLanguage::TraditionalChinese;
}

void explore_button(Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::ActionList& actions) {
  Button b = Button::ghost(app_text(view.language, "start.explore"));
  b.leading_icon = kExploreIcon;
  if (b.show(ui).clicked()) tolvane_app_core::push_ui_action(actions, a::OpenDemo{});
}

void empty_state_overlay(Ui& ui, const Theme& theme, const tolvane_app_core::ViewModel& view,
                         tolvane_app_core::ActionList& actions) {
  const char* hint = chinese(view.language) ? "双击任意小节直接写鼓点 · 或拖入音频文件随时开始转谱"
                                            : "Double-click any bar to write drum notes · or drop an audio file anywhere";
  const float width = ui.available_width();
  Frame frame = Frame::none();
  frame.with_inner_margin(Margin{12.0f, 12.0f, 5.0f, 5.0f})
      .with_fill(color::mix(theme.bg, theme.accent, theme.dark ? 0.05f : 0.03f));
  frame.show(ui, [&](Ui& strip) {
    // The 24 is the strip's left and right margin of 12 each; max keeps a very narrow panel from
    // asking for a negative width.
    strip.set_width(std::max(width - 24.0f, 0.0f));
    strip.horizontal([&](Ui& row) {
      row.label(hint, FontId::proportional(11.5f), theme.text_muted);
      // A row of its own: it takes the strip's height, not the whole panel's.
      row.with_layout(Layout::right_to_left(Align::Center), [&](Ui& end) { explore_button(end, view, actions); }, true);
    });
  });
  const Rect rule = ui.allocate_space({width, 1.0f});
  ui.painter().rect_filled(Rect::from_min_size(rule.min, {width, 1.0f}), {}, theme.border);
}

}  // namespace

void score_view_ui(Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                   tolvane_app_core::ActionList& actions) {
  namespace zoom = wenlo_notation_kit::staff_zoom;
  Context& ctx = ui.ctx();
  ViewsState& views = views_state(state);
  const Theme theme = theme::of_ui(ui);
  const ScorePalette palette = score_palette(theme, view.paper_style == tolvane_app_core::PaperStyle::StudioIvory);
  // Zooming comes before the layout request reads state.score_zoom, so a wheel step takes effect
  // in this frame and not the next.
  zoom::wheel_zoom(ui, ui.available_rect_before_wrap(), state.score_zoom);

  const auto& project = *view.project;
  const bool placeholder = !project.score.has_value();
  // The strip takes its space first. The height and width read below are therefore what remains
  // for the page.
  if (placeholder) empty_state_overlay(ui, theme, view, actions);
  const score_core::DrumScore& score = grid::shown_score(project);
  const float view_height = std::max(ui.available_height(), 180.0f);
  const LayoutRequest request{ui.available_width(), state.score_zoom,
                              tolvane_app_core::grid_index(project.analysis_options),
                              placeholder ? -1 : static_cast<std::int64_t>(project.score_revision)};
  // The frame's own hold on the layout: the cache may be replaced while it is in use.
  const std::shared_ptr<const ScoreLayout> layout = cached_layout(state.layout_cache, score, request);

  const FollowInput follow{project.playback_position_ms, project.playing, view.auto_scroll, placeholder, view_height};
  const std::optional<float> target = follow_scroll(*layout, state, views, follow);
  const bool wheel = ui_input::scroll_y_active(ctx);

  ScrollArea area = ScrollArea::vertical().id_salt("tv-score-scroll").auto_shrink(false);
  // Without a target the offset is left alone, and the scroll area keeps where the user put it.
  if (target) area.vertical_offset(*target);
  const ContentArgs args{*layout, score, view, state, actions, palette, view_height, placeholder};
  const auto out = score_scroll_area(ui, area, args);
  // Taken after the area has run, so it holds the offset actually used, including the user's own
  // scrolling.
  views.score_scroll_y = out.state.offset.y;
  const auto hover = ctx.input().latest_pos();
  // Only a wheel movement over the score detaches it from playback; scrolling elsewhere in the
  // window leaves following as it was.
  if (out.inner_rect.is_positive() && wheel && hover && out.inner_rect.contains(*hover)) {
    views.score_follow_detached = true;
  }
}

}  // namespace tolvane_views::score
