// The kit platform layer's per-frame costs: the 230 icons at 20 px written into a Dear ImGui draw
// list (a gallery's worth of icons in one frame), and one toolkit-memory read or write.
#include <cstdio>

#include "bench_common/timing.hpp"
#include "imgui.h"
#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/memory/kit_memory.hpp"
#include "wenlo_kit/memory/motion.hpp"
#include "wenlo_kit/ui/context.hpp"

namespace {

using namespace wenlo_kit;

constexpr int kCalls = 1'000'000;
volatile float sink = 0;

}  // namespace

int main() {
  Context ctx;  // headless: an ImGui context with its atlas, as the window has
  ctx.run_frame(RawInput{}, {});  // a first frame sets up the draw lists' shared tessellation data
  ImGui::SetCurrentContext(ctx.imgui());
  ImDrawList list(ImGui::GetDrawListSharedData());
  std::size_t vertices = 0;
  const double icons = bench_common::best_seconds(50, [&] {
    list._ResetForNewFrame();
    list.PushTextureID(ImGui::GetIO().Fonts->TexID);
    list.PushClipRectFullScreen();
    Canvas canvas(&list);
    Painter painter(&canvas, nullptr, nullptr, WidgetId::none(), Rect::everything());
    for (int code = 0; code < kIconCount; ++code) {
      const float x = static_cast<float>(code % 20) * 24.0f, y = static_cast<float>(code / 20) * 24.0f;
      paint_icon(static_cast<IconCode>(code), painter, Rect::from_min_size({x, y}, {20, 20}), Color32::white());
    }
    vertices = static_cast<std::size_t>(list.VtxBuffer.Size);
    return vertices > 0;
  });

  KitMemory memory;
  WidgetId ids[1024];
  for (int i = 0; i < 1024; ++i) {
    ids[i] = WidgetId::from_string("row").with(static_cast<std::uint64_t>(i));
    memory.put<float>(ids[i], static_cast<float>(i));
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
      sink = sink + motion::hover_state(memory, ids[i & 1023].child("dk-hover"), (i & 64) != 0, i * 0.016);
    }
    return true;
  });
  if (icons < 0) {
    std::printf("the icons wrote nothing into the draw list\n");
    return 1;
  }
  std::printf("230 icons at 20 px into a draw list: %.3f ms (target < 1.5), %zu vertices\n", icons * 1e3, vertices);
  std::printf("memory get: %.1f ns per call\n", get * 1e9 / kCalls);
  std::printf("memory put: %.1f ns per call\n", put * 1e9 / kCalls);
  std::printf("hover fade step (child id, get and put): %.1f ns per call\n", hover * 1e9 / kCalls);
  return 0;
}
