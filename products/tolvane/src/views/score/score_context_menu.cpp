/*
 * Draws the score's context menu, and a submenu beside it, for as long as views.score_context_menu
 * holds a value. Each frame builds a new MenuPass: the main rows are drawn first and supply their
 * ids and the submenu's anchor, the submenu is drawn against that anchor, and the keys are then
 * read against both lists of ids. What must outlast a frame, such as the open submenu and the
 * measured sizes, is kept in ScoreContextMenu. Rows queue actions and raise close; the menu itself
 * is dropped as the last step of the frame.
 */
#include <algorithm>

#include "tolvane_views/score/piece_menus.hpp"
#include "tolvane_views/score/score_input.hpp"
#include "tolvane_views/texts.hpp"
#include "wenlo_kit/input/ui_input.hpp"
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

// One frame's working state. It refers to the menu and the action list, so it must not outlive the
// call that builds it; ids is a copy of the selection taken before drawing, so each action queued
// in the pass names the same hits.
struct MenuPass {
  const tolvane_app_core::ViewModel& view;
  tolvane_app_core::UiState& state;
  ScoreContextMenu& menu;
  tolvane_app_core::ActionList& actions;
  tolvane_app_core::HitIds ids;
  bool close = false;
  std::optional<Rect> submenu_anchor;  // the row of the open submenu
  struct Row {
    WidgetId id;
    std::uint8_t submenu = kNoSubmenu;  // the submenu the row opens
  };
  // In drawing order, which is also the order the arrow keys follow.
  std::vector<Row> rows;
  std::vector<WidgetId> submenu_rows;
};

// A row that opens its submenu beside it when hovered or chosen.
void submenu_row(Ui& ui, MenuPass& m, std::string_view key, std::uint8_t which) {
  const Response r = MenuItem::create(std::string(app_text(m.view.language, key)) + "  \u203A").show(ui);
  m.rows.push_back({r.id, which});
  // Kept in the menu and not in the pass, so the submenu stays open after the pointer leaves this
  // row to cross into it.
  if (r.hovered() || r.clicked()) m.menu.open_submenu = which;
  // Tested after the hover, so a submenu opens in the frame the pointer arrives. When the pointer
  // goes from the articulation row to the piece row, the first row sets its anchor and the second
  // then replaces it.
  if (m.menu.open_submenu == which) m.submenu_anchor = r.rect;
}

// Records the row with kNoSubmenu, which makes the Right key do nothing on it.
Response row(Ui& ui, MenuPass& m, std::string label) {
  Response r = MenuItem::create(label).show(ui);
  m.rows.push_back({r.id});
  return r;
}

bool item(Ui& ui, MenuPass& m, std::string label) { return row(ui, m, std::move(label)).clicked(); }

void context_menu_ui(Ui& ui, MenuPass& m) {
  ui.set_min_width(kMenuMinWidth);
  const std::uint8_t language = m.view.language;
  // The hit rows need both a selection and a hit under the click that opened the menu. A click on
  // empty staff offers adding instead, even while hits are selected elsewhere.
  if (!m.state.selection.empty() && m.menu.note_id) {
    submenu_row(ui, m, "insp.articulation", kArticulationSubmenu);
    submenu_row(ui, m, "insp.piece", kPieceSubmenu);
    if (item(ui, m, std::string(app_text(language, "insp.duplicate")))) {
      push_ui_action(m.actions, a::DuplicateHits{m.ids});
      m.close = true;
    }
    if (item(ui, m, std::string(app_text(language, "insp.delete")))) {
      push_ui_action(m.actions, a::DeleteHits{m.ids});
      m.close = true;
    }
    const Rect sep = ui.allocate_space({ui.available_width(), 7.0f});
    ui.painter().line_segment({sep.left(), sep.center().y}, {sep.right(), sep.center().y},
                              ui.style().visuals.widgets.noninteractive.bg_stroke);
  } else {
    const bool hovered_add = [&] {
      const Response r = row(ui, m, std::string(app_text(language, "ctx.add_here")));
      if (r.clicked()) {
        // Piece and time were settled when the menu opened, so moving the pointer over the rows
        // does not shift the new hit.
        push_ui_action(m.actions, a::AddHit{m.state.insert_velocity, m.menu.piece, m.state.insert_articulation,
                                            m.menu.time_ms});
        m.close = true;
      }
      return r.hovered();
    }();
    if (hovered_add) m.menu.open_submenu = kNoSubmenu;
  }
  // The row names the bar number; ClearBar takes the charted measure's index (0 is the pickup bar
  // when there is one), as the chart counts them. The pickup bar has no number and no row.
  std::uint64_t bar = m.menu.measure + 1;
  const auto& layout = m.state.layout_cache.layout;
  // With no cached layout, or an index past its end, index 4 shows as #5; otherwise the layout's
  // own number is used.
  if (layout && m.menu.measure < layout->measures.size()) bar = layout->measures[m.menu.measure].number;
  if (bar == 0) return;
  const std::string clear = std::string(app_text(language, "ctx.clear_bar")) + " #" + std::to_string(bar);
  const Response r = row(ui, m, clear);
  if (r.hovered()) m.menu.open_submenu = kNoSubmenu;
  if (r.clicked()) {
    push_ui_action(m.actions, a::ClearBar{m.menu.measure});
    m.close = true;
  }
}

// Shifts a top-left corner so that the box ends on the screen: with a right edge at 800, a box 200
// wide asked for at 700 goes to 600. The inner max keeps the upper bound from dropping below the
// lower one, which std::clamp forbids; a box larger than the screen is pinned to the left or top
// edge.
Vec2 kept_inside(Vec2 pos, Vec2 size, const Rect& screen) {
  return {std::clamp(pos.x, screen.left(), std::max(screen.left(), screen.right() - size.x)),
          std::clamp(pos.y, screen.top(), std::max(screen.top(), screen.bottom() - size.y))};
}

// A click of the primary button this frame that did not land in any of the rectangles.
bool clicked_outside(const FrameInput& input, std::initializer_list<std::optional<Rect>> rects) {
  for (const auto& e : input.pointer_events()) {
    // Other buttons are passed over, so the secondary click that opens the menu cannot also close
    // it.
    if (e.kind != PointerEvent::Kind::Released || e.button != PointerButton::Primary || e.click_count == 0) continue;
    // An empty optional, as when no submenu was drawn, contains no point.
    const bool inside = std::any_of(rects.begin(), rects.end(), [&](const auto& r) { return r && r->contains(e.pos); });
    if (!inside) return true;
  }
  return false;
}

// Gives nullopt both when nothing has the focus and when the focus is on a widget outside the
// list.
std::optional<std::size_t> focused_index(const Context& ctx, const std::vector<WidgetId>& ids) {
  const auto focused = ctx.focus().focused();
  if (!focused) return std::nullopt;
  const auto it = std::find(ids.begin(), ids.end(), *focused);
  if (it == ids.end()) return std::nullopt;
  return static_cast<std::size_t>(it - ids.begin());
}

// The open menu takes the keys, as the kit's popups do: the arrows walk its rows (Right opens
// a row's submenu, Left goes back from it), Enter or Space chooses the focused row as it is
// drawn, Escape closes the menu.
void menu_keys(Context& ctx, MenuPass& m) {
  std::vector<WidgetId> main;
  for (const auto& r : m.rows) main.push_back(r.id);
  const auto in_main = focused_index(ctx, main);
  const auto in_sub = focused_index(ctx, m.submenu_rows);
  // Right can only leave a flag, because the submenu's row ids are not known until it has been
  // drawn. The flag waits for the first frame that has them, and the focus then goes to the top
  // row.
  if (m.menu.focus_submenu && !m.submenu_rows.empty()) {
    m.menu.focus_submenu = false;
    ctx.focus().request(m.submenu_rows.front());
  }
  if (ui_input::consume_escape(ctx)) {
    m.close = true;
    return;
  }
  const std::vector<WidgetId>& list = in_sub ? m.submenu_rows : main;
  const std::optional<std::size_t> at = in_sub ? in_sub : in_main;
  auto step = [&](bool down) {
    if (list.empty()) return;
    const std::size_t n = list.size();
    // Wraps at both ends: of 4 rows, Down from 3 gives 0 and Up from 0 gives (0 + 3) % 4 = 3.
    // Adding n first keeps the unsigned index from going below zero. With no row focused, Down
    // starts at the first and Up at the last.
    const std::size_t next = !at ? (down ? 0 : n - 1) : (down ? (*at + 1) % n : (*at + n - 1) % n);
    ctx.focus().request(list[next]);
  };
  if (ctx.input().consume_key(KeyPattern::Plain, Key::ArrowDown)) step(true);
  if (ctx.input().consume_key(KeyPattern::Plain, Key::ArrowUp)) step(false);
  // The key is consumed before the row is checked, so Right is taken even on a row without a
  // submenu.
  if (ctx.input().consume_key(KeyPattern::Plain, Key::ArrowRight) && in_main &&
      m.rows[*in_main].submenu != kNoSubmenu) {
    m.menu.open_submenu = m.rows[*in_main].submenu;
    m.menu.focus_submenu = true;
  }
  if (ctx.input().consume_key(KeyPattern::Plain, Key::ArrowLeft) && in_sub) {
    // The opener is found by the submenu's number, so this search has to run before open_submenu
    // is cleared.
    for (const auto& r : m.rows) {
      if (r.submenu == m.menu.open_submenu) ctx.focus().request(r.id);
    }
    m.menu.open_submenu = kNoSubmenu;
  }
}

}  // namespace

void score_context_menu_area(Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                             tolvane_app_core::ActionList& actions) {
  ViewsState& views = views_state(state);
  if (!views.score_context_menu) return;
  Context& ctx = ui.ctx();
  ScoreContextMenu& menu = *views.score_context_menu;
  MenuPass m{view, state, menu, actions, {state.selection.begin(), state.selection.end()}, false, std::nullopt, {}, {}};
  const Rect screen = ctx.screen_rect();
  const StyleRef style = ui.style_ref();
  const auto framed = [&](Ui& area, auto&& body) {
    area.set_style(style);
    Frame::popup(*style).show(area, body);
  };
  // Placed by the size measured in the frame before, since this frame's size is known only after
  // drawing.
  const auto shown = Area(WidgetId::from_string("tv-score-ctx"))
                         .order(Order::Foreground)
                         .fixed_pos(kept_inside(menu.screen, menu.size, screen))
                         .show(ctx, [&](Ui& area) { framed(area, [&](Ui& inner) { context_menu_ui(inner, m); }); });
  menu.size = shown.response.rect.size();
  std::optional<Rect> sub_rect;
  if (!m.close && m.submenu_anchor && menu.open_submenu != kNoSubmenu) {
    const bool pieces = menu.open_submenu == kPieceSubmenu;
    // Just right of the menu and slightly above the opening row: a menu edge at 300 and a row top
    // at 120 give (302, 114), before the shift that keeps it on screen.
    const Vec2 at{shown.response.rect.right() + 2.0f, m.submenu_anchor->top() - 6.0f};
    const auto sub = Area(WidgetId::from_string(pieces ? "tv-score-ctx-piece" : "tv-score-ctx-articulation"))
                         .order(Order::Foreground)
                         .fixed_pos(kept_inside(at, menu.submenu_size, screen))
                         .show(ctx, [&](Ui& area) {
                           framed(area, [&](Ui& inner) {
                             inner.set_min_width(kMenuMinWidth);
                             const inspector::MenuTargets targets{view.language, actions, m.ids, m.close,
                                                                  &m.submenu_rows};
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
  // Read after both areas are drawn, when the lists of row ids are full.
  if (!m.close) menu_keys(ctx, m);
  // The reset has to come last, as menu and m.menu refer to the object it destroys.
  if (m.close || clicked_outside(ctx.input(), {shown.response.rect, sub_rect})) views.score_context_menu.reset();
}

}  // namespace tolvane_views::score
