#include "resample_core/resample.hpp"
#include "tolvane_engine/separate/separation_driver.hpp"
#include "tolvane_engine/worker/analysis_pipeline.hpp"

namespace tolvane_engine {

AnalysisServices default_analysis_services() {
  AnalysisServices services;
  services.separate = [](const pcm_core::AudioBuffer& audio, const std::filesystem::path& model,
                         const std::optional<onnx_core::OnnxRuntimeLocation>& runtime,
                         const base_core::CancelToken& cancel, SeparationProgressCallback progress) {
    return run_separation(audio, model, runtime, cancel, std::move(progress), &resample_core::resample_buffer);
  };
  services.detect = [](const pcm_core::AudioBuffer& audio, const onset_core::DrumHitOptions& options)
      -> base_core::expected<onset_core::DrumHitAnalysis, std::string> {
    auto analysis = onset_core::detect_drum_hits(audio, options);
    if (!analysis) return base_core::unexpected(onset_core::to_string(analysis.error()));
    return std::move(*analysis);
  };
  return services;
}

}  // namespace tolvane_engine
