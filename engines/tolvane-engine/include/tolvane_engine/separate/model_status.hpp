#pragma once
// What the interface shows about the separation model and the runtime.
#include <string>

namespace tolvane_engine {

// The four fields of the document's analysis model status.
struct SeparationModelStatus {
  std::string backend;
  std::string model_name;
  bool available = false;
  std::string detail;
};

// Finds the model and identifies the runtime beside it; never fails, never loads the runtime.
SeparationModelStatus model_status();

}  // namespace tolvane_engine
