#pragma once
// The modal sheet of a long job: animated tile, title, percentage, status, a determinate or
// sweeping bar, the elapsed clock, the stages and, when the job can be cancelled, a cancel
// button. The caller builds it every frame from the job's progress.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "wenlo_kit/i18n/dialog_texts.hpp"
#include "wenlo_kit/icons/icon_code.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

enum class StageState : std::uint8_t { Pending = 0, Active = 1, Done = 2, Failed = 3 };

struct ProgressStage {
  std::string_view label;
  StageState state = StageState::Pending;
};

struct ProgressDialog {
  std::optional<float> progress;  // 0..1; none: indeterminate
  WidgetId id;
  std::string_view title;
  std::string_view status;  // blank: "Working…"
  std::span<const ProgressStage> stages;
  std::optional<std::string_view> detail;  // blank counts as none
  std::optional<std::string_view> note;    // blank counts as none
  std::optional<std::string_view> cancel_label;
  float elapsed = 0.0f;  // seconds
  float width = 520.0f;  // not finite: 520; else at least 240
  bool cancellable = false;
  bool cancelling = false;
  IconCode icon = kNoIcon;

  // True in the frame a cancel request is delivered (once, also from a discarded pass).
  bool show(Context& ctx) const { return show_sheet(ctx); }
  bool show_sheet(Context& ctx) const;
};

namespace progress {

// Header row, status line, bar and elapsed row; can_cancel keeps room for the close button.
void bar(Ui& ui, const ProgressDialog& dialog, const DialogTexts& texts, bool can_cancel);
// The stages with their markers and connectors; nothing without stages.
void stage_track(Ui& ui, const ProgressDialog& dialog);
// The footer's row: the cancel button, or "Cancelling…" with a spinner; true when pressed.
bool cancel_row(Ui& ui, const ProgressDialog& dialog, const DialogTexts& texts, std::string_view cancel_label);
// The fill of a bar w px wide at the smoothed fraction s: none at 0.001 or less, else at least 8.
std::optional<float> fill_width(float s, float w);

}  // namespace progress
}  // namespace wenlo_kit
