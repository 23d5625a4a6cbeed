// The ONNX Runtime side of the engine: binding the runtime and building its CPU session.
#include "onnx_core/ort_api.hpp"
#include "onnx_core/resource_roots.hpp"
#include "onnx_core/runtime_location.hpp"
#include "session.hpp"
#include "sunder_core/engine.hpp"

namespace sunder_core {

// The session can be released only through the runtime's function table, so nothing is done when
// that is absent.
void SessionDeleter::operator()(OrtSession* session) const {
  if (session != nullptr && onnx_core::ort_api() != nullptr) onnx_core::ort_api()->ReleaseSession(session);
}

base_core::expected<void, SunderError> ensure_runtime(const std::filesystem::path& model) {
  // Serialises binding, so threads arriving together do not bind twice. Once the runtime and its
  // environment exist, the model path no longer matters.
  static std::mutex lock;
  std::lock_guard guard(lock);
  if (onnx_core::ort_api() != nullptr && onnx_core::ort_env() != nullptr) return {};
  auto location = onnx_core::resolve_onnxruntime(model);
  if (!location) return base_core::unexpected(SunderError::other(location.error()));
  if (auto bound = onnx_core::bind_onnx_runtime(*location); !bound)
    return base_core::unexpected(SunderError::other(bound.error().to_string()));
  if (onnx_core::ort_env() == nullptr)
    return base_core::unexpected(SunderError::other("the ONNX Runtime environment is not available"));
  return {};
}

namespace {

// Builds the session options, then the session from what `create` does with them.
template <class Create>
base_core::expected<SessionHandle, SunderError> build_session(int threads, Create create) {
  // ensure_runtime() has to succeed before this, as the environment passed to the session comes
  // from it.
  const OrtApi* api = onnx_core::ort_api();
  if (api == nullptr) return base_core::unexpected(SunderError::other("the ONNX Runtime library is not loaded"));
  auto check = [](OrtStatus* status) -> base_core::expected<void, SunderError> {
    auto checked = onnx_core::ort_check(status);
    if (!checked) return base_core::unexpected(SunderError::other(checked.error()));
    return {};
  };
  OrtSessionOptions* raw_options = nullptr;
  TRY_VOID(check(api->CreateSessionOptions(&raw_options)));
  // Owned from here on, so the options are released on every return, including after success: the
  // session does not need them once created.
  onnx_core::OrtOwned<OrtSessionOptions> options(raw_options);
  TRY_VOID(check(api->SetSessionGraphOptimizationLevel(options.get(), ORT_ENABLE_ALL)));
  // Intra-op threads split the work inside one operator. Inter-op threads run separate operators
  // side by side, which takes effect only with the parallel execution mode set below.
  TRY_VOID(check(api->SetIntraOpNumThreads(options.get(), threads)));
  TRY_VOID(check(api->SetInterOpNumThreads(options.get(), threads)));
  TRY_VOID(check(api->SetSessionExecutionMode(options.get(), ORT_PARALLEL)));
  OrtSession* session = nullptr;
  // The handle takes over only after the status has been checked, so a failed creation returns its
  // error and no handle.
  TRY_VOID(check(create(api, options.get(), &session)));
  return SessionHandle(session);
}

}  // namespace

// Lets the runtime open the file by path, so the bytes it loads are not seen here.
base_core::expected<SessionHandle, SunderError> build_cpu_session(const std::filesystem::path& model, int threads) {
  return build_session(threads, [&](const OrtApi* api, OrtSessionOptions* options, OrtSession** session) {
    return api->CreateSession(onnx_core::ort_env(), model.c_str(), options, session);
  });
}

// Builds from memory that the caller owns. The bytes must stay valid during the call; preload()
// frees its copy soon after the session is stored.
base_core::expected<SessionHandle, SunderError> build_cpu_session_from_bytes(std::span<const std::uint8_t> model,
                                                                           int threads) {
  return build_session(threads, [&](const OrtApi* api, OrtSessionOptions* options, OrtSession** session) {
    return api->CreateSessionFromArray(onnx_core::ort_env(), model.data(), model.size(), options, session);
  });
}

}  // namespace sunder_core
