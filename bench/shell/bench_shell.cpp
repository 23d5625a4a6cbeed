// Headless frames of the main window's root view over the App at start-up (no document): the
// startup sheet over the empty workspace, then the workspace with the File menu open. Each frame
// runs the App's logic and ui pass, the shortcuts and every view, as the window does.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "imgui.h"
#include "tolvane_app_core/app.hpp"
#include "tolvane_app_shell/root_view.hpp"
#include "tolvane_app_shell/shell_texts.hpp"
#include "tolvane_app_shell/shell_window.hpp"
#include "tolvane_views/texts.hpp"
#include "wenlo_kit/fonts/fonts.hpp"
#include "wenlo_kit/look/look.hpp"
#include "wenlo_kit/menu/menu_host.hpp"
#include "wenlo_kit/ui/context.hpp"

namespace {

using namespace tolvane_app_core;
using namespace wenlo_kit;

struct NoDialogs final : DialogPort {
  std::optional<std::filesystem::path> choose_file(const FileDialogRequest&) override { return std::nullopt; }
  bool confirm_replace(const std::filesystem::path&) override { return false; }
};

constexpr int kFrames = 400;

}  // namespace

int main() {
  AppPorts ports;
  ports.dialogs = std::make_shared<NoDialogs>();
  auto app = App::build(std::move(ports), AppSettings{}, SettingsStore(std::nullopt), false);
  Context ctx(tolvane_app_shell::context_options());
  install_look(ctx, app->settings().theme_key());
  fonts::add_catalog_glyphs(ctx, tolvane_app_shell::shell_catalog(0));
  fonts::add_catalog_glyphs(ctx, tolvane_views::symbol_glyphs());
  fonts::add_catalog_glyphs(ctx, tolvane_app_shell::shell_symbol_glyphs());
  const tolvane_app_shell::ShellHooks hooks;
  const auto ui = [&](Ui& root) {
    const int pass = ctx.passes().pass_index();
    if (pass == 0) app->logic();
    app->ui(UiPass{static_cast<std::uint32_t>(pass), false, [&ctx] { return ctx.passes().will_discard(); }},
            [&](const ViewModel& model, UiState& state, ActionList& actions) {
              return tolvane_app_shell::root_view(root, model, state, actions, hooks);
            });
  };
  double now = 0;
  auto frame = [&](std::vector<Event> events) {
    RawInput raw;
    raw.time = now += 1.0 / 60;
    raw.screen_rect = Rect::from_min_size({}, {1420, 880});
    raw.events = std::move(events);
    return ctx.run_frame(std::move(raw), ui);
  };
  // Frame times in ms, sorted, while the pointer moves over the window.
  auto timed = [&] {
    std::vector<double> ms;
    for (int i = 0; i < kFrames; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      frame({Event::pointer_moved({500.0f + static_cast<float>(i % 300), 600.0f})});
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms;
  };
  for (int i = 0; i < 60; ++i) frame({});  // the sheet's entrance settles
  const bool sheet = app->ui_state().startup_shown;
  // What a frame draws, to show the timed frames do the work.
  const auto vertices = [&] {
    ImGui::SetCurrentContext(ctx.imgui());
    const ImDrawData* d = ImGui::GetDrawData();
    return d != nullptr ? d->TotalVtxCount : 0;
  };
  const int sheet_vertices = vertices();
  const std::vector<double> sheet_ms = timed();

  frame({Event::key_event(Key::Escape, true, {}), Event::key_event(Key::Escape, false, {})});
  for (int i = 0; i < 60; ++i) frame({});
  const Vec2 file{112.0f, 23.0f};  // the File heading in the title bar
  frame({Event::pointer_moved(file), Event::pointer_button(file, PointerButton::Primary, true, {}),
         Event::pointer_button(file, PointerButton::Primary, false, {})});
  for (int i = 0; i < 10; ++i) frame({});
  const bool menu_open = menu::host(ctx).any_open();
  const int menu_vertices = vertices();
  const std::vector<double> menu_ms = timed();

  std::printf("root view at 1420x880, startup sheet (%s, %d vertices): median %.3f ms, p95 %.3f ms (target 2)\n",
              sheet ? "shown" : "NOT SHOWN", sheet_vertices, sheet_ms[kFrames / 2], sheet_ms[kFrames * 95 / 100]);
  std::printf("root view, File menu open (%s, %d vertices): median %.3f ms, p95 %.3f ms (target 2)\n",
              menu_open ? "open" : "NOT OPEN", menu_vertices, menu_ms[kFrames / 2], menu_ms[kFrames * 95 / 100]);
  return sheet && menu_open ? 0 : 1;
}
