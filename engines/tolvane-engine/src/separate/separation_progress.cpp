/*
 * Translates the separation backend's progress records into the job progress shown to a user. Each
 * record yields a message, a coarser job stage and a fraction scaled into the share of the job
 * that separation occupies. Window numbers are added only while windows are being processed.
 */
#include <cmath>
#include <limits>

#include "tolvane_engine/separate/separation_driver.hpp"

namespace tolvane_engine {

using demix_core::SeparationStage;

namespace {

// Several backend stages share one job stage, so the message tells them apart. The switch has no
// default, which lets a compiler warn about a new stage; a value outside the listed ones falls
// through to Other.
JobStage job_stage(SeparationStage stage) {
  switch (stage) {
    case SeparationStage::DecodingSource: return JobStage::Decoding;
    case SeparationStage::Preparing:
    case SeparationStage::VerifyingModel:
    case SeparationStage::LoadingModel: return JobStage::LoadingModel;
    case SeparationStage::Separating:
    case SeparationStage::Finalizing:
    case SeparationStage::Finished: return JobStage::Separating;
  }
  return JobStage::Other;
}

}  // namespace

std::string separation_progress_message(const demix_core::SeparationProgress& record) {
  switch (record.stage) {
    case SeparationStage::DecodingSource: return "Decoding source audio";
    case SeparationStage::Preparing: return "Preparing audio for drum separation";
    case SeparationStage::VerifyingModel: return "Verifying HTDemucs drum model";
    case SeparationStage::LoadingModel: return "Loading HTDemucs drum model";
    case SeparationStage::Separating:
      // Both numbers are needed for the "window 3 of 12" form; with either absent the plain text
      // is used.
      if (record.window && record.windows) {
        return "Separating drum stem \u00b7 window " + std::to_string(*record.window) + " of " +
               std::to_string(*record.windows);
      }
      return "Separating drum stem";
    case SeparationStage::Finalizing: return "Finalizing separated drum stem";
    case SeparationStage::Finished: return "Drum stem separation finished";
  }
  return {};
}

float separation_overall_fraction(float backend_fraction) {
  // The backend's value is clamped first, so a stray 1.2 counts as 1 and cannot pass the end of
  // the span. An input of 0.5 lands halfway through it, and NaN becomes 0 through fmax.
  return kSeparationStartFraction + kSeparationFractionSpan * std::fmin(std::fmax(backend_fraction, 0.0f), 1.0f);
}

JobProgress separation_job_progress(const demix_core::SeparationProgress& record) {
  JobProgress progress{separation_progress_message(record), separation_overall_fraction(record.fraction),
                       job_stage(record.stage)};
  // Both numbers or neither; a count past 32 bits is not shown.
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint32_t>::max();
  if (record.stage == SeparationStage::Separating && record.window && record.windows && *record.window <= kMost &&
      *record.windows <= kMost) {
    progress.window = static_cast<std::uint32_t>(*record.window);
    progress.windows = static_cast<std::uint32_t>(*record.windows);
  }
  return progress;
}

}  // namespace tolvane_engine
