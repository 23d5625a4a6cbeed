/*
 * Builds a ready-to-run ONNX Runtime session from model bytes already in memory, along with the
 * run options, cancel hook and tensor names that inference needs. Setup goes in a fixed order:
 * thread count, session options, session, run options tied to the cancel token, and last the
 * names, which can only be read from a loaded session. The runtime has to be bound beforehand,
 * since each call goes through its API table. The first failing status ends the setup and comes
 * back as a DemixError.
 */
#include "demix_core/separation_session.hpp"

#include <cstdlib>
#include <thread>
#include <vector>

namespace demix_core {
namespace {

using onnx_core::ort_api;
using onnx_core::OrtOwned;

DemixError runtime_failure(OrtStatus* status) {
  return DemixError::inference_failed(onnx_core::take_status_message(status));
}

// Names through the default allocator; "preferred" wins when present, else the first.
base_core::expected<std::string, DemixError> pick_name(OrtSession* session, bool inputs, const char* preferred) {
  const OrtApi* api = ort_api();
  std::size_t count = 0;
  if (OrtStatus* s = inputs ? api->SessionGetInputCount(session, &count) : api->SessionGetOutputCount(session, &count)) {
    return base_core::unexpected(runtime_failure(s));
  }
  // Without this check, front() at the end would read from an empty vector.
  if (count == 0) return base_core::unexpected(DemixError::inference_failed(inputs ? "model has no inputs" : "model has no outputs"));
  OrtAllocator* allocator = nullptr;
  if (OrtStatus* s = api->GetAllocatorWithDefaultOptions(&allocator)) return base_core::unexpected(runtime_failure(s));
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) {
    char* raw = nullptr;
    OrtStatus* s = inputs ? api->SessionGetInputName(session, i, allocator, &raw)
                          : api->SessionGetOutputName(session, i, allocator, &raw);
    if (s) return base_core::unexpected(runtime_failure(s));
    names.emplace_back(raw);
    // The vector now holds its own copy, so the buffer goes back to the allocator that supplied
    // it.
    onnx_core::take_status_message(api->AllocatorFree(allocator, raw));
  }
  for (const auto& n : names) {
    if (n == preferred) return n;
  }
  return names.front();
}

}  // namespace

// Reads an optional plus sign and then digits only. A value that is unset, malformed, too large or
// zero falls back to the processor count, and to 1 if that is 0 as well. The cap of 8 applies to
// both sources: "16" on 2 processors gives 8, while "-2" on 6 gives 6.
std::uint32_t intra_op_threads(const char* env_value, unsigned logical_processors) {
  std::uint64_t n = 0;
  bool valid = env_value != nullptr;
  if (valid) {
    const char* p = env_value;
    if (*p == '+') ++p;
    valid = *p != '\0';
    for (; valid && *p != '\0'; ++p) {
      // Checked before multiplying, so n * 10 + 9 still fits in 64 bits; a longer number counts as
      // invalid instead of wrapping.
      if (*p < '0' || *p > '9' || n > (UINT64_MAX - 9) / 10) {
        valid = false;
        break;
      }
      n = n * 10 + static_cast<std::uint64_t>(*p - '0');
    }
  }
  if (!valid || n == 0) n = logical_processors == 0 ? 1 : logical_processors;
  return static_cast<std::uint32_t>(n > 8 ? 8 : n);
}

base_core::expected<SeparationSession, DemixError> create_separation_session(std::span<const std::uint8_t> model,
                                                                             const SeparationOptions& options) {
  const OrtApi* api = ort_api();
  if (api == nullptr) return base_core::unexpected(DemixError::inference_failed("ONNX Runtime is not loaded"));
  const std::uint32_t threads =
      intra_op_threads(std::getenv("AUDIO_CORE_ORT_INTRA_THREADS"), std::thread::hardware_concurrency());

  OrtSessionOptions* raw_options = nullptr;
  if (OrtStatus* s = api->CreateSessionOptions(&raw_options)) return base_core::unexpected(runtime_failure(s));
  OrtOwned<OrtSessionOptions> session_options(raw_options);
  // Each call runs only if the one before returned no status, so `failed` holds the first error.
  OrtStatus* failed = nullptr;
  (failed = api->DisableMemPattern(raw_options)) || (failed = api->DisableCpuMemArena(raw_options)) ||
      (failed = api->SetIntraOpNumThreads(raw_options, static_cast<int>(threads))) ||
      (failed = api->SetInterOpNumThreads(raw_options, 1)) ||
      (failed = api->SetSessionGraphOptimizationLevel(raw_options, ORT_DISABLE_ALL));
  if (failed) return base_core::unexpected(runtime_failure(failed));

  SeparationSession out;
  OrtSession* raw_session = nullptr;
  if (OrtStatus* s = api->CreateSessionFromArray(onnx_core::ort_env(), model.data(), model.size(), raw_options,
                                                 &raw_session)) {
    return base_core::unexpected(runtime_failure(s));
  }
  out.session.reset(raw_session);
  // Loading the model cannot be interrupted by the token, so a cancel during it is noticed here.
  if (options.is_cancelled()) return base_core::unexpected(DemixError::cancelled());

  OrtRunOptions* raw_run = nullptr;
  if (OrtStatus* s = api->CreateRunOptions(&raw_run)) return base_core::unexpected(runtime_failure(s));
  out.run_options = std::shared_ptr<OrtRunOptions>(raw_run, onnx_core::OrtReleaser{});
  if (options.cancel) {
    // The callback holds a weak reference, so it neither keeps the run options alive nor touches
    // them after release.
    std::weak_ptr<OrtRunOptions> weak = out.run_options;
    out.registration = options.cancel->on_cancel([weak] {
      if (auto run = weak.lock()) onnx_core::take_status_message(ort_api()->RunOptionsSetTerminate(run.get()));
    });
    // Catches a cancel that arrived between the previous check and the registration.
    if (options.is_cancelled()) return base_core::unexpected(DemixError::cancelled());
  }
  out.input_name = TRY(pick_name(out.session.get(), true, "mix"));
  out.output_name = TRY(pick_name(out.session.get(), false, "stems"));
  return out;
}

}  // namespace demix_core
