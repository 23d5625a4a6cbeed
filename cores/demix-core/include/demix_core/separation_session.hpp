#pragma once
// One ONNX Runtime session of a separation run, with the hook that stops a running inference.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base_core/cancel_token.hpp"
#include "base_core/expected.hpp"
#include "demix_core/demix_error.hpp"
#include "demix_core/separation_types.hpp"
#include "onnx_core/ort_api.hpp"

namespace demix_core {

struct SeparationSession {
  onnx_core::OrtOwned<OrtSession> session;
  std::string input_name;
  std::string output_name;
  std::shared_ptr<OrtRunOptions> run_options;
  base_core::CancelRegistration registration;  // declared last: ends first
};

// AUDIO_CORE_ORT_INTRA_THREADS when it is [+]digits and not 0, else the logical processor
// count (1 when unknown); at most 8.
std::uint32_t intra_op_threads(const char* env_value, unsigned logical_processors);

// Builds a session from verified model bytes on the bound runtime.
base_core::expected<SeparationSession, DemixError> create_separation_session(std::span<const std::uint8_t> model,
                                                                             const SeparationOptions& options);

}  // namespace demix_core
