#pragma once
// Frames of the UI benchmarks: headless ones, and whole ones through a real window (OpenGL under
// Xvfb).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wenlo_kit/host/window_host.hpp"
#include "wenlo_kit/ui/context.hpp"

namespace bench_common {

// A window of this size on a scripted clock, so frames never wait for the display; prints why
// under `what` and gives null when it cannot open.
inline std::unique_ptr<wenlo_kit::WindowHost> open_bench_window(float width, float height, const std::string& what) {
  wenlo_kit::WindowOptions options;
  options.title = "Tolvane";
  options.width = static_cast<int>(width);
  options.height = static_cast<int>(height);
  options.scripted_clock = true;
  options.watch_desktop_theme = false;
  auto host = wenlo_kit::WindowHost::open(options);
  if (!host) {
    std::printf("%s: %s\n", what.c_str(), to_string(host.error()).c_str());
    return nullptr;
  }
  return std::move(*host);
}

// Median and p95 of frame times in one line.
inline void report_frames(const char* what, std::vector<double> ms, const char* target) {
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2], p95 = ms[ms.size() * 95 / 100];
  std::printf("%-36s median %6.3f ms   p95 %6.3f ms   (%s)\n", what, median, p95, target);
}

// Milliseconds of each of `frames` headless frames of a width × height screen drawing `draw`,
// on a 60 Hz clock.
inline std::vector<double> time_headless_frames(int frames, float width, float height,
                                                const std::function<void(wenlo_kit::Ui&)>& draw) {
  wenlo_kit::Context ctx;
  std::vector<double> ms;
  for (int i = 0; i < frames; ++i) {
    wenlo_kit::RawInput raw;
    raw.time = i / 60.0;
    raw.screen_rect = wenlo_kit::Rect::from_min_size({}, {width, height});
    const auto start = std::chrono::steady_clock::now();
    ctx.run_frame(std::move(raw), [&](wenlo_kit::Ui& ui) { draw(ui); });
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return ms;
}

// Milliseconds of each of `frames` window frames drawing `draw`.
inline std::vector<double> time_window_frames(wenlo_kit::WindowHost& host, int frames,
                                              const std::function<void(wenlo_kit::Ui&)>& draw) {
  std::vector<double> ms;
  for (int i = 0; i < frames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    host.run_frame([&](wenlo_kit::Ui& ui) { draw(ui); }, false);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return ms;
}

}  // namespace bench_common
