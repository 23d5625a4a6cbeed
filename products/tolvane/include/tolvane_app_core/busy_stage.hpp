#pragma once
// The busy overlay's record of a running decode or transcription, and the processing stage
// read from the worker's free-text progress labels.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane_app_core {

enum BusyStageKind : std::uint32_t { kStageDecode = 0, kStageLoadModel, kStageSeparate, kStageDetect, kStageEngrave, kStageOther };

struct BusyStage {
  std::uint32_t kind = kStageDecode;
  std::uint32_t window = 0;   // separation window number, when the label carried one
  std::uint32_t windows = 0;
  bool operator==(const BusyStage&) const = default;

  // The stage a progress label names; unnamed labels count as engraving from 0.82 on.
  static BusyStage classify(std::string_view label, float fraction);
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
