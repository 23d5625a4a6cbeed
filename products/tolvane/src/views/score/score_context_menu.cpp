#include <algorithm>

#include "tolvane_views/score/piece_menus.hpp"
#include "tolvane_views/score/score_input.hpp"
#include "tolvane_views/texts.hpp"
#include "wenlo_kit/menu/menu_item.hpp"
#include "wenlo_kit/ui/area.hpp"
#include "wenlo_kit/ui/frame.hpp"

namespace tolvane_views::score {
namespace {

using namespace wenlo_kit;
namespace a = tolvane_app_core::ui_action;
using tolvane_app_core::push_ui_action;

constexpr float kMenuMinWidth = 184.0f;
constexpr std::uint8_t kNoSubmenu = 0;
constexpr std::uint8_t kArticulationSubmenu = 1;
constexpr std::uint8_t kPieceSubmenu = 2;

struct MenuPass {
  const tolvane_app_core::ViewModel& view;
  tolvane_app_core::UiState& state;
  ScoreContextMenu& menu;
  tolvane_app_core::ActionList& actions;
  tolvane_app_core::HitIds ids;
  bool close = false;
  std::optional<Rect> submenu_anchor;  // the row of the open submenu
};

// A row that opens its submenu beside it when hovered or chosen.
void submenu_row(Ui& ui, MenuPass& m, std::string_view key, std::uint8_t which) {
  const Response r = MenuItem::create(std::string(app_text(m.view.language, key)) + "  \u203A").show(ui);
  if (r.hovered() || r.clicked()) m.menu.open_submenu = which;
  if (m.menu.open_submenu == which) m.submenu_anchor = r.rect;
}

bool item(Ui& ui, std::string label) { return MenuItem::create(label).show(ui).clicked(); }

void context_menu_ui(Ui& ui, MenuPass& m) {
  ui.set_min_width(kMenuMinWidth);
  const std::uint8_t language = m.view.language;
  if (!m.state.selection.empty() && m.menu.note_id) {
    submenu_row(ui, m, "insp.articulation", kArticulationSubmenu);
    submenu_row(ui, m, "insp.piece", kPieceSubmenu);
    if (item(ui, std::string(app_text(language, "insp.duplicate")))) {
      push_ui_action(m.actions, a::DuplicateHits{m.ids});
      m.close = true;
    }
    if (item(ui, std::string(app_text(language, "insp.delete")))) {
      push_ui_action(m.actions, a::DeleteHits{m.ids});
      m.close = true;
    }
    const Rect sep = ui.allocate_space({ui.available_width(), 7.0f});
    ui.painter().line_segment({sep.left(), sep.center().y}, {sep.right(), sep.center().y},
                              ui.style().visuals.widgets.noninteractive.bg_stroke);
  } else {
    const bool hovered_add = [&] {
      const Response r = MenuItem::create(std::string(app_text(language, "ctx.add_here"))).show(ui);
      if (r.clicked()) {
        push_ui_action(m.actions, a::AddHit{m.state.insert_velocity, m.menu.piece, m.state.insert_articulation,
                                            m.menu.time_ms});
        m.close = true;
      }
      return r.hovered();
    }();
    if (hovered_add) m.menu.open_submenu = kNoSubmenu;
  }
  const std::string clear = std::string(app_text(language, "ctx.clear_bar")) + " #" + std::to_string(m.menu.measure + 1);
  const Response r = MenuItem::create(clear).show(ui);
  if (r.hovered()) m.menu.open_submenu = kNoSubmenu;
  if (r.clicked()) {
    push_ui_action(m.actions, a::ClearBar{m.menu.measure});
    m.close = true;
  }
}

Vec2 kept_inside(Vec2 pos, Vec2 size, const Rect& screen) {
  return {std::clamp(pos.x, screen.left(), std::max(screen.left(), screen.right() - size.x)),
          std::clamp(pos.y, screen.top(), std::max(screen.top(), screen.bottom() - size.y))};
}

// A click of the primary button this frame that did not land in any of the rectangles.
bool clicked_outside(const FrameInput& input, std::initializer_list<std::optional<Rect>> rects) {
  for (const auto& e : input.pointer_events()) {
    if (e.kind != PointerEvent::Kind::Released || e.button != PointerButton::Primary || e.click_count == 0) continue;
    const bool inside = std::any_of(rects.begin(), rects.end(), [&](const auto& r) { return r && r->contains(e.pos); });
    if (!inside) return true;
  }
  return false;
}

}  // namespace

void score_context_menu_area(Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                             tolvane_app_core::ActionList& actions) {
  ViewsState& views = views_state(state);
  if (!views.score_context_menu) return;
  Context& ctx = ui.ctx();
  ScoreContextMenu& menu = *views.score_context_menu;
  MenuPass m{view, state, menu, actions, {state.selection.begin(), state.selection.end()}, false, std::nullopt};
  const Rect screen = ctx.screen_rect();
  const StyleRef style = ui.style_ref();
  const auto framed = [&](Ui& area, auto&& body) {
    area.set_style(style);
    Frame::popup(*style).show(area, body);
  };
  const auto shown = Area(WidgetId::from_string("tv-score-ctx"))
                         .order(Order::Foreground)
                         .fixed_pos(kept_inside(menu.screen, menu.size, screen))
                         .show(ctx, [&](Ui& area) { framed(area, [&](Ui& inner) { context_menu_ui(inner, m); }); });
  menu.size = shown.response.rect.size();
  std::optional<Rect> sub_rect;
  if (!m.close && m.submenu_anchor && menu.open_submenu != kNoSubmenu) {
    const bool pieces = menu.open_submenu == kPieceSubmenu;
    const Vec2 at{shown.response.rect.right() + 2.0f, m.submenu_anchor->top() - 6.0f};
    const auto sub = Area(WidgetId::from_string(pieces ? "tv-score-ctx-piece" : "tv-score-ctx-articulation"))
                         .order(Order::Foreground)
                         .fixed_pos(kept_inside(at, menu.submenu_size, screen))
                         .show(ctx, [&](Ui& area) {
                           framed(area, [&](Ui& inner) {
                             inner.set_min_width(kMenuMinWidth);
                             const inspector::MenuTargets targets{view.language, actions, m.ids, m.close};
                             if (pieces) {
                               inspector::piece_menu_items(inner, targets);
                             } else {
                               inspector::articulation_menu_items(inner, targets);
                             }
                           });
                         });
    menu.submenu_size = sub.response.rect.size();
    sub_rect = sub.response.rect;
  }
  if (m.close || clicked_outside(ctx.input(), {shown.response.rect, sub_rect})) views.score_context_menu.reset();
}

}  // namespace tolvane_views::score
