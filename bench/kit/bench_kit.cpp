// The kit platform layer's per-frame costs: the 230 icons at 20 px written into a Dear ImGui draw
// list (a gallery's worth of icons in one frame), one toolkit-memory read or write, and whole
// headless frames of a page of controls (buttons, icon buttons, selects, progress
// bars, settings rows) under a menu bar with File open, and under a modal.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_common/timing.hpp"
#include "imgui.h"
#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/ui/kit_memory.hpp"
#include "wenlo_kit/memory/motion.hpp"
#include "wenlo_kit/components/button.hpp"
#include "wenlo_kit/components/icon_button.hpp"
#include "wenlo_kit/components/modal.hpp"
#include "wenlo_kit/components/progress_bar.hpp"
#include "wenlo_kit/components/select.hpp"
#include "wenlo_kit/components/settings_row.hpp"
#include "wenlo_kit/fonts/fonts.hpp"
#include "wenlo_kit/menu/menu_bar.hpp"
#include "wenlo_kit/menu/menu_button.hpp"
#include "wenlo_kit/menu/menu_host.hpp"
#include "wenlo_kit/menu/menu_item.hpp"
#include "wenlo_kit/menu/menu_navigation.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit/ui/context.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace {

using namespace wenlo_kit;

constexpr int kCalls = 1'000'000;
// Volatile, so the compiler must keep the reads whose results are added to it.
volatile float sink = 0;

const std::array<SelectOption, 6> kOptions{{
    {.detail = "Bass drum", .label = "Kick"}, {.detail = "Snare drum", .label = "Snare"}, {.label = "Closed hi-hat"},
    {.label = "Open hi-hat", .enabled = false}, {.label = "Ride"}, {.label = "Crash"},
}};

// One frame of a page of controls under a menu bar, with its File menu open, or with a modal.
struct ControlsPage {
  // Choices and search text live in the page, not in draw, so that they persist from one frame to
  // the next.
  std::size_t index[3] = {0, 1, 2};
  std::string query;
  Rect file;  // the title the benchmark opens
  bool modal = false;

  // A click closes the menu the row belongs to; m must therefore be the Ui of that menu's body.
  void row(Ui& m, MenuItem item) {
    if (item.show(m).clicked()) menu::close_menu(m);
  }

  void menus(Ui& ui) {
    MenuConfig config;
    config.bar = true;
    menu::menu_bar_row(ui, config, nullptr, [&](Ui& bar) {
      // The title's rectangle is stored again each frame, so main must run a frame before it can
      // aim a click at it.
      file = menu::menu_button(bar, "File", [&](Ui& m, const MenuIds& ids) {
               menu::keyboard_body(m, ids, [&](Ui& body) {
                 MenuItem open = MenuItem::create("Open Song Audio for Drum Transcription…");
                 open.shortcut = KeyboardShortcut{Modifiers::ctrl_command(), Key::O};
                 row(body, open);
                 MenuItem save = MenuItem::create("Save Project");
                 save.enabled = false;
                 row(body, save);
                 menu::menu_button(body, "Recent Files", [&](Ui& s, const MenuIds& sub) {
                   menu::keyboard_body(s, sub, [&](Ui& r) { row(r, MenuItem::create("groove.tolv")); });
                 });
                 MenuItem autosave = MenuItem::create("Auto-save");
                 autosave.checked = true;
                 row(body, autosave);
                 row(body, MenuItem::create("Export PDF…"));
                 row(body, MenuItem::create("Export MIDI…"));
                 MenuItem quit = MenuItem::create("Quit");
                 quit.attention = true;
                 row(body, quit);
               });
             }).response.rect;
      for (const char* title : {"Edit", "Playback", "View", "Help"}) {
        menu::menu_button(bar, title, [&](Ui& m, const MenuIds& ids) {
          menu::keyboard_body(m, ids, [&](Ui& body) { row(body, MenuItem::create("Undo")); });
        });
      }
    });
  }

  // The theme goes on first so that everything after it is drawn in it, and the modal comes last,
  // after the page's own controls. The content is the same each frame apart from the state held in
  // the page.
  void draw(Ui& ui) {
    theme::apply_key_to_ui(make_theme_key(KitAccent::Blue, ThemePreference::Dark, false, true), ui);
    menus(ui);
    // Four sizes by five variants, 20 text buttons in all.
    for (ControlSize size : {ControlSize::Default, ControlSize::Small, ControlSize::Medium, ControlSize::Large}) {
      ui.horizontal([&](Ui& row) {
        for (auto v : {ButtonVariant::Primary, ButtonVariant::Secondary, ButtonVariant::Ghost, ButtonVariant::Danger,
                       ButtonVariant::Destructive}) {
          Button b = Button::secondary("Export PDF");
          b.variant = v;
          b.size = size;
          b.show(row);
        }
      });
    }
    for (std::uint8_t v = 0; v < 5; ++v) {
      ui.horizontal([&](Ui& row) {
        for (std::uint8_t size = 0; size < 7; ++size) {
          // Seven buttons per variant but only five size values: columns 5 and 6 wrap to sizes 0
          // and 1, giving 35 icon buttons.
          icon_button::show(row, IconButton{.label = "Play", .icon = 104, .variant = static_cast<ButtonVariant>(v),
                                            .size = static_cast<std::uint8_t>(size % 5)});
        }
      });
    }
    ui.horizontal([&](Ui& row) {
      Select{.id_source = "a"}.show(row, index[0], kOptions);
      // Only this select is given a search text, so the row covers both the plain and the
      // searchable kind.
      Select{.id_source = "b", .search = &query}.show(row, index[1], kOptions);
      Select{.id_source = "c"}.show(row, index[2], kOptions);
    });
    for (int i = 0; i < 4; ++i) {
      progress_bar::show(ProgressBar{.label = "Separating drums", .id_source = "p", .progress = 0.25f * i, .show_value = true}, ui);
    }
    for (int i = 0; i < 4; ++i) {
      settings_row::show(ui, 98, "Accent colour", "The colour of selections", [](Ui& c) { Button::secondary("Blue").show(c); });
    }
    // The page above is drawn either way, so the modal's frames cost the full page plus the modal.
    if (!modal) return;
    Modal m;
    m.id = WidgetId::from_string("bench-modal");
    m.title = "Settings";
    m.icon = 195;
    m.icon_tone = Intent::Accent;
    modal::show(ui.ctx(), m, [](Ui& body) { body.label("Body"); },
                [](Ui& footer) { Button::primary("Done").show(footer); });
  }
};

}  // namespace

int main() {
  Context ctx;  // headless: an ImGui context with its atlas, as the window has
  ctx.run_frame(RawInput{}, {});  // a first frame sets up the draw lists' shared tessellation data
  // The shared draw data and GetIO below belong to whichever ImGui context is current, so this one
  // has to be selected first.
  ImGui::SetCurrentContext(ctx.imgui());
  ImDrawList list(ImGui::GetDrawListSharedData());
  std::size_t vertices = 0;
  const double icons = bench_common::best_seconds(50, [&] {
    // Empties the list before each pass; otherwise the buffers would grow from pass to pass and
    // the vertex count would cover more than one set of icons.
    list._ResetForNewFrame();
    // A list used outside a window has no texture or clip rectangle of its own after the reset, so
    // both are pushed before anything is painted.
    list.PushTextureID(ImGui::GetIO().Fonts->TexID);
    list.PushClipRectFullScreen();
    Canvas canvas(&list);
    Painter painter(&canvas, nullptr, nullptr, WidgetId::none(), Rect::everything());
    for (int code = 0; code < kIconCount; ++code) {
      // Twenty icons a row on a 24 pixel grid, leaving 4 pixels between them: code 47 lands in
      // column 7, row 2, at (168, 48).
      const float x = static_cast<float>(code % 20) * 24.0f, y = static_cast<float>(code / 20) * 24.0f;
      paint_icon(static_cast<IconCode>(code), painter, Rect::from_min_size({x, y}, {20, 20}), Color32::white());
    }
    vertices = static_cast<std::size_t>(list.VtxBuffer.Size);
    // An empty list makes the pass fail, which main later recognises by a negative time.
    return vertices > 0;
  });

  KitMemory memory;
  // The count is a power of two, so i & 1023 in the timed loops cycles through every id without a
  // division.
  WidgetId ids[1024];
  for (int i = 0; i < 1024; ++i) {
    ids[i] = WidgetId::from_string("row").with(static_cast<std::uint64_t>(i));
    memory.put<float>(ids[i], static_cast<float>(i));
    // Stores both a float and a fade state for each row before timing, so the loops below work on
    // entries that already exist instead of measuring a growing table.
    memory.put<MotionValue>(ids[i].child("dk-hover"), MotionValue{0.0, 0.5f});
  }
  const double get = bench_common::best_seconds(5, [&] {
    for (int i = 0; i < kCalls; ++i) sink = sink + memory.get_or<float>(ids[i & 1023], 0.0f);
    return true;
  });
  const double put = bench_common::best_seconds(5, [&] {
    for (int i = 0; i < kCalls; ++i) memory.put<float>(ids[i & 1023], static_cast<float>(i));
    return true;
  });
  const double hover = bench_common::best_seconds(5, [&] {
    for (int i = 0; i < kCalls; ++i) {
      // The hover flag changes every 64 calls, so ids 0 to 63 are stepped as not hovered and 64 to
      // 127 as hovered. Time advances 16 ms per call, and building the child id is deliberately
      // inside the timed work, as the printed label says.
      sink = sink + motion::hover_state(memory, ids[i & 1023].child("dk-hover"), (i & 64) != 0, i * 0.016);
    }
    return true;
  });
  // Whole frames: the page settles (its areas measure themselves), then the select opens.
  Context page_ctx;
  register_fonts(page_ctx);
  ControlsPage page;
  // Captures the page by reference, so setting page.modal later changes what the next frame draws.
  const auto ui = [&](Ui& root) { page.draw(root); };
  double now = 0;
  auto frame = [&](std::vector<Event> events) {
    RawInput raw;
    // A simulated 60 Hz clock: animations progress by frame count, independent of how fast the
    // machine runs.
    raw.time = now += 1.0 / 60;
    raw.screen_rect = Rect::from_min_size({}, {1280, 800});
    raw.events = std::move(events);
    return page_ctx.run_frame(std::move(raw), ui);
  };
  // Also gives page.file its rectangle, which the click position below is taken from.
  for (int i = 0; i < 5; ++i) frame({});
  const Vec2 at = page.file.center();
  // Move, press and release arrive in one frame and together make a full click on the File title.
  frame({Event::pointer_moved(at), Event::pointer_button(at, PointerButton::Primary, true, {}),
         Event::pointer_button(at, PointerButton::Primary, false, {})});
  // Untimed frames for the opened menu to settle before measuring.
  for (int i = 0; i < 3; ++i) frame({});
  // Read before timing starts and only reported: if the click did not open File, the output says
  // NOT OPEN and the run goes on.
  const bool file_open = menu::host(page_ctx).any_open();
  constexpr int kFrames = 400;
  // Frame times in ms, sorted, while the pointer moves over the page.
  auto timed = [&] {
    std::vector<double> ms;
    for (int i = 0; i < kFrames; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      // The pointer sweeps x from 300 to 499 at a fixed height, twice over the 400 frames. The
      // timed span covers building the input as well as the frame.
      frame({Event::pointer_moved({300.0f + static_cast<float>(i % 200), 400.0f})});
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    // Sorting lets the percentiles be read by index.
    std::sort(ms.begin(), ms.end());
    return ms;
  };
  const std::vector<double> menu_ms = timed();
  // Set only after the menu run is finished, so the first set of times has no modal in it; the
  // three frames that follow are left out of the second.
  page.modal = true;
  for (int i = 0; i < 3; ++i) frame({});
  const std::vector<double> modal_ms = timed();

  if (icons < 0) {
    std::printf("the icons wrote nothing into the draw list\n");
    return 1;
  }
  // Seconds times 1e3 gives milliseconds for the whole icon set; the lines below use 1e9 / kCalls
  // for nanoseconds per single call.
  std::printf("230 icons at 20 px into a draw list: %.3f ms (target < 1.5), %zu vertices\n", icons * 1e3, vertices);
  std::printf("memory get: %.1f ns per call\n", get * 1e9 / kCalls);
  std::printf("memory put: %.1f ns per call\n", put * 1e9 / kCalls);
  std::printf("hover fade step (child id, get and put): %.1f ns per call\n", hover * 1e9 / kCalls);
  // With 400 sorted times, p50 is index 200 and p99 is index 396, which leaves three slower frames
  // above it.
  std::printf("headless frame of a page of controls, File open (%s): p50 %.3f ms, p99 %.3f ms (target p99 < 2)\n",
              file_open ? "yes" : "NOT OPEN", menu_ms[kFrames / 2], menu_ms[kFrames * 99 / 100]);
  std::printf("the same page under a modal: p50 %.3f ms, p99 %.3f ms\n", modal_ms[kFrames / 2],
              modal_ms[kFrames * 99 / 100]);
  return 0;
}
