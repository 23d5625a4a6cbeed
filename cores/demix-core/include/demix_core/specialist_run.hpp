#pragma once
// One fine-tuned HTDemucs model run over a whole song.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base_core/expected.hpp"
#include "demix_core/chunked_inference.hpp"
#include "demix_core/demix_error.hpp"
#include "demix_core/separation_types.hpp"

namespace demix_core {

struct SpecialistRequest {
  std::optional<std::uint64_t> target_row;  // none: every declared stem
  std::string model_id;
  std::string expected_sha256;
  std::vector<std::string> declared_stems;
  std::uint64_t window = 0;
  std::uint64_t hop = 0;
  std::string model_name;
  std::filesystem::path model_path;
  std::optional<onnx_core::OnnxRuntimeLocation> runtime;
};

// The hop the overlap mode asks for: 0 becomes 1, anything else at most max(window, 1).
std::uint64_t effective_hop(std::uint64_t model_hop, std::uint64_t window, WindowOverlap overlap);
base_core::expected<std::vector<TargetRow>, DemixError> select_target_rows(const SpecialistRequest& request);
// Interleaved stereo 44100 Hz stems with their kind and loudness relative to the loudest.
base_core::expected<std::vector<SeparatedStem>, DemixError> build_stem_outputs(
    std::vector<std::pair<std::string, std::vector<float>>> named, std::uint64_t frames,
    const SeparationOptions& options);
// Verifies the model, readies ONNX Runtime, runs window by window and overlap-adds.
base_core::expected<SeparationOutput, DemixError> sunder_ort_separate(const SpecialistRequest& request,
                                                                      const pcm_core::AudioBuffer& audio,
                                                                      const SeparationOptions& options);

}  // namespace demix_core
