/*
 * Fills the worker's service table with the model and runtime searches and the default analysis
 * services; no search runs until an entry is called.
 */
#include "onnx_core/resource_roots.hpp"
#include "tolvane_engine/worker/background_worker.hpp"

namespace tolvane_engine {

WorkerServices default_worker_services() {
  WorkerServices services;
  services.resolve_model = [] { return onnx_core::resolve_htdemucs_model(); };
  services.resolve_runtime = [](const std::filesystem::path& model) { return onnx_core::resolve_onnxruntime(model); };
  services.analysis = default_analysis_services();
  return services;
}

}  // namespace tolvane_engine
