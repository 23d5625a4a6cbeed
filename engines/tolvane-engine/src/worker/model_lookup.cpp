/*
 * Searches for the model, then for a runtime using the model's path, and turns an unset search
 * function or a failed search into text.
 */
#include "model_lookup.hpp"

namespace tolvane_engine::worker_detail {

ModelLookup look_up_model(const WorkerServices& services) {
  ModelLookup lookup;
  auto model = services.resolve_model ? services.resolve_model()
                                      : base_core::unexpected(std::string("no model search configured"));
  if (!model) {
    lookup.failure = std::move(model).error();
    // Without a model path there is nothing to pass to the runtime search, so it is skipped.
    return lookup;
  }
  lookup.model_path = std::move(*model);
  auto runtime = services.resolve_runtime ? services.resolve_runtime(*lookup.model_path)
                                          : base_core::unexpected(std::string("no runtime search configured"));
  if (runtime) {
    lookup.runtime = std::move(*runtime);
  } else {
    // The model path stays set, so a result can hold a model without a runtime.
    lookup.failure = "ONNX Runtime unavailable: " + std::move(runtime).error();
  }
  return lookup;
}

}  // namespace tolvane_engine::worker_detail
