// The whole workspace page (transport strip, waveform, score panel, groove grid and mixer dock)
// of a 1420 x 880 window during playback of the demo groove for 600 frames. First the kit's own
// work per frame without a window, then the same frames through OpenGL 3 in a window, which this
// program opens under xvfb-run when no display is set.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_common/timing.hpp"
#include "bench_common/window_bench.hpp"
#include "tolvane_engine/domain/demo_project.hpp"
#include "tolvane_views/workspace/page.hpp"
#include "wenlo_kit/host/window_host.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace {

using namespace wenlo_kit;

constexpr int kFrames = 600;
constexpr float kWidth = 1420.0f, kHeight = 807.0f;  // between the title bar and the status strip

struct Run {
  tolvane_engine::ProjectState project = tolvane_engine::build_demo_project();
  tolvane_app_core::UiState state;
  tolvane_app_core::ViewModel model;
  int frame = 0;

  // Frame i: 30 ms further into the groove, looping over its length.
  void draw(Ui& ui) {
    const std::uint64_t length = std::max<std::uint64_t>(project.score->duration_ms, 1);
    project.playing = true;
    project.playback_position_ms = (static_cast<std::uint64_t>(frame) * 30) % length;
    model.project = &project;
    theme::apply_key_to_ui(make_theme_key(KitAccent::Orange, ThemePreference::Dark, false, false), ui);
    tolvane_app_core::ActionList actions;
    UiBuilder b;
    b.max_rect = Margin{12.0f, 12.0f, 8.0f, 8.0f}.shrink(ui.max_rect());
    b.layout = Layout::top_down(Align::Min);
    Ui page(ui, b);
    tolvane_views::page::page_content(page, model, state, actions);
    ++frame;
  }
};

int headless() {
  Run run;
  const auto ms = bench_common::time_headless_frames(kFrames, kWidth, kHeight, [&](Ui& ui) { run.draw(ui); });
  std::printf("workspace page, demo groove (%zu hits), %d frames of playback, %.0f x %.0f\n",
              run.project.score->events.size(), kFrames, kWidth, kHeight);
  bench_common::report_frames("kit work per frame (no GL)", ms, "60 fps budget 16.7 ms");
  return 0;
}

int windowed() {
  auto host = bench_common::open_bench_window(kWidth, kHeight, "through OpenGL 3");
  if (!host) return 1;
  Run run;
  const auto ms = bench_common::time_window_frames(*host, kFrames, [&](Ui& ui) { run.draw(ui); });
  bench_common::report_frames("whole frame through OpenGL 3 (Mesa)", ms, "60 fps budget 16.7 ms");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--window") return windowed();
  headless();
  std::fflush(stdout);
  const std::string self = argv[0];
  if (std::getenv("DISPLAY") != nullptr) return windowed();
  if (!bench_common::shell("xvfb-run -a '" + self + "' --window")) std::printf("through OpenGL 3: xvfb-run failed\n");
  return 0;
}
