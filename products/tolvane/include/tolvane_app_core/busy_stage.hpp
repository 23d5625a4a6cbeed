#pragma once
// The busy overlay's record of a running decode or transcription, and the processing stage it
// shows, taken from the stage the worker reports with each progress event.
#include <cstdint>
#include <optional>
#include <string>

#include "tolvane_engine/domain/job_progress.hpp"

namespace tolvane_app_core {

enum BusyStageKind : std::uint32_t { kStageDecode = 0, kStageLoadModel, kStageSeparate, kStageDetect, kStageEngrave, kStageOther };

struct BusyStage {
  std::uint32_t kind = kStageDecode;
  std::uint32_t window = 0;   // separation window number, when the worker reported one
  std::uint32_t windows = 0;
  bool operator==(const BusyStage&) const = default;

  // The overlay's stage for a progress report; only separation keeps its window numbers.
  static BusyStage of(const tolvane_engine::JobProgress& progress);
  // Index in the overlay's stage list: three stages, or five when the job separates.
  static std::uint32_t current_index(const BusyStage& stage, bool separates);
};

struct BusyOverlay {
  std::string label;
  std::optional<std::string> detail;  // a file name or the document title
  BusyStage stage;
  float fraction = 0.0f;
  float elapsed_s = 0.0f;
  bool separates = false;
  bool cancellable = false;
  bool operator==(const BusyOverlay&) const = default;
};

}  // namespace tolvane_app_core
