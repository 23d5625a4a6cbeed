/*
 * Draws the window's own title bar and handles what a system frame would: moving, resizing,
 * minimizing, maximizing and closing. title_bar reserves a fixed width for the controls at the
 * right, puts the mark, name and title in from the left, and starts the menus where the title
 * ended. Moves and size changes are sent at once as viewport commands through the context, while
 * opening the about view and quitting are queued as actions for the app. window_resize_edges works
 * apart from the bar, from the pointer position and the window's edges.
 */
#include "tolvane_app_shell/window_chrome.hpp"

#include <algorithm>
#include <array>

#include "text_fit.hpp"
#include "base_core/version.hpp"
#include "tolvane_app_core/project_accessors.hpp"
#include "tolvane_app_shell/shell_texts.hpp"
#include "wenlo_kit/components/tooltip.hpp"
#include "wenlo_kit/i18n/kit_catalog.hpp"
#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/paint/surface_painters.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit/ui/viewport.hpp"

namespace tolvane_app_shell {
namespace {

using namespace wenlo_kit;

constexpr float kRowHeight = 26.0f;
constexpr std::string_view kDirtyMark = " \xE2\x80\xA2";
constexpr FontId kTitleFont = FontId::proportional(13.0f);

Color32 straight(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return Color32::from_rgba_unmultiplied(r, g, b, a);
}

void send(Context& ctx, ViewportCommand::Kind kind) { ctx.send_viewport_command(ViewportCommand::of(kind)); }

void toggle_maximized(Context& ctx) {
  send(ctx, ui_viewport::maximized(ctx) ? ViewportCommand::Kind::Restore : ViewportCommand::Kind::Maximize);
}

// The mark, "Tolvane", and when there is room the dot, the fitted title and the unsaved mark.
// Returns whether the mark was clicked.
bool title_text(Ui& ui, const std::string& title, bool dirty, float menu_width) {
  const Theme t = theme::of_ui(ui);
  // The click is remembered and returned by every path below, also when the title is left out.
  const bool about = title_bar_mark(ui);
  ui.label(std::string(base_core::kProductName), FontId{13.0f, FontFamily::Emphasis}, t.text);
  if (title.empty()) return about;
  const float gap = ui.item_spacing().x;
  // The menus' share is taken off first, so a long title is shortened before it can push them
  // away.
  const float room = std::max(0.0f, ui.available_width() - menu_width - gap);
  if (room < 40.0f) return about;
  ui.label("\xC2\xB7", kTitleFont, t.text_muted);
  float mark_room = 0.0f;
  // Reserving the mark's width before fitting keeps it visible after a shortened title: with room
  // 200, gap 8 and a mark 10 wide, the title gets 200 - 8 - 18 = 174.
  if (dirty) mark_room = layout_text(ui.fonts(), std::string(kDirtyMark), kTitleFont, t.text)->width() + gap;
  const FittedText fitted = fit_text(ui.fonts(), title, kTitleFont, std::max(0.0f, room - gap - mark_room));
  const float height = layout_text(ui.fonts(), fitted.text, kTitleFont, t.text)->height();
  const Response r = ui.allocate_response({fitted.width + mark_room, height}, Sense::hover());
  Painter p = ui.painter();
  const Color32 color = ui.style().visuals.text_color();
  p.text({r.rect.min.x, r.rect.center().y}, Align2::left_center(), fitted.text, kTitleFont, color);
  if (dirty) p.text({r.rect.min.x + fitted.width + gap, r.rect.center().y}, Align2::left_center(), std::string(kDirtyMark),
                    kTitleFont, color);
  // The label carries the full title even when the painted one is cut.
  r.widget_info([&] { return WidgetInfo::labeled(WidgetRole::Label, true, title + (dirty ? std::string(kDirtyMark) : "")); });
  if (fitted.shortened) show_hover_tooltip(ui, r, title);
  return about;
}

void paint_window_control(Ui& ui, const Rect& rect, WindowControlKind kind, bool maximized, bool focused,
                          bool cluster_hovered, const Response& r) {
  // Indexed by the numeric value of WindowControlKind, so its values have to stay 0 to 2 in this
  // table's order.
  static constexpr std::array<std::array<std::uint8_t, 3>, 3> kColors{{{0xFF, 0x5F, 0x57}, {0xFE, 0xBC, 0x2E}, {0x28, 0xC8, 0x40}}};
  // The branches are a table entry and a temporary, so the result is a temporary copy; binding it
  // to a const reference keeps it alive to the end of the function.
  const auto& rgb = focused ? kColors[static_cast<std::size_t>(kind)] : std::array<std::uint8_t, 3>{0x55, 0x55, 0x5C};
  Color32 fill = Color32::from_rgb(rgb[0], rgb[1], rgb[2]);
  if (r.is_pointer_button_down_on()) {
    // Four fifths, rounded: 0xFF becomes 204 and 0x5F becomes 76. The alpha of 204 below is the
    // same share of 255.
    auto dim = [](std::uint8_t c) { return static_cast<std::uint8_t>(std::clamp(c * 0.8f + 0.5f, 0.0f, 255.0f)); };
    fill = straight(dim(rgb[0]), dim(rgb[1]), dim(rgb[2]), 204);
  }
  Painter p = ui.painter();
  const Vec2 c = rect.center();
  p.circle_filled(c, 6.5f, fill);
  p.circle_stroke(c, 6.5f, Stroke{0.75f, straight(0, 0, 0, focused ? 36 : 24)});
  if (r.has_focus()) p.circle_stroke(c, 5.5f, Stroke{1.5f, theme::of_ui(ui).accent});
  // Pointing at the group shows the glyphs on all its buttons; focus shows the one on the focused
  // button.
  if (!cluster_hovered && !r.hovered() && !r.has_focus()) return;
  const Color32 glyph = straight(0, 0, 0, 145);
  switch (kind) {
    case WindowControlKind::Minimize:
      p.line_segment(c - Vec2{2.65f, 0}, c + Vec2{2.65f, 0}, Stroke{1.2f, glyph});
      break;
    case WindowControlKind::Close:
      p.line_segment(c - Vec2{2.25f, 2.25f}, c + Vec2{2.25f, 2.25f}, Stroke{1.1f, glyph});
      p.line_segment(c + Vec2{-2.25f, 2.25f}, c + Vec2{2.25f, -2.25f}, Stroke{1.1f, glyph});
      break;
    case WindowControlKind::MaximizeRestore: {
      // Out to the corners while restored, inwards while maximized.
      const float a = maximized ? 0.55f : 2.45f, b = maximized ? 2.45f : 0.55f;
      // The right angle of this triangle is at (-a, -a). With a = 2.45 and b = 0.55 it sits out at
      // (-2.45, -2.45); swapping the two moves it to (-0.55, -0.55), so the same points make an
      // arrow towards the centre. The second path is the first with its signs flipped.
      p.path({c + Vec2{-a, -b}, c + Vec2{-a, -a}, c + Vec2{-b, -a}}, true, glyph, Stroke::none());
      p.path({c + Vec2{a, b}, c + Vec2{a, a}, c + Vec2{b, a}}, true, glyph, Stroke::none());
      break;
    }
  }
}

}  // namespace

WindowControlLabels window_control_labels(std::uint8_t language) {
  const CatalogLanguage lang = catalog_language(language);
  auto tr = [lang](std::string_view key) { return std::string(i18n::kit_translate(lang, key)); };
  return {tr("window.close"), tr("window.minimize"), tr("window.maximize"), tr("window.restore")};
}

// A given document name wins. An empty result, as for a project with neither a score nor a source
// name, makes title_text stop after the product name.
std::string title_bar_document_title(const ViewModel& model) {
  if (!model.document_name.empty()) return std::string(model.document_name);
  if (model.project == nullptr || (!model.project->score && !model.project->source_name)) return {};
  return tolvane_app_core::display_title(*model.project);
}

bool title_bar_mark(Ui& ui) {
  const auto [rect, r] = ui.allocate_exact_size({20.0f, 20.0f}, Sense::click());
  if (ui.is_rect_visible(rect)) {
    const Theme t = theme::of_ui(ui);
    Painter p = ui.painter();
    p.rect(rect, CornerRadius::same(5.0f), t.dark ? Color32::from_rgb(24, 20, 16) : t.surface,
           Stroke{1.0f, t.accent.gamma_multiply(0.75f)}, StrokeKind::Inside);
    const Vec2 c = rect.center();
    p.circle_stroke(c, 5.8f, Stroke{1.3f, t.accent});
    p.line_segment(c + Vec2{-4.5f, -4.5f}, c + Vec2{4.5f, 4.5f}, Stroke{1.4f, t.text});
    p.line_segment(c + Vec2{4.5f, -4.5f}, c + Vec2{-4.5f, 4.5f}, Stroke{1.4f, t.accent});
    p.circle_filled(c, 1.7f, t.accent);
  }
  r.widget_info([] { return WidgetInfo::labeled(WidgetRole::Button, true, base_core::kProductName); });
  return r.clicked();
}

bool window_controls(Ui& ui, bool maximized, bool focused, const WindowControlLabels& labels) {
  // The group's own response senses hover alone; it tells each button whether the pointer is over
  // the group.
  const auto [area, cluster] = ui.allocate_exact_size({kWindowControlsWidth, kRowHeight}, Sense::hover());
  bool close = false;
  static constexpr std::array<WindowControlKind, 3> kOrder{WindowControlKind::Minimize, WindowControlKind::MaximizeRestore,
                                                           WindowControlKind::Close};
  const WidgetId base = WidgetId::from_string("ostrel-window-control");
  for (std::size_t m = 0; m < kOrder.size(); ++m) {
    const WindowControlKind kind = kOrder[m];
    // 6.5 is the circle's radius, so the first circle starts at the area's left edge; the centres
    // lie at 6.5, 27.5 and 48.5. The hit areas, 20 wide, leave a gap of 1 between neighbours.
    const Vec2 centre{area.min.x + 6.5f + 21.0f * static_cast<float>(m), area.center().y};
    const Rect rect = Rect::from_center_size(centre, {20.0f, kRowHeight});
    // The id comes from the kind and not the position, so reordering kOrder keeps each button's
    // identity.
    const Response r = ui.interact(rect, base.with(static_cast<std::uint64_t>(kind)), Sense::click());
    const std::string& label = kind == WindowControlKind::Close      ? labels.close
                               : kind == WindowControlKind::Minimize ? labels.minimize
                               : maximized                           ? labels.restore
                                                                     : labels.maximize;
    r.widget_info([&] { return WidgetInfo::labeled(WidgetRole::Button, true, label); });
    if (ui.is_rect_visible(rect)) paint_window_control(ui, rect, kind, maximized, focused, cluster.hovered(), r);
    show_hover_tooltip(ui, r, label);
    if (!r.clicked()) continue;
    switch (kind) {
      case WindowControlKind::Minimize: send(ui.ctx(), ViewportCommand::Kind::Minimize); break;
      case WindowControlKind::MaximizeRestore: toggle_maximized(ui.ctx()); break;
      // Unlike the other two, this sends no command: title_bar queues a quit action from the
      // returned flag.
      case WindowControlKind::Close: close = true; break;
    }
  }
  return close;
}

Rect title_bar(Ui& ui, const ViewModel& model, UiState& state, ActionList& actions, const MenuRow& menus) {
  const Theme t = theme::of_ui(ui);
  Context& ctx = ui.ctx();
  const Rect bar = Rect::from_min_size(ui.max_rect().min, {ui.max_rect().width(), kTitleBarHeight});
  {
    Painter p = ui.painter();
    p.rect_filled(bar, CornerRadius{}, t.bg);
    // The red channel stands in for brightness: a dark background gets a faint highlight, a light
    // one a stronger one.
    paint::top_highlight(p, bar, CornerRadius{}, straight(255, 255, 255, t.bg.r < 128 ? 14 : 110));
    p.line_segment({bar.min.x, bar.max.y - 0.5f}, {bar.max.x, bar.max.y - 0.5f}, Stroke{1.0f, t.border});
  }
  const Rect content{{bar.min.x + 14.0f, bar.min.y + 9.0f}, {bar.max.x - 12.0f, bar.max.y - 9.0f}};
  UiBuilder b;
  b.max_rect = content;
  b.layout = Layout::left_to_right(Align::Center);
  Ui row(ui, b);
  row.set_clip_rect(bar);

  // The whole row drags the window; the widgets drawn over it take their own clicks.
  const Response drag = row.interact(content, WidgetId::from_string("ostrel-titlebar-drag"), Sense::click_and_drag());
  // Tested first, with the move in the else branch, so a double click doesn't also start moving
  // the window. drag_started doesn't say which button is held, hence the test for the primary one.
  if (drag.double_clicked()) {
    toggle_maximized(ctx);
  } else if (drag.drag_started() && ctx.input().button_down(PointerButton::Primary)) {
    send(ctx, ViewportCommand::Kind::BeginMove);
  }

  const Texts tr(model.language);
  const std::array<std::string_view, 5> titles{tr("menu.file"), tr("menu.edit"), tr("menu.playback"), tr("menu.view"),
                                               tr("menu.help")};
  const float menu_width = menu_bar_titles_width(row, titles) + 28.0f;
  const float gap = row.item_spacing().x;
  // The width left of the controls, shared by title and menus; clamped because a very narrow
  // window would make it negative.
  const float w = std::max(0.0f, row.available_width() - kWindowControlsWidth - gap);
  const Rect title_rect = Rect::from_min_size({content.min.x, bar.min.y}, {w, kTitleBarHeight});

  UiBuilder tb;
  tb.max_rect = Rect{{title_rect.min.x, content.min.y}, {title_rect.max.x, content.max.y}};
  tb.layout = Layout::left_to_right(Align::Center);
  Ui title_ui(row, tb);
  title_ui.set_clip_rect(title_rect.intersect(bar));
  const bool about = title_text(title_ui, title_bar_document_title(model), model.dirty, menu_width);
  // Known once title_text has run, which is why the menus are laid out second. With a title part
  // 220 wide and a gap of 8, they start 228 from the left of title_rect.
  const float used = std::min(title_ui.min_rect().width(), w);

  UiBuilder mb;
  mb.max_rect = Rect{{title_rect.min.x + used + (used > 0.0f ? gap : 0.0f), content.min.y}, {title_rect.max.x, content.max.y}};
  mb.layout = Layout::left_to_right(Align::Center);
  Ui menu_ui(row, mb);
  // A title's hover and open fill are taller than the row: clipped to the bar, not the row.
  menu_ui.set_clip_rect(Rect{{mb.max_rect->min.x, bar.min.y}, {mb.max_rect->max.x, bar.max.y}}.intersect(bar));
  // An empty MenuRow is allowed and leaves the space blank.
  if (menus) menus(menu_ui, model, state, actions);

  UiBuilder cb;
  // Anchored to the right edge of the content, so the buttons stay put whatever the title and
  // menus take.
  cb.max_rect = Rect{{content.max.x - kWindowControlsWidth, content.min.y}, content.max};
  cb.layout = Layout::left_to_right(Align::Center);
  Ui controls(row, cb);
  const bool close = window_controls(controls, ui_viewport::maximized(ctx), ui_viewport::focused(ctx),
                                     window_control_labels(model.language));
  if (about) tolvane_app_core::push_ui_action(actions, tolvane_app_core::ui_action::OpenAbout{});
  if (close) tolvane_app_core::push_ui_action(actions, tolvane_app_core::ui_action::Quit{});
  return bar;
}

// Corners are tested before sides, with a wider band of 12 against 7; the other way round, a point
// 5 in and 5 down from the top left would be West and not NorthWest. A point 10 from the left at
// mid-height is on no edge. Points outside the rectangle count too, as each test is open on its
// outer side.
std::optional<ResizeEdge> resize_edge_at(const Rect& content, Vec2 p) {
  const float x0 = content.min.x, y0 = content.min.y, x1 = content.max.x, y1 = content.max.y;
  if (p.x <= x0 + 12 && p.y <= y0 + 12) return ResizeEdge::NorthWest;
  if (p.x <= x0 + 12 && p.y >= y1 - 12) return ResizeEdge::SouthWest;
  if (p.x >= x1 - 12 && p.y <= y0 + 12) return ResizeEdge::NorthEast;
  if (p.x >= x1 - 12 && p.y >= y1 - 12) return ResizeEdge::SouthEast;
  if (p.x <= x0 + 7) return ResizeEdge::West;
  if (p.x >= x1 - 7) return ResizeEdge::East;
  if (p.y <= y0 + 7) return ResizeEdge::North;
  if (p.y >= y1 - 7) return ResizeEdge::South;
  return std::nullopt;
}

void window_resize_edges(Context& ctx) {
  const auto state = ui_viewport::window_control_state(ctx);
  // A maximized or fullscreen window isn't resized by its edges, and without a pointer there is no
  // position to test.
  if (state.maximized || state.fullscreen || !state.pointer) return;
  const auto edge = resize_edge_at(ctx.screen_rect(), *state.pointer);
  if (!edge) return;
  switch (*edge) {
    case ResizeEdge::NorthWest:
    case ResizeEdge::SouthEast: ctx.set_cursor(CursorIcon::ResizeNwSe); break;
    case ResizeEdge::NorthEast:
    case ResizeEdge::SouthWest: ctx.set_cursor(CursorIcon::ResizeNeSw); break;
    case ResizeEdge::West:
    case ResizeEdge::East: ctx.set_cursor(CursorIcon::ResizeHorizontal); break;
    case ResizeEdge::North:
    case ResizeEdge::South: ctx.set_cursor(CursorIcon::ResizeVertical); break;
  }
  if (state.primary_pressed) {
    ViewportCommand c = ViewportCommand::of(ViewportCommand::Kind::BeginResize);
    // The command carries the edge as a byte, so the numeric values of ResizeEdge matter to its
    // receiver.
    c.edge = static_cast<std::uint8_t>(*edge);
    ctx.send_viewport_command(c);
  }
}

}  // namespace tolvane_app_shell
