/*
 * Turns session enums into their names and supplies the default quantization text and model
 * status.
 */
#include "tolvane_engine/domain/session_records.hpp"

namespace tolvane_engine {

// The enumerator's value is the index, so the name table must keep the enum's order.
std::string_view to_string(InputKind kind) { return kInputKindNames[static_cast<std::size_t>(kind)]; }
std::string_view to_string(AuditionMode mode) { return kAuditionModeNames[static_cast<std::size_t>(mode)]; }

std::string default_quantization() { return "1/16"; }

AnalysisModelStatus default_model_status() {
  return AnalysisModelStatus{"htdemucs-ort+onset", "HTDemucs FT Drums + Transient Classifier", true,
                             "Local offline drum separation and transient analysis ready."};
}

}  // namespace tolvane_engine
