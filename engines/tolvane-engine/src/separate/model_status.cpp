/*
 * Reports whether drum separation can run, as a status with a mode, a ready flag and a message.
 * The runtime is looked up from the resolved model, so the model comes first, and a failure of
 * either falls back to onset analysis.
 */
#include "tolvane_engine/separate/model_status.hpp"

#include "onnx_core/resource_roots.hpp"

namespace tolvane_engine {

SeparationModelStatus model_status() {
  const std::string name = "HTDemucs FT Drums";
  auto model = onnx_core::resolve_htdemucs_model();
  if (!model) {
    return {"onset-fallback", name, false,
            model.error() + " Onset classification remains available for isolated drum tracks."};
  }
  auto runtime = onnx_core::resolve_onnxruntime(*model);
  if (!runtime) {
    return {"onset-fallback", name, false, "ONNX Runtime unavailable (" + runtime.error() + "); onset analysis remains ready."};
  }
  return {"htdemucs-ort+onset", name, true, "Local offline HTDemucs drum separation and transient classifier ready."};
}

}  // namespace tolvane_engine
