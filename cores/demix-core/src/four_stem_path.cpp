/*
 * Separates a song into all the stems of the packaged model through the sunder_core engine. It
 * prepares the model, binds the runtime if the caller named one, preloads the engine and then runs
 * the song segment by segment. The manifest that the engine reports after loading sets the window,
 * hop and stem names. Progress climbs from 0.30 to 0.38 while loading, from 0.40 towards 0.86
 * while separating, and ends at 1.0. Cancellation is checked again after each long step.
 */
#include "four_stem_path.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <string>
#include <utility>

#include "demix_core/classic_model.hpp"
#include "demix_core/specialist_run.hpp"
#include "sunder_core/engine.hpp"
#include "sunder_core/model_manager.hpp"
#include "sunder_core/segments.hpp"

namespace demix_core {
namespace {

using base_core::unexpected;

constexpr const char* kPackageModel = "htdemucs_ort_v1";

// Asks about cancellation first, so an engine error that arrives after a stop request reaches the
// caller as cancelled.
DemixError inference_error(const sunder_core::SunderError& error, const SeparationOptions& options) {
  if (options.is_cancelled()) return DemixError::cancelled();
  return DemixError::inference_failed("Inference failed: " + sunder_core::to_string(error));
}

// A local path wins and must pass the digest check in load_classic_model; manifest_url matters
// only when no path is given.
base_core::expected<sunder_core::PreparedModel, DemixError> prepared_model(const SeparationRequest& request) {
  if (request.model_path) {
    auto local = load_classic_model(*request.model_path);
    if (!local) return unexpected(DemixError::inference_failed("Failed to load local model: " + local.error()));
    return std::move(local).value();
  }
  auto fetched = sunder_core::prepare_model(kPackageModel, request.manifest_url);
  if (!fetched) return unexpected(DemixError::inference_failed("Failed to load model: " + to_string(fetched.error())));
  return std::move(fetched).value();
}

// The legacy single-file digest when the manifest has one, else the digest of the file it names.
std::string manifest_digest(const sunder_core::ModelManifest& manifest) {
  // Ends up empty when the manifest has no digest of its own and its artifact can't be resolved.
  if (!manifest.sha256.empty()) return manifest.sha256;
  auto artifact = manifest.resolve_artifact();
  return artifact ? artifact->sha256 : std::string();
}

}  // namespace

// Expects stereo at 44100 Hz, which classic_backend_separate has already checked. Nothing here
// checks it again.
base_core::expected<SeparationOutput, DemixError> separate_four_stem(const SeparationRequest& request,
                                                                    const pcm_core::AudioBuffer& input,
                                                                    const SeparationOptions& options) {
  options.report_stage(SeparationStage::LoadingModel, 0.30f);
  if (options.is_cancelled()) return unexpected(DemixError::cancelled());

  const sunder_core::PreparedModel model = TRY(prepared_model(request));
  options.report_stage(SeparationStage::LoadingModel, 0.34f);
  if (options.is_cancelled()) return unexpected(DemixError::cancelled());

  // A caller that names its runtime gets exactly that library, not whatever a search would find.
  if (request.runtime) {
    // Has to happen before the preload below, so that the engine starts with the requested library
    // already bound.
    if (auto bound = onnx_core::bind_onnx_runtime(*request.runtime); !bound)
      return unexpected(DemixError::inference_failed(bound.error().to_string()));
  }
  if (auto loaded = sunder_core::engine::preload(model); !loaded)
    return unexpected(DemixError::inference_failed("Failed to preload model: " + to_string(loaded.error())));
  options.report_stage(SeparationStage::LoadingModel, 0.38f);
  if (options.is_cancelled()) return unexpected(DemixError::cancelled());

  auto loaded_manifest = sunder_core::engine::loaded_manifest();
  if (!loaded_manifest) return unexpected(inference_error(loaded_manifest.error(), options));
  const sunder_core::ModelManifest& manifest = *loaded_manifest;
  std::vector<std::string> names = manifest.stems;
  // Names are matched to engine outputs by position, so the order of this fallback list matters.
  if (names.empty()) names = {"vocals", "drums", "bass", "other"};

  // The windows read interleaved frames; only planar input needs a copy for that.
  const pcm_core::AudioBuffer interleaved_copy = input.planar ? input.to_interleaved() : pcm_core::AudioBuffer{};
  // Refers either to the copy or to the caller's buffer, and the job's span points into the same
  // samples, so both must outlive the segment run.
  const pcm_core::AudioBuffer& frames_source = input.planar ? interleaved_copy : input;
  // Two samples make a frame; a stray odd sample at the end is dropped.
  const std::uint64_t frames = frames_source.samples.size() / 2;

  sunder_core::SegmentJob job;
  job.interleaved = std::span<const float>(frames_source.samples.data(), frames * 2);
  job.window = manifest.window;
  job.hop = manifest.hop;
  job.outputs = names.size();
  // Null means that the caller supplied no way to cancel. Otherwise the job points into options,
  // which outlives it.
  job.cancel = options.cancel ? &*options.cancel : nullptr;
  job.progress = [&options](std::size_t window, std::size_t windows) {
    SeparationProgress record;
    record.stage = SeparationStage::Separating;
    record.window = window;
    record.windows = windows;
    // Maps the window count onto the separating share of the progress bar: window 3 of 12 gives
    // 0.25 * 0.46 + 0.40 = 0.515, and the last one gives 0.86.
    const float fraction = std::fmin(static_cast<float>(window) / static_cast<float>(windows) * 0.46f + 0.40f, 1.0f);
    record.fraction = std::isfinite(fraction) ? fraction : 0.0f;
    options.report(record);
  };

  // The engine takes one segment length only; a manifest asking for another would fail at the
  // first window anyway, but only after buffers of its size were allocated.
  if (frames > 0 && manifest.window != sunder_core::kSegmentLength) {
    return unexpected(DemixError::inference_failed("Inference failed: Bad window length " +
                                                   std::to_string(manifest.window) + " (expected " +
                                                   std::to_string(sunder_core::kSegmentLength) + ")"));
  }
  // The clock starts after loading, so elapsed_ms covers only the segment run.
  const auto start = std::chrono::steady_clock::now();
  base_core::expected<std::vector<std::vector<float>>, sunder_core::SegmentFailure> separated;
  try {
    separated = sunder_core::separate_segments(job, &sunder_core::engine::run);
  } catch (const std::bad_alloc&) {
    // Casting the first factor makes the whole product 128-bit. Four stems of 1000 stereo frames
    // come to 4 * 1000 * 2 * 4 = 32000 bytes.
    const auto bytes = static_cast<unsigned __int128>(names.size()) * frames * 2 * sizeof(float);
    return unexpected(DemixError::allocation_failed("four-stem outputs", bytes));
  }
  if (!separated) {
    // The failure's own flag is looked at first; inference_error then catches a stop that surfaced
    // as an engine error.
    if (separated.error().cancelled) return unexpected(DemixError::cancelled());
    return unexpected(inference_error(separated.error().error, options));
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (options.is_cancelled()) return unexpected(DemixError::cancelled());
  options.report_stage(SeparationStage::Finalizing, 0.9f);

  std::vector<std::pair<std::string, std::vector<float>>> named;
  named.reserve(names.size());
  // Moves each stem out instead of copying it, so separated holds only emptied buffers afterwards.
  // It needs one output per name, which is what job.outputs asked for.
  for (std::size_t s = 0; s < names.size(); ++s) named.emplace_back(names[s], std::move((*separated)[s]));
  SeparationOutput output;
  output.stems = TRY(build_stem_outputs(std::move(named), frames, options));
  output.backend = "sunder-ort";
  output.model = kPackageModel;
  output.model_version = manifest.version;
  // Taken from the manifest, not computed again from the model file.
  output.model_sha256 = manifest_digest(manifest);
  output.elapsed_ms = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  output.input_sample_rate = 44100;
  output.output_sample_rate = 44100;
  options.report_stage(SeparationStage::Finished, 1.0f);
  return output;
}

}  // namespace demix_core
