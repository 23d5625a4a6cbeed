// Gallery page "menus": a menu bar (File, Edit, a disabled View, Help) whose menus hold every
// kind of row (icon, shortcut, checked, disabled, danger, attention) and a submenu, and a card
// of the same rows outside any menu. `--open` opens menus by itself once their titles are known.
#include <string>

#include "gallery.hpp"
#include "wenlo_kit/fonts/fonts.hpp"
#include "wenlo_kit/icons/icon_code.hpp"
#include "wenlo_kit/menu/menu_bar.hpp"
#include "wenlo_kit/menu/menu_button.hpp"
#include "wenlo_kit/menu/menu_host.hpp"
#include "wenlo_kit/menu/menu_item.hpp"
#include "wenlo_kit/menu/menu_style.hpp"
#include "wenlo_kit/paint/surface_painters.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace {

using namespace wenlo_kit;

// Flags such as enabled, checked, danger and attention are not set here. Callers change them on
// the returned copy, so a plain row keeps what MenuItem::create gave it.
MenuItem item(std::string_view label, IconCode icon, std::optional<KeyboardShortcut> shortcut = std::nullopt) {
  MenuItem m = MenuItem::create(label);
  m.icon = icon;
  m.shortcut = shortcut;
  return m;
}

// Undo and Redo share one key and differ by shift: ctrl(Key::Z) clears it, ctrl(Key::Z, true) sets
// it.
KeyboardShortcut ctrl(Key k, bool shift = false) {
  Modifiers m = Modifiers::ctrl_command();
  m.shift = shift;
  return {m, k};
}

// Every kind of row, in the order the File menu shows them.
std::vector<MenuItem> file_rows() {
  MenuItem save_as = item("Save Project As…", icon::kSave, ctrl(Key::S, true));
  save_as.enabled = false;
  MenuItem autosave = item("Autosave", icon::kClock);
  autosave.checked = true;
  MenuItem close = item("Close Project", icon::kClose, ctrl(Key::W));
  close.danger = true;
  MenuItem update = item("Restart to Update", icon::kSparkle);
  update.attention = true;
  // The order matters to bar(), which shows entry 0, then the submenu, then entries 1 to 5.
  return {item("Open Song Audio…", icon::kAudioFile, ctrl(Key::O)), item("Save Project", icon::kSave, ctrl(Key::S)),
          save_as, autosave, close, update};
}

// What --open asks for and what the page has done about it.
struct Opening {
  // bar() writes file and edit while it lays out the titles. It writes recent inside the File
  // menu's body, so that id stays unset until the body has run once.
  WidgetId file, edit, recent;
  bool done = false;
};
// A static, because the ids found in one frame are needed in a later one.
Opening& opening() {
  static Opening o;
  return o;
}

// Meant for rows inside a menu, where a click must also close it. rows_card calls show directly
// because it has no menu to close.
void row(Ui& ui, const MenuItem& m) {
  if (m.show(ui).clicked()) menu::close_menu(ui);
}

void bar(Ui& ui, const Theme& t) {
  Opening& o = opening();
  MenuConfig config;
  config.style = menu::menu_style_change(t);
  const auto bar_style = [t](KitStyle& s) { toolbar_button_style(s, t); };
  menu::menu_bar_row(ui, config, bar_style, [&](Ui& titles) {
    o.file = menu::menu_button(titles, "File", [&](Ui& m, const MenuIds& ids) {
               menu::keyboard_body(m, ids, [&](Ui& rows) {
                 const std::vector<MenuItem> all = file_rows();
                 row(rows, all[0]);
                 o.recent = menu::menu_button(rows, "Open Recent", [](Ui& s, const MenuIds& sub) {
                              menu::keyboard_body(s, sub, [](Ui& r) {
                                row(r, item("groove-study.tolv", icon::kTextFile));
                                row(r, item("Ballad in 6/8 – full mix.wav", icon::kAudioFile));
                                row(r, item("Clear Recent Files", icon::kDelete));
                              });
                            }).response.id;
                 // Starts at 1 because entry 0 already stands above the submenu.
                 for (std::size_t i = 1; i < all.size(); ++i) row(rows, all[i]);
               });
             }).response.id;
    o.edit = menu::menu_button(titles, "Edit", [](Ui& m, const MenuIds& ids) {
               menu::keyboard_body(m, ids, [](Ui& rows) {
                 row(rows, item("Undo", icon::kUndo, ctrl(Key::Z)));
                 row(rows, item("Redo", icon::kRedo, ctrl(Key::Z, true)));
               });
             }).response.id;
    titles.scope([](Ui& off) {
      // disable() acts on the scope's own Ui, so Help, added to titles afterwards, stays enabled.
      off.disable();
      menu::menu_button(off, "View", [](Ui&, const MenuIds&) {});
    });
    menu::menu_button(titles, "Help", [](Ui& m, const MenuIds& ids) {
      menu::keyboard_body(m, ids, [](Ui& rows) { row(rows, item("About Tolvane", icon::kInformation)); });
    });
  });
}

// Opening the submenu can take two frames. The first opens File while recent may still be unset;
// the repaint then runs the File body, which records the id, and the next call opens the child.
// After done is set the page leaves the menus alone, so one that the user closes is not opened
// again.
void open_as_asked(Context& ctx) {
  Opening& o = opening();
  const std::string want = tolvane_dev::gallery_option("--open").value_or("recent");
  if (o.done || want == "none" || o.file.is_none()) return;
  MenuHost& host = menu::host(ctx);
  if (want == "edit") {
    host.open(o.edit.child("popup"));
    o.done = true;
    return;
  }
  host.open(o.file.child("popup"));
  if (want == "file") {
    o.done = true;
  } else if (!o.recent.is_none()) {
    // The child names below must match the ones the menu code derives from each button's id:
    // "popup" for a title, "submenu" for a button inside a menu.
    host.set_open_child(o.file.child("popup"), o.recent.child("submenu"));
    o.done = true;
  }
  ctx.request_repaint();
}

void rows_card(Ui& ui, const Theme& t, const Rect& r) {
  Painter p = ui.painter();
  paint::shadow_if_visible(p, r, CornerRadius::same(12), theme::elevation_shadow(t.dark, 1));
  p.rect(r, CornerRadius::same(12), t.surface, Stroke{1, t.border}, StrokeKind::Inside);
  p.text(r.min + Vec2{16, 12}, Align2::left_top(), "Menu rows", {13, FontFamily::Emphasis}, t.text);
  UiBuilder b;
  // Leaves 40 at the top for the heading and 12 on the other sides. The card of 300 by 260 at
  // (680, 80) gives rows from (692, 120) to (968, 328).
  b.max_rect = Rect{r.min + Vec2{12, 40}, r.max - Vec2{12, 12}};
  // Justifying across the column stretches each row to the full width, as in a menu.
  b.layout = Layout::top_down(Align::Min).with_cross_justify(true);
  Ui rows(ui, b);
  rows.style_mut().spacing.item_spacing.y = 2;
  for (const MenuItem& m : file_rows()) m.show(rows);
}

void menus_page(Ui& ui) {
  Context& ctx = ui.ctx();
  // A context without a font library has not been set up yet, so registration happens once and not
  // in each frame.
  if (ctx.fonts().library() == nullptr) {
    register_fonts(ctx);
    register_score_music_font(ctx);
  }
  const bool light = tolvane_dev::gallery_option("--theme").value_or("dark") == "light";
  const Theme t = theme::apply_key_to_ui(
      make_theme_key(KitAccent::Blue, light ? ThemePreference::Light : ThemePreference::Dark, false, true), ui);
  ui.painter().rect_filled(ui.max_rect(), CornerRadius{}, t.bg);
  UiBuilder top;
  top.max_rect = Rect::from_min_size({8, 4}, {ui.max_rect().width() - 16, 32});
  Ui strip(ui, top);
  bar(strip, t);
  rows_card(ui, t, Rect::from_min_size({680, 80}, {300, 260}));
  // Comes after bar(), which records the ids this call reads.
  open_as_asked(ctx);
}

const tolvane_dev::GalleryPage kMenus("menus", menus_page,
                                      {{"--theme", false, {"dark", "light"}},
                                       {"--open", false, {"none", "file", "recent", "edit"}}});

}  // namespace
