#pragma once
// Access to the bound ONNX Runtime: its C API table, the process environment, small owners.
#include <memory>
#include <string>

#include "base_core/expected.hpp"
#include <onnxruntime_c_api.h>

namespace onnx_core {

// The API table and environment of the bound runtime; null before a successful bind.
const OrtApi* ort_api();
OrtEnv* ort_env();

// The status's message (empty for success); releases the status.
std::string take_status_message(OrtStatus* status);
// Success, or the runtime's message of a failed call.
base_core::expected<void, std::string> ort_check(OrtStatus* status);

struct OrtReleaser {
  void operator()(OrtSession* p) const { ort_api()->ReleaseSession(p); }
  void operator()(OrtSessionOptions* p) const { ort_api()->ReleaseSessionOptions(p); }
  void operator()(OrtRunOptions* p) const { ort_api()->ReleaseRunOptions(p); }
  void operator()(OrtValue* p) const { ort_api()->ReleaseValue(p); }
  void operator()(OrtMemoryInfo* p) const { ort_api()->ReleaseMemoryInfo(p); }
  void operator()(OrtTensorTypeAndShapeInfo* p) const { ort_api()->ReleaseTensorTypeAndShapeInfo(p); }
};
template <class T>
using OrtOwned = std::unique_ptr<T, OrtReleaser>;

}  // namespace onnx_core
