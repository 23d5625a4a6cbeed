/*
 * Builds the table of services an analysis runs with: separation through a lambda that adds the
 * resampler as last argument, detection through a plain function pointer.
 */
#include "cancellable_detection.hpp"
#include "resample_core/resample.hpp"
#include "tolvane_engine/separate/separation_driver.hpp"
#include "tolvane_engine/worker/analysis_pipeline.hpp"

namespace tolvane_engine {

AnalysisServices default_analysis_services() {
  AnalysisServices services;
  services.separate = [](const pcm_core::AudioBuffer& audio, const std::filesystem::path& model,
                         const std::optional<onnx_core::OnnxRuntimeLocation>& runtime,
                         const base_core::CancelToken& cancel, SeparationProgressCallback progress) {
    // The callback arrives by value and is moved on; audio, model path and token remain references
    // to the caller's objects.
    return run_separation(audio, model, runtime, cancel, std::move(progress), &resample_core::resample_buffer);
  };
  services.detect = &worker_detail::detect_drum_hits_cancellable;
  return services;
}

}  // namespace tolvane_engine
