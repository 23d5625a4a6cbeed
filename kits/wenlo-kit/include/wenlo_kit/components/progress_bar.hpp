#pragma once
// The progress bar: an optional label and value text over a rounded track whose fill glides to
// the fraction done, or a sweeping segment while the work has no measurable progress.
#include <cmath>
#include <optional>
#include <string_view>

#include "wenlo_kit/components/button.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

struct ProgressBar {
  std::optional<std::string_view> label = std::nullopt;
  std::optional<std::string_view> value_text = std::nullopt;  // replaces the percentage
  std::string_view id_source = {};
  float progress = 0.0f;  // 0..1
  float bar_height = 8.0f;
  Intent intent = Intent::Accent;
  bool indeterminate = false;
  bool show_value = false;  // the percentage when no value text is given

  // A finite height, clamped to 3..14; anything else changes nothing.
  ProgressBar& height(float h) {
    if (std::isfinite(h)) bar_height = std::fmin(std::fmax(h, 3.0f), 14.0f);
    return *this;
  }
};

// What the bar's drawing receives, prepared by progress_bar::show.
struct ProgressBarBody {
  float progress = 0.0f;
  float fill = 0.0f;  // the eased fill shown
  bool indeterminate = false;
  bool show_value = false;
  std::optional<std::string_view> label = std::nullopt;
  std::optional<std::string_view> value_text = std::nullopt;
  float height = 8.0f;
  Color32 tone = {};
  Color32 track_a = {};
  Color32 track_b = {};
  Color32 label_color = {};
  Color32 value_color = {};
  bool dark = true;
  bool reduced_motion = false;
  WidgetId id = {};
};

// The heading row and the bar; returns the bar slot's response.
Response progress_bar_body(Ui& ui, const ProgressBarBody& body);

namespace progress_bar {
// Returns the response of the bar's child scope.
Response show(const ProgressBar& bar, Ui& ui);
}  // namespace progress_bar

}  // namespace wenlo_kit
