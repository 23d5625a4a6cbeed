/*
 * Maps a job's progress to the stage shown on the busy overlay, and that stage to its step in a
 * list of three or five. Window counts are passed on just for separation; the other stages carry
 * zeros.
 */
#include "tolvane_app_core/busy_stage.hpp"

#include <array>

namespace tolvane_app_core {

BusyStage BusyStage::of(const tolvane_engine::JobProgress& progress) {
  using tolvane_engine::JobStage;
  switch (progress.stage) {
    case JobStage::Decoding: return {kStageDecode, 0, 0};
    case JobStage::LoadingModel: return {kStageLoadModel, 0, 0};
    case JobStage::Separating: return {kStageSeparate, progress.window, progress.windows};
    // Until detection begins a moment later; the job runner takes the separation stages off the
    // overlay's list (`separates`).
    case JobStage::SeparationUnavailable: return {kStageSeparate, 0, 0};
    case JobStage::Detecting: return {kStageDetect, 0, 0};
    case JobStage::Spelling: return {kStageEngrave, 0, 0};
    case JobStage::Other: return {kStageOther, 0, 0};
  }
  return {kStageOther, 0, 0};
}

std::uint32_t BusyStage::current_index(const BusyStage& stage, bool separates) {
  // Indexed by stage kind. Without separation, kinds 1, 2, 3 and 5 share step 1, while kind 4 is
  // step 2; with separation kind 4 is step 4.
  static constexpr std::array<std::uint32_t, 6> kThree = {0, 1, 1, 1, 2, 1};
  static constexpr std::array<std::uint32_t, 6> kFive = {0, 1, 2, 3, 4, 2};
  // An unknown kind is treated as the other stage, which keeps the lookup inside the tables.
  const std::size_t kind = stage.kind < 6 ? stage.kind : kStageOther;
  return separates ? kFive[kind] : kThree[kind];
}

}  // namespace tolvane_app_core
