#pragma once
// Whole frames through a real window (OpenGL under Xvfb), shared by the UI benchmarks.
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wenlo_kit/host/window_host.hpp"

namespace bench_common {

// A window of this size on a scripted clock, so frames never wait for the display; prints why
// under `what` and gives null when it cannot open.
inline std::unique_ptr<wenlo_kit::WindowHost> open_bench_window(float width, float height, const std::string& what) {
  wenlo_kit::WindowOptions options;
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
