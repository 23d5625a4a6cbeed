// The groove grid, then the score view (bench_score.cpp), following the playhead across a
// 500-measure score (6,000 hits) for 600 frames; the grid's zoom sweeps 0.5 .. 2.5. First the kit's own work per frame (layout, paint
// recording into Dear ImGui draw lists, input), without a window; then the same frames drawn
// through OpenGL 3 in a window, which this program opens under xvfb-run when no display is set.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_common/timing.hpp"
#include "bench_common/window_bench.hpp"
#include "bench_score.hpp"
#include "long_score.hpp"
#include "tolvane_views/views_state.hpp"
#include "tolvane_views/workspace/grid.hpp"
#include "wenlo_kit/host/window_host.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace {

using namespace wenlo_kit;
using bench_views::kMeasures;
using bench_views::long_project;

constexpr int kFrames = 600;
constexpr float kWidth = 1000.0f, kHeight = 330.0f;

struct Run {
  tolvane_engine::ProjectState project = long_project();
  tolvane_app_core::UiState state;
  tolvane_app_core::ViewModel model;
  int frame = 0;

  // Frame i: the playhead 1.6 s further (the grid scrolls with it), the zoom one step along.
  void draw(Ui& ui) {
    project.playback_position_ms = static_cast<std::uint64_t>(frame) * 1600;
    tolvane_views::views_state(state).grid_zoom = 0.5f + 2.0f * static_cast<float>(frame) / (kFrames - 1);
    model.project = &project;
    theme::apply_key_to_ui(make_theme_key(KitAccent::Orange, ThemePreference::Dark, false, false), ui);
    tolvane_app_core::ActionList actions;
    tolvane_views::grid::groove_grid_view(ui, model, state, actions);
    ++frame;
  }
};

int headless() {
  Run run;
  const auto ms = bench_common::time_headless_frames(kFrames, kWidth, kHeight, [&](Ui& ui) { run.draw(ui); });
  std::printf("groove grid, %llu measures, %zu hits, %d frames, zoom 0.5..2.5, following the playhead\n",
              static_cast<unsigned long long>(kMeasures), run.project.score->events.size(), kFrames);
  bench_common::report_frames("kit work per frame (no GL)", ms, "target p95 < 2 ms");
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
  if (argc > 1 && std::string(argv[1]) == "--window") {
    const int grid = windowed();
    return bench_views::score_windowed() != 0 ? 1 : grid;
  }
  headless();
  bench_views::score_headless();
  std::fflush(stdout);
  const std::string self = argv[0];
  if (std::getenv("DISPLAY") != nullptr) return windowed() != 0 || bench_views::score_windowed() != 0;
  if (!bench_common::shell("xvfb-run -a '" + self + "' --window")) std::printf("through OpenGL 3: xvfb-run failed\n");
  return 0;
}
