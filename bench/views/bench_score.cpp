// The score view on a 500-measure score (6,000 hits) for 600 frames: playback runs through the
// whole score so the view follows it system by system, while the staff zoom steps through its
// presets. Frames that lay the score out again are reported apart from the others, and the
// layout itself is timed on its own.
#include "bench_score.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_common/window_bench.hpp"
#include "long_score.hpp"
#include "tolvane_views/score/score_view.hpp"
#include "wenlo_kit/fonts/fonts.hpp"
#include "wenlo_kit/host/window_host.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_notation_kit/staff_zoom.hpp"

namespace bench_views {
namespace {

using namespace wenlo_kit;
namespace zoom = wenlo_notation_kit::staff_zoom;

// Also the divisor for the playhead and the zoom in Run::draw, so one run of this many frames
// covers the whole score and every preset.
constexpr int kFrames = 600;
constexpr float kWidth = 1180.0f, kHeight = 560.0f;

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// State that lasts across the frames of one run. The layout cache lives in state, so a fresh Run
// starts without the layouts of an earlier one.
struct Run {
  tolvane_engine::ProjectState project = long_project();
  tolvane_app_core::UiState state;
  tolvane_app_core::ViewModel model;
  int frame = 0;
  bool relaid = false;  // this frame built a new layout

  void draw(Ui& ui) {
    const double total_ms = static_cast<double>(kMeasures) * 2000.0;
    // The score lasts 500 x 2000 = 1,000,000 ms. Frame 300 stands at 500,000 ms and frame 599 at
    // 998,333 ms, so the playhead never reaches the end.
    project.playback_position_ms = static_cast<std::uint64_t>(total_ms * frame / kFrames);
    // Splits the run into equal stretches, one per preset. With five presets, frames 0 to 119
    // would use index 0 and frame 599 index 4; the index stays in range while frame is below
    // kFrames.
    state.score_zoom = zoom::ZOOM_PRESETS[static_cast<std::size_t>(frame * zoom::ZOOM_PRESETS.size() / kFrames)];
    model.project = &project;
    theme::apply_key_to_ui(make_theme_key(KitAccent::Orange, ThemePreference::Dark, false, false), ui);
    // Kept for comparison after the view call: a different cached layout then means the view
    // replaced it during this frame.
    const auto before = state.layout_cache.layout;
    // A new list each frame, dropped afterwards: no action the view asks for is carried out, so
    // playback and zoom follow the frame number alone.
    tolvane_app_core::ActionList actions;
    tolvane_views::score::score_view_ui(ui, model, state, actions);
    relaid = state.layout_cache.layout != before;
    ++frame;
  }
};

void report(const char* what, std::vector<double> ms, const char* target) {
  // A group can be empty, and the median and ms.size() - 1 below need at least one entry.
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  // For 600 times the p95 is entry 570; for 5 it is entry 4, the slowest. With an even count the
  // median is the upper of the two middle entries.
  const double median = ms[ms.size() / 2], p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
  std::printf("%-44s median %7.3f ms   p95 %7.3f ms   n %3zu (%s)\n", what, median, p95, ms.size(), target);
}

// frame must call run.draw once per call, since run.relaid is read right after it to choose the
// group for that time.
template <class Frame>
void run_frames(Run& run, Frame&& frame, const char* kind) {
  std::vector<double> steady, relayout;
  for (int i = 0; i < kFrames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    frame(i);
    (run.relaid ? relayout : steady).push_back(ms_since(start));
  }
  std::string label = std::string(kind) + ", frames without layout";
  report(label.c_str(), steady, "target p95 < 2 ms; budget 16.7 ms");
  label = std::string(kind) + ", frames that lay out again";
  report(label.c_str(), relayout, "one per zoom step");
}

}  // namespace

int score_headless() {
  Context ctx;
  register_score_music_font(ctx);
  Run run;
  std::printf("score view, %llu measures, %zu hits, %d frames, following the playhead, zoom through %zu presets\n",
              static_cast<unsigned long long>(kMeasures), run.project.score->events.size(), kFrames,
              zoom::ZOOM_PRESETS.size());
  run_frames(run, [&](int i) {
    RawInput raw;
    // The clock given to the kit advances by 1/60 s per frame however long the frame really took,
    // so time-based behaviour is the same on every machine.
    raw.time = i / 60.0;
    raw.screen_rect = Rect::from_min_size({}, {kWidth, kHeight});
    ctx.run_frame(std::move(raw), [&](Ui& ui) { run.draw(ui); });
  }, "kit work (no GL)");

  std::vector<double> layout_ms;
  for (std::uint16_t z : zoom::ZOOM_PRESETS) {
    // Built before the clock starts, so only layout_score itself is timed.
    const auto metrics = tolvane_engine::ScoreLayoutMetrics::create(kWidth, zoom::zoom_scale(z), 3);
    const auto start = std::chrono::steady_clock::now();
    const auto layout = tolvane_engine::layout_score(*run.project.score, metrics);
    layout_ms.push_back(ms_since(start));
    // A layout without measures would make the timing meaningless, so the benchmark fails instead
    // of reporting it.
    if (layout.measures.empty()) return 1;
  }
  report("layout_score alone, one per preset", layout_ms, "only when revision, grid, width or zoom change");
  return 0;
}

// Repeats the frames with a new context and Run, so playback starts again from the beginning.
// Returns 1 if the window cannot be opened.
int score_windowed() {
  auto host = bench_common::open_bench_window(kWidth, kHeight, "score through OpenGL 3");
  if (!host) return 1;
  register_score_music_font(host->ctx());
  Run run;
  run_frames(run, [&](int) { host->run_frame([&](Ui& ui) { run.draw(ui); }, false); }, "whole frame, OpenGL 3 (Mesa)");
  return 0;
}

}  // namespace bench_views
