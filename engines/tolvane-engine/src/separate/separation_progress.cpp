#include <cmath>

#include "tolvane_engine/separate/separation_driver.hpp"

namespace tolvane_engine {

using demix_core::SeparationStage;

std::string separation_progress_message(const demix_core::SeparationProgress& record) {
  switch (record.stage) {
    case SeparationStage::DecodingSource: return "Decoding source audio";
    case SeparationStage::Preparing: return "Preparing audio for drum separation";
    case SeparationStage::VerifyingModel: return "Verifying HTDemucs drum model";
    case SeparationStage::LoadingModel: return "Loading HTDemucs drum model";
    case SeparationStage::Separating:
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
  return 0.1f + 0.44f * std::fmin(std::fmax(backend_fraction, 0.0f), 1.0f);
}

}  // namespace tolvane_engine
