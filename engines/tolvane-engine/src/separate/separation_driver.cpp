/*
 * Runs four-stem separation on an audio buffer and makes sure the result holds something besides
 * drums. Both public entry points share one path that binds the runtime, converts the input, calls
 * the backend and then fills in an accompaniment if needed; they differ only in where progress
 * records go. Cancellation is checked between the steps and inside the long subtraction loop, and
 * it comes back as an ordinary error string.
 */
#include "tolvane_engine/separate/separation_driver.hpp"

#include <algorithm>
#include <cmath>

#include "demix_core/classic_backend.hpp"

namespace tolvane_engine {
namespace {

// Counted in samples, not frames, so stereo audio is polled every 8192 frames. This keeps the
// token check cheap while still reacting during a long song.
constexpr std::size_t kPollEvery = 16384;

base_core::expected<void, std::string> check_separation_cancelled(const base_core::CancelToken& cancel) {
  if (cancel.is_cancelled()) return base_core::unexpected(std::string("operation cancelled"));
  return {};
}

base_core::expected<std::vector<demix_core::SeparatedStem>, std::string> separate(
    const pcm_core::AudioBuffer& input, const std::filesystem::path& model_path,
    const std::optional<onnx_core::OnnxRuntimeLocation>& runtime, const base_core::CancelToken& cancel,
    demix_core::ProgressSink sink, pcm_core::ResampleFunction resample) {
  TRY_VOID(check_separation_cancelled(cancel));
  // Binding comes before any audio work, so a runtime that cannot start fails early. Without a
  // location this step is skipped and the request carries no runtime.
  if (runtime) {
    auto bound = onnx_core::bind_onnx_runtime(*runtime);
    if (!bound) return base_core::unexpected("ONNX Runtime init failed: " + bound.error().to_string());
  }
  auto prepared = pcm_core::preprocess_audio_copy(input, {pcm_core::ChannelLayout::stereo(), 44100}, resample);
  if (!prepared) return base_core::unexpected("Separation preprocess failed: " + prepared.error().to_string());
  TRY_VOID(check_separation_cancelled(cancel));

  auto request = demix_core::SeparationRequest{}.with_model_path(model_path);
  if (runtime) request = std::move(request).with_runtime(*runtime);
  demix_core::SeparationOptions options;
  options.progress = std::move(sink);
  options.cancel = cancel;
  options.stem_mode = demix_core::StemMode::FourStem;
  options.overlap = demix_core::WindowOverlap::HalfWindow;
  auto output = demix_core::classic_backend_separate(request, *prepared, options);
  if (!output) return base_core::unexpected(output.error().message());
  std::vector<demix_core::SeparatedStem> stems = std::move(output->stems);
  // Drops the options' hold on the progress sink and the token once the backend is done; the stems
  // were already moved out.
  options = {};
  TRY_VOID(check_separation_cancelled(cancel));
  // The mix passed here is the converted copy that the backend received, not the caller's input,
  // so the subtraction works on the same signal.
  TRY_VOID(ensure_accompaniment_stem(*prepared, stems, cancel, resample));
  TRY_VOID(check_separation_cancelled(cancel));
  return stems;
}

}  // namespace

// Guarantees a stem other than drums on success. If one exists the list is left alone; otherwise
// mix minus drums is appended as Other. A result without drums is an error.
base_core::expected<void, std::string> ensure_accompaniment_stem(const pcm_core::AudioBuffer& prepared,
                                                                 std::vector<demix_core::SeparatedStem>& stems,
                                                                 const base_core::CancelToken& cancel,
                                                                 pcm_core::ResampleFunction resample) {
  using demix_core::StemKind;
  TRY_VOID(check_separation_cancelled(cancel));
  auto drum = std::find_if(stems.begin(), stems.end(), [](const auto& s) { return s.kind.kind == StemKind::Kind::Drums; });
  if (drum == stems.end()) return base_core::unexpected(std::string("drum stem missing from separation result"));
  for (const auto& s : stems) {
    if (s.kind.kind != StemKind::Kind::Drums) return {};
  }
  // The mix takes the drum stem's layout and rate, and both are then interleaved, so that equal
  // indexes mean the same channel and moment.
  auto mix = pcm_core::preprocess_audio_copy(prepared, {drum->audio.layout, drum->audio.sample_rate}, resample);
  if (!mix) return base_core::unexpected("Accompaniment preprocess failed: " + mix.error().to_string());
  pcm_core::AudioBuffer residual = mix->to_interleaved();
  TRY_VOID(check_separation_cancelled(cancel));
  const pcm_core::AudioBuffer drums = drum->audio.to_interleaved();
  TRY_VOID(check_separation_cancelled(cancel));
  for (std::size_t i = 0; i < residual.samples.size(); ++i) {
    if (i % kPollEvery == 0) TRY_VOID(check_separation_cancelled(cancel));
    // Past the end of a shorter drum stem the mix passes through unchanged, apart from the clamp.
    // Subtraction can leave the range: 0.8 minus -0.5 is 1.3, which is stored as 1.
    const float d = i < drums.samples.size() ? drums.samples[i] : 0.0f;
    residual.samples[i] = std::fmin(std::fmax(residual.samples[i] - d, -1.0f), 1.0f);
  }
  TRY_VOID(check_separation_cancelled(cancel));
  // This must happen before push_back, which may reallocate the vector and leave drum pointing at
  // freed storage.
  drum->confidence.reset();
  stems.push_back(demix_core::SeparatedStem{std::move(residual), StemKind{StemKind::Kind::Other, {}}, std::nullopt});
  return {};
}

base_core::expected<std::vector<demix_core::SeparatedStem>, std::string> run_separation(
    const pcm_core::AudioBuffer& input, const std::filesystem::path& model_path,
    const std::optional<onnx_core::OnnxRuntimeLocation>& runtime, const base_core::CancelToken& cancel,
    SeparationProgressCallback progress, pcm_core::ResampleFunction resample) {
  demix_core::ProgressSink sink;
  // The callback is captured by value, so the sink holds its own copy. Without a callback the sink
  // stays null.
  if (progress) {
    sink = std::make_shared<const std::function<void(const demix_core::SeparationProgress&)>>(
        [progress](const demix_core::SeparationProgress& record) {
          (*progress)(separation_job_progress(record));
        });
  }
  return separate(input, model_path, runtime, cancel, std::move(sink), resample);
}

base_core::expected<std::vector<demix_core::SeparatedStem>, std::string> run_separation_for_restore(
    const pcm_core::AudioBuffer& input, const std::filesystem::path& model_path,
    const std::optional<onnx_core::OnnxRuntimeLocation>& runtime, const base_core::CancelToken& cancel,
    pcm_core::ResampleFunction resample) {
  // Records still go to a sink, one that drops them.
  auto discard = std::make_shared<const std::function<void(const demix_core::SeparationProgress&)>>(
      [](const demix_core::SeparationProgress&) {});
  return separate(input, model_path, runtime, cancel, std::move(discard), resample);
}

}  // namespace tolvane_engine
