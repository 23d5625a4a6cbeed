// A headless frame of a menu bar with menus open: five titles, File open with twelve rows and
// its Recent submenu open beside it, the app's one pass per frame. Prints the frame time
// percentiles while the pointer moves over the rows (every row repaints its hover fade).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_common/timing.hpp"
#include "wenlo_kit/fonts/fonts.hpp"
#include "wenlo_kit/menu/menu_bar.hpp"
#include "wenlo_kit/menu/menu_button.hpp"
#include "wenlo_kit/menu/menu_host.hpp"
#include "wenlo_kit/menu/menu_item.hpp"
#include "wenlo_kit/menu/menu_style.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace {

using namespace wenlo_kit;

constexpr int kFrames = 3000;

// The ids and row rectangles are outputs of draw: each frame rewrites them, and main reads them
// afterwards to open the menus and aim the pointer.
struct Bench {
  WidgetId file, recent;
  std::vector<Rect> rows;

  // Mixes row kinds by index: with n = 6, rows 0 and 3 carry shortcuts on the keys A and D, row 2
  // is disabled and row 4 is checked. Rectangles are appended in drawing order, which main relies
  // on to pick out the submenu's rows.
  void menu_rows(Ui& ui, int n, const char* stem) {
    for (int i = 0; i < n; ++i) {
      MenuItem m = MenuItem::create(std::string(stem) + " " + std::to_string(i + 1));
      m.icon = static_cast<IconCode>(10 + i);
      if (i % 3 == 0) m.shortcut = KeyboardShortcut{Modifiers::ctrl_command(), static_cast<Key>(static_cast<int>(Key::A) + i)};
      m.checked = i == 4;
      m.enabled = i != 2;
      rows.push_back(m.show(ui).rect);
    }
  }

  void draw(Ui& root, const Theme& t) {
    // Without this the rectangles of earlier frames would pile up and the row count could not show
    // which menus are open.
    rows.clear();
    MenuConfig config;
    config.style = menu::menu_style_change(t);
    menu::menu_bar_row(root, config, [t](KitStyle& s) { toolbar_button_style(s, t); }, [&](Ui& bar) {
      file = menu::menu_button(bar, "File", [&](Ui& m, const MenuIds& ids) {
               menu::keyboard_body(m, ids, [&](Ui& r) {
                 menu_rows(r, 6, "Command");
                 // Assigned inside File's body, so the id is only known once File has been open
                 // for a frame.
                 recent = menu::menu_button(r, "Open Recent", [&](Ui& s, const MenuIds& sub) {
                            menu::keyboard_body(s, sub, [&](Ui& sr) { menu_rows(sr, 8, "recent-file.tolv"); });
                          }).response.id;
                 menu_rows(r, 6, "Another command");
               });
             }).response.id;
      for (const char* name : {"Edit", "Playback", "View", "Help"}) {
        menu::menu_button(bar, name, [&](Ui& m, const MenuIds& ids) {
          menu::keyboard_body(m, ids, [&](Ui& r) { menu_rows(r, 8, name); });
        });
      }
    });
  }
};

}  // namespace

int main() {
  Context ctx;
  register_fonts(ctx);
  const Theme theme = theme::apply_key(make_theme_key(KitAccent::Blue, ThemePreference::Dark, false, true), ctx);
  Bench b;
  const auto ui = [&](Ui& root) {
    theme::apply_key_to_ui(make_theme_key(KitAccent::Blue, ThemePreference::Dark, false, true), root);
    b.draw(root, theme);
  };
  double t = 0;
  const auto frame = [&](std::vector<Event> events) {
    RawInput raw;
    // The clock is simulated at 60 frames a second, so animations advance equally per frame
    // however long a frame really takes.
    raw.time = t += 1.0 / 60.0;
    raw.screen_rect = Rect::from_min_size({}, {1420, 880});
    raw.events = std::move(events);
    return ctx.run_frame(std::move(raw), ui);
  };
  // Draws once with everything closed, because b.file has no id until the bar has been drawn.
  frame({});
  MenuHost& host = menu::host(ctx);
  host.open(b.file.child("popup"));
  // File must be drawn open before b.recent is valid for the call below.
  for (int i = 0; i < 4; ++i) frame({});
  host.set_open_child(b.file.child("popup"), b.recent.child("submenu"));
  for (int i = 0; i < 4; ++i) frame({});
  // File's 6 + 6 rows and Recent's 8 make 20; a closed submenu would leave 12.
  if (b.rows.size() != 20) {
    std::printf("expected File and Recent open (20 rows), saw %zu rows\n", b.rows.size());
    // A copy, since every frame clears and refills b.rows.
    return 1;
  }
  // The Recent rows (drawn after File's first six): the pointer over them keeps both open.
  const std::vector<Rect> recent_rows(b.rows.begin() + 6, b.rows.begin() + 14);

  std::vector<double> ms;
  ms.reserve(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    // The pointer stays 20 frames on each row, moving one pixel right per frame, then goes to the
    // next. Frame 165 gives 165 / 20 = 8, which wraps to row 0, at 10 + 5 pixels from its left
    // edge.
    const Rect& r = recent_rows[static_cast<std::size_t>(i / 20) % recent_rows.size()];
    const Vec2 p{r.min.x + 10.0f + static_cast<float>(i % 20), r.center().y};
    const auto start = std::chrono::steady_clock::now();
    frame({Event::pointer_moved(p)});
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  // Checked again after the loop, as times taken with a menu closed would describe a lighter
  // frame.
  if (!host.is_open(b.file.child("popup")) || b.rows.size() != 20) {
    std::printf("File or Recent closed during the run\n");
    return 1;
  }
  std::sort(ms.begin(), ms.end());
  // Takes the sample at the rounded-down rank: of 3000 sorted times, p99 is index 2969.
  const auto pct = [&](double q) { return ms[static_cast<std::size_t>(q * static_cast<double>(ms.size() - 1))]; };
  std::printf("menu bar frame, File and Recent open (20 rows), pointer over the submenu's rows: p50 %.3f ms, p99 %.3f ms, max %.3f ms"
              " (target p99 < 2)\n",
              pct(0.5), pct(0.99), ms.back());
  return 0;
}
