// Per-frame cost of the kit's heaviest dialogs, headless as the tests run them: the startup
// sheet with ten 200-character recent paths (every row elides its name and folder), and the
// shortcuts dialog while its filter changes every frame. Budget 0.5 ms a frame each.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_common/timing.hpp"
#include "wenlo_kit/dialogs/shortcuts/shortcuts_dialog.hpp"
#include "wenlo_kit/dialogs/startup/startup_dialog.hpp"
#include "wenlo_kit/fonts/fonts.hpp"
#include "wenlo_kit/memory/dialog_state.hpp"
#include "wenlo_kit/ui/context.hpp"

namespace {

using namespace wenlo_kit;

constexpr int kFrames = 200;

// Input for one frame at t seconds, on a screen whose size stays the same for every frame of both
// dialogs.
RawInput frame_input(double t) {
  RawInput raw;
  raw.time = t;
  raw.screen_rect = Rect::from_min_size({}, {1420, 880});
  return raw;
}

// Seconds per frame over kFrames frames, best of several runs.
template <class Ui>
double per_frame(Context& ctx, double& t, Ui&& ui) {
  // The clock is advanced through the reference t, so it keeps rising from these warm-up frames
  // into the timed ones and on into the next call. One call draws 10 + 5 × 200 = 1010 frames.
  for (int i = 0; i < 10; ++i) ctx.run_frame(frame_input(t += 1.0 / 60.0), ui);  // fonts baked, areas measured
  // The work cannot report failure, so the -1 result never arises here. The fastest batch is
  // divided by its frame count: 0.02 s for 200 frames is 0.1 ms each.
  return bench_common::best_seconds(5, [&] {
           for (int i = 0; i < kFrames; ++i) ctx.run_frame(frame_input(t += 1.0 / 60.0), ui);
           return true;
         }) /
         kFrames;
}

}  // namespace

int main() {
  // Both dialogs run in this one context, so the second measurement starts with whatever the first
  // left in it.
  Context ctx;
  register_fonts(ctx);
  double t = 0.0;

  std::vector<std::string> recent;
  for (int i = 0; i < 10; ++i) {
    // This prefix is 51 characters long; seven rounds of 19-character padding take it to 184.
    std::string path = "/home/someone/Music/Sessions/2026/rehearsal-room-" + std::to_string(i) + "/";
    while (path.size() < 170) path += "takes-and-overdubs/";
    path += "groove " + std::to_string(i) + " with a long descriptive name.tolv";
    // The file name brings the path to 226 characters, and the cut leaves every entry at exactly
    // 200.
    path.resize(200);
    recent.push_back(path);
  }
  const std::array<StartupAction, 2> actions{{{"Separate and transcribe", "open_song", "Transcribe a Song", 104, true},
                                              {std::nullopt, "open_project", "Open Project", 51, false}}};
  StartupDialog startup;
  startup.id = WidgetId::from_string("tolvane-startup");
  startup.title = "Tolvane";
  startup.subtitle = "Offline drum transcription";
  startup.actions = actions;
  startup.recent = recent;
  startup.explore_label = "";
  const double startup_s = per_frame(ctx, t, [&](Ui& ui) { startup.show(ui.ctx()); });

  std::vector<ShortcutRow> rows;
  std::vector<std::string> texts;
  texts.reserve(80);
  for (int i = 0; i < 40; ++i) texts.push_back("Action number " + std::to_string(i) + " of the table");
  // Runs after texts is completely filled, so no later growth of that vector can move a string
  // while a row is using it.
  for (int i = 0; i < 40; ++i) rows.push_back({i % 2 == 0 ? "Cmd+Shift+K / Ctrl+Alt+K" : "Space", texts[i]});
  // Rows 0 to 19 go to the first section and 20 to 39 to the second. The spans point into rows, so
  // it must not grow from here on.
  const std::array<ShortcutSection, 2> sections{{{"Transport", std::span(rows).subspan(0, 20), 104},
                                                 {"Editing", std::span(rows).subspan(20, 20), 30}}};
  ShortcutsDialog shortcuts;
  shortcuts.id = WidgetId::from_string("tv-shortcuts-modal");
  shortcuts.sections = sections;
  shortcuts.width = 620;
  const std::array<const char*, 4> queries{"a", "ac", "act", "ctrl"};
  int n = 0;
  const double shortcuts_s = per_frame(ctx, t, [&](Ui& ui) {
    // n counts warm-up frames too and cycles a, ac, act, ctrl, so no two consecutive frames have
    // the same filter. The text is set before show, within the timed work.
    shortcuts::search_set(ui.ctx(), shortcuts.id, queries[static_cast<std::size_t>(n++) % queries.size()], std::nullopt);
    shortcuts.show(ui.ctx());
  });

  std::printf("startup sheet, 10 recent paths of 200 characters: %.3f ms a frame (budget 0.5)\n", startup_s * 1e3);
  std::printf("shortcuts dialog, 40 rows, filter changing every frame: %.3f ms a frame (budget 0.5)\n",
              shortcuts_s * 1e3);
  return 0;
}
