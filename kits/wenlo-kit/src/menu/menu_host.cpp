/*
 * Keeps track of which menu is open and draws popups as foreground areas. One top popup can be
 * open at a time, and each menu records at most one open child, so the open menus form a chain.
 * Showing a popup refreshes its record, places it by its anchor, tags its ui with the scope that
 * rows look up, and stores the resulting rect. The host itself is kept in context memory and made
 * on first use.
 */
#include "wenlo_kit/menu/menu_host.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "wenlo_kit/ui/area.hpp"
#include "wenlo_kit/ui/frame.hpp"

namespace wenlo_kit {

namespace {

const WidgetId kHostId = WidgetId::from_string("wenlo-menu-host");

// Popups are Dear ImGui windows in the foreground band (kit areas); their open flags and menu
// states live here. An area's very first showing is ImGui's hidden auto-fit frame, after which
// the popup's size is known.
class ImGuiMenuHost final : public MenuHost {
public:
  bool is_open(WidgetId popup) override { return open_ && *open_ == popup; }
  bool any_open() override { return open_.has_value(); }
  void open(WidgetId popup) override { open_ = popup; }
  // Closing a popup that is not the open one does nothing, so a disabled title cannot close its
  // neighbour's menu.
  void close(WidgetId popup) override {
    if (is_open(popup)) open_.reset();
  }

  std::optional<WidgetId> open_child(WidgetId menu) override {
    auto it = menus_.find(menu);
    return it == menus_.end() ? std::nullopt : it->second.child;
  }
  void set_open_child(WidgetId menu, std::optional<WidgetId> child) override { menus_[menu].child = child; }

  void touch(WidgetId menu) override {
    const std::uint64_t pass = pass_nr_();
    MenuState& s = menus_[menu];
    // Not shown in the pass before: whatever it had open belongs to an earlier showing.
    if (s.shown_pass + 1 < pass) s.child.reset();
    s.shown_pass = pass;
  }

  void raise(WidgetId popup) override { raise_(LayerId{Order::Foreground, popup}); }

  bool has_remembered_size(WidgetId popup) override { return sized_.count(popup) != 0; }

  std::optional<Rect> rect(WidgetId popup) override {
    auto it = rects_.find(popup);
    return it == rects_.end() ? std::nullopt : std::optional<Rect>(it->second);
  }

  Response show(Context& ctx, const PopupShow& popup, const std::function<void(Ui&)>& content) override {
    // Comes before the content, whose entries read and set this menu's open child; a later reset
    // would undo their choice.
    touch(popup.id);
    Vec2 pos = popup.side == PopupSide::Below ? popup.anchor.left_bottom() : popup.anchor.right_top();
    if (popup.side == PopupSide::Right) pos += Vec2{2.0f, -6.0f};
    // A popup whose size is known stays on the screen.
    if (auto known = sized_.find(popup.id); known != sized_.end()) {
      const Rect screen = ctx.screen_rect();
      const Vec2 size = known->second.size();
      if (pos.x + size.x > screen.max.x) {
        // A submenu flips to the other side of its entry, while a title's popup slides left. With
        // an anchor from 700 to 900, a width of 200 and a screen ending at 1000, 902 + 200 is too
        // far, so x becomes 700 - 200 - 2 = 498.
        pos.x = popup.side == PopupSide::Right ? popup.anchor.min.x - size.x - 2.0f : screen.max.x - size.x;
      }
      if (pos.y + size.y > screen.max.y) pos.y = screen.max.y - size.y;
      // Applied last, so a popup larger than the screen keeps its top left corner visible.
      pos = pos.max(screen.min);
    }
    const Area area = Area(popup.id).order(Order::Foreground).fixed_pos(pos);
    bool sizing = false;
    auto shown = area.show(ctx, [&](Ui& ui) {
      sizing = ui.is_sizing_pass();
      ui.set_clip_rect(ctx.screen_rect());  // the frame's shadow reaches past the popup
      ui.set_tag(std::string(kMenuScopeTag), popup.scope);
      // The style has to change before the frame is built, because Frame::popup reads it.
      if (popup.scope.config.style) (*popup.scope.config.style)(ui.style_mut());
      Frame::popup(ui.style()).show(ui, [&](Ui& inner) {
        inner.set_max_width(inner.style().spacing.menu_width);
        UiBuilder b;
        b.layout = Layout::top_down(Align::Min).with_cross_justify(true);
        Ui column(inner, b);
        content(column);
        inner.advance_cursor_after_rect(column.min_rect());
      });
    });
    // Updated even by a sizing pass, unlike sized_, which holds real showings only and so decides
    // whether the position can be corrected.
    rects_[popup.id] = shown.response.rect;
    if (sizing) {
      // Measured only: shown from the next frame on.
      ctx.request_repaint();
    } else {
      sized_[popup.id] = shown.response.rect;
    }
    return shown.response;
  }

  // Both functions must be set before touch, show or raise is called, since calling an empty
  // std::function throws. make_imgui_host does this.
  std::function<std::uint64_t()> pass_nr_;
  std::function<void(const LayerId&)> raise_;

private:
  struct MenuState {
    std::optional<WidgetId> child;
    std::uint64_t shown_pass = 0;
  };
  std::optional<WidgetId> open_;
  std::unordered_map<WidgetId, MenuState> menus_;
  std::unordered_map<WidgetId, Rect> rects_;
  std::unordered_map<WidgetId, Rect> sized_;
};

}  // namespace

namespace menu {

std::shared_ptr<MenuHost> make_imgui_host(Context& ctx) {
  auto host = std::make_shared<ImGuiMenuHost>();
  // The functions keep a plain pointer, so the host must not be used once the context is gone.
  Context* c = &ctx;
  host->pass_nr_ = [c] { return c->passes().cumulative_pass_nr(); };
  host->raise_ = [c](const LayerId& layer) { c->layers().move_to_top(layer); };
  return host;
}

void install_host(Context& ctx, std::shared_ptr<MenuHost> host) {
  ctx.memory().put<std::shared_ptr<MenuHost>>(kHostId, std::move(host));
}

// An empty stored pointer counts as no host and is replaced. Do not keep the reference across
// install_host, which may release the host behind it.
MenuHost& host(Context& ctx) {
  if (auto installed = ctx.memory().get<std::shared_ptr<MenuHost>>(kHostId); installed && *installed) return **installed;
  auto made = make_imgui_host(ctx);
  install_host(ctx, made);
  return *made;
}

void close_menu(Ui& ui) {
  const MenuScope* scope = find_menu_scope(ui);
  if (scope == nullptr || scope->config.bar) return;
  // Closing the top popup takes the whole chain of submenus with it, from whatever depth the call
  // comes.
  host(ui.ctx()).close(scope->top.is_none() ? scope->root : scope->top);
}

}  // namespace menu
}  // namespace wenlo_kit
