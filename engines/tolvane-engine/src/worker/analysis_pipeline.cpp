#include "tolvane_engine/worker/analysis_pipeline.hpp"

#include <algorithm>
#include <memory>

#include "base_core/application_limits.hpp"
#include "base_core/numeric.hpp"

namespace tolvane_engine {
namespace {

constexpr const char* kDirectDetail = "Analyzed supplied drum stem directly.";
constexpr const char* kSeparatedDetail = "HTDemucs drum stem separation followed by multiband onset classification.";
constexpr const char* kNotInstalled = "HTDemucs drum separation model is not installed.";
constexpr const char* kNoOnsets =
    "No confident drum onsets were found. Try raising detection sensitivity or supplying an isolated drum stem.";

std::string fallback_detail(const std::string& failure) {
  return "Drum separation unavailable (" + failure + "); analyzed full mix with confidence markers.";
}

// Appends the lookup's own words to a sentence so the status says why separation was not possible.
std::string with_lookup_reason(std::string text, const std::string& lookup_failure) {
  if (lookup_failure.empty()) return text;
  return text + " " + lookup_failure;
}

AnalysisModelStatus model_status(std::string detail, bool available) {
  return AnalysisModelStatus{std::string(kAnalysisBackend), std::string(kAnalysisModelName), available,
                             std::move(detail)};
}

}  // namespace

onset_core::DrumHitOptions detection_options(const AnalysisOptions& options, bool isolated_stem) {
  onset_core::DrumHitOptions out;
  out.sensitivity = options.sensitivity;
  out.isolated_stem = isolated_stem;
  return out;
}

base_core::expected<ChartedDetection, std::string> chart_detection(onset_core::DrumHitAnalysis hits,
                                                                   const AnalysisOptions& options) {
  score_core::DrumScore score = score_core::DrumScore::default_score();
  score.events = std::move(hits.events);
  score.duration_ms = hits.duration_ms;
  score.tempo_bpm = hits.tempo_detected ? hits.tempo_bpm : 120.0f;
  // A waltz or a 6/8 is charted in its own meter, from its first downbeat; without a tempo the
  // default's 4/4 from the first sample stays.
  if (hits.tempo_detected) {
    score.time_signature = hits.time_signature;
    score.bar_one_ms = hits.bar_one_ms;
  }
  // A triplet feel is charted on a triplet grid whatever grid the user last had: the result
  // says which, so the toolbar can show it.
  const std::string_view grid = hits.tempo_detected ? chosen_grid_label(hits.feel, options.quantization)
                                                     : std::string_view(options.quantization);
  const float strength = base_core::clamp_propagating_nan(options.quantize_strength, 0.0f, 1.0f);
  auto quantized = quantize_by_beat(score, grid_subdivisions(grid), strength);
  if (!quantized) return base_core::unexpected(std::move(quantized).error());
  return ChartedDetection{std::move(*quantized), std::string(grid)};
}

AnalysisOutcome run_analysis(AnalysisInput input, const AnalysisServices& services) {
  const base_core::CancelToken& cancel = input.cancel;
  const auto report = [&input](float fraction, JobStage stage, std::string text) {
    if (input.progress) input.progress(JobProgress{std::move(text), fraction, stage});
  };
  if (cancel.is_cancelled()) return AnalysisCancelled{};

  // The model counts as available only when it was found with a runtime, or when it just ran.
  bool available = input.model_path.has_value() && input.runtime.has_value();
  std::string detail = kDirectDetail;
  if (!available) detail = with_lookup_reason(detail, input.lookup_failure);
  std::optional<std::vector<demix_core::SeparatedStem>> separated;
  if (!input.audio) input.audio = share_audio({});
  // The audio analysed is read where it lies (the input, or the separated drums), never copied.
  const pcm_core::AudioBuffer* analysed = input.audio.get();
  bool isolated = input.input_kind == InputKind::DrumStem;
  bool separation_failed = false;

  if (input.input_kind != InputKind::DrumStem && input.options.auto_separate) {
    report(kSeparationStartFraction, JobStage::Separating, "Separating drum stem locally");
    base_core::expected<std::vector<demix_core::SeparatedStem>, std::string> result =
        base_core::unexpected(with_lookup_reason(kNotInstalled, input.lookup_failure));
    if (input.model_path) {
      // The sink owns its copy of the callback: it must not point into this frame.
      auto sink = std::make_shared<const std::function<void(const JobProgress&)>>(
          [progress = input.progress](const JobProgress& step) {
            if (progress) progress(step);
          });
      result = services.separate(*input.audio, *input.model_path, input.runtime, cancel, sink);
    }
    if (!result) {
      if (cancel.is_cancelled()) return AnalysisCancelled{};
      std::string failure = std::move(result).error();
      if (input.model_path) failure = with_lookup_reason(std::move(failure), input.lookup_failure);
      detail = fallback_detail(failure);
      available = false;
      separation_failed = true;
      report(0.55f, JobStage::SeparationUnavailable, std::string(kFullMixStage));
    } else {
      auto drums = std::find_if(result->begin(), result->end(), [](const demix_core::SeparatedStem& stem) {
        return stem.kind.kind == demix_core::StemKind::Kind::Drums;
      });
      if (drums == result->end()) return AnalysisFailed{"Drum stem missing from separation result."};
      detail = kSeparatedDetail;
      available = true;
      isolated = true;
      const auto index = static_cast<std::size_t>(drums - result->begin());
      separated = std::move(*result);
      analysed = &(*separated)[index].audio;
    }
  }

  if (cancel.is_cancelled()) return AnalysisCancelled{};
  report(0.6f, JobStage::Detecting, "Detecting and classifying drum hits");
  auto hits = services.detect(*analysed, detection_options(input.options, isolated), cancel);
  analysed = nullptr;
  if (!hits) {
    if (cancel.is_cancelled()) return AnalysisCancelled{};
    return AnalysisFailed{"Drum analysis failed: " + hits.error()};
  }
  if (cancel.is_cancelled()) return AnalysisCancelled{};
  if (hits->events.empty()) return AnalysisFailed{kNoOnsets};
  // One limit for every score, however it is made: what is transcribed can be saved.
  if (const auto limit = base_core::kApplicationLimits.max_score_events; hits->events.size() > limit)
    return AnalysisFailed{"The song has more drum hits than a score holds (" + std::to_string(hits->events.size()) +
                          "; at most " + std::to_string(limit) + ")."};

  report(0.84f, JobStage::Spelling, "Spelling measures, voices, rests, and beams");
  auto charted = chart_detection(std::move(*hits), input.options);
  if (!charted) {
    if (cancel.is_cancelled()) return AnalysisCancelled{};
    return AnalysisFailed{std::move(charted).error()};
  }
  charted->score.title = input.title;
  if (cancel.is_cancelled()) return AnalysisCancelled{};
  report(1.0f, JobStage::Spelling, "Editable drum score ready");

  AnalysisResult result{std::move(charted->score), model_status(std::move(detail), available), std::nullopt,
                        separation_failed, std::move(charted->grid)};
  if (separated) result.stems = separated_stem_tracks(std::move(*separated));
  return result;
}

}  // namespace tolvane_engine
