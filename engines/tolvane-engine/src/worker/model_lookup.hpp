#pragma once
// The model and runtime search a transcription starts with; failures are kept as text so the
// analysis can say why separation was not possible.
#include <filesystem>
#include <optional>
#include <string>

#include "onnx_core/runtime_location.hpp"
#include "tolvane_engine/worker/background_worker.hpp"

namespace tolvane_engine::worker_detail {

struct ModelLookup {
  std::optional<std::filesystem::path> model_path;
  std::optional<onnx_core::OnnxRuntimeLocation> runtime;
  std::string failure;  // empty when both were found
};

ModelLookup look_up_model(const WorkerServices& services);

}  // namespace tolvane_engine::worker_detail
