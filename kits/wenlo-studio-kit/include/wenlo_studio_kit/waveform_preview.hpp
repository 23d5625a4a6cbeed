#pragma once
// A compact overview of a whole recording: level bars, the playhead, a loop band, seeking by
// pointer and arrow keys, and a time ruler to go under it.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wenlo_kit/core/widget_id.hpp"
#include "wenlo_kit/ui/response.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_studio_kit {

struct WaveformPreview {
  std::optional<float> playhead_fraction;  // 0..1 of the shown span
  wenlo_kit::WidgetId id;
  std::vector<float> levels;  // magnitudes 0..1; above 1 counts as 1, non-finite ones are skipped
  std::string label = "Waveform preview";
  std::pair<double, double> window{0.0, 1.0};
  float pad_left = 4.0f;
  float pad_right = 4.0f;
  std::optional<std::pair<float, float>> loop;  // ordered fractions, end inclusive
  float height_points = 64.0f;
  bool interactive = true;
  std::uint8_t style = 2;  // bars

  WaveformPreview& height(float h);        // clamped to 28..220; not finite: unchanged
  WaveformPreview& playhead(float f);      // clamped to 0..1; not finite: unchanged
  WaveformPreview& loop_range(float a, float b);
};

struct WaveformOutput {
  wenlo_kit::Response response;
  std::optional<float> pointer_fraction;  // while pressed, clicked or dragged
};

WaveformOutput waveform_preview_ui(const WaveformPreview& config, wenlo_kit::Ui& ui);

namespace waveform_preview {

// The arrow, Home and End presses of this frame on the focused widget, applied in order from
// position: arrows step 10 ms (Shift 1000, Alt 1); Home 0, End total. The new position when any
// press matched; matching presses are consumed. A click or drag gives the widget focus.
std::optional<std::uint64_t> keyboard_seek(const WaveformOutput& output, wenlo_kit::Ui& ui, std::uint64_t position_ms,
                                           std::uint64_t total_ms);

// The ruler step for a span over a width: about one tick per 75 points.
std::uint64_t ruler_step_ms(double span_ms, float width);
// A tick's label: "2:05", "1:02:05", "0:01.50" (hundredths when the step is under a second),
// with the decimal separator given.
std::string ruler_label(std::uint64_t t_ms, std::uint64_t step_ms, char decimal_separator);

// The 22-point row under the widget: baseline, ticks and time labels over x0 .. x1.
void paint_ruler(wenlo_kit::Ui& ui, float x0, float x1, double start_ms, double end_ms, char decimal_separator);

}  // namespace waveform_preview
}  // namespace wenlo_studio_kit
