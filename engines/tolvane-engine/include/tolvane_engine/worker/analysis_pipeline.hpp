#pragma once
// Decoded audio to an editable drum score: separate or accept the stem, detect and classify the
// hits, estimate the tempo, snap to the user's grid, and say truthfully what the model did.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base_core/cancel_token.hpp"
#include "base_core/expected.hpp"
#include "demix_core/separation_types.hpp"
#include "onnx_core/runtime_location.hpp"
#include "onset_core/drum_hits.hpp"
#include "pcm_core/audio_buffer.hpp"
#include "score_core/drum_score.hpp"
#include "tolvane_engine/domain/job_progress.hpp"
#include "tolvane_engine/domain/session_records.hpp"
#include "tolvane_engine/separate/separation_driver.hpp"
#include "tolvane_engine/domain/stem_track.hpp"

namespace tolvane_engine {

inline constexpr std::string_view kAnalysisBackend = "htdemucs-ort+onset";
inline constexpr std::string_view kAnalysisModelName = "HTDemucs FT Drums + Transient Classifier";

// Receives each stage as the analysis reaches it, its fraction of the analysis included.
using AnalysisProgress = std::function<void(const JobProgress& progress)>;

// The stage reported when a separation was wanted but could not run: the rest of the job works on
// the full mix, and no separation is done.
inline constexpr std::string_view kFullMixStage = "Drum separation unavailable: analysing the full mix";

struct AnalysisInput {
  SharedAudio audio;  // never null
  InputKind input_kind = InputKind::AudioMix;  // DrumStem: an isolated stem; anything else: a mix
  std::string title;
  AnalysisOptions options;
  std::optional<std::filesystem::path> model_path;
  std::optional<onnx_core::OnnxRuntimeLocation> runtime;
  std::string lookup_failure;  // why the model or the runtime was not found; empty when both were
  base_core::CancelToken cancel;
  AnalysisProgress progress;
};

struct AnalysisResult {
  score_core::DrumScore score;
  AnalysisModelStatus model_status;
  std::optional<std::vector<StemTrack>> stems;  // present exactly when a separation succeeded
  bool separation_failed = false;  // a separation was wanted and the full mix was analysed instead
  // The grid label the score was snapped to: the options' own, or the triplet grid of a triplet
  // feel; the product shows it as the grid in use.
  std::string quantization;
};

struct AnalysisCancelled {};
struct AnalysisFailed {
  std::string message;
};
using AnalysisOutcome = std::variant<AnalysisCancelled, AnalysisFailed, AnalysisResult>;

// The heavy steps, replaceable so that tests can stand in a slow or failing separation.
struct AnalysisServices {
  std::function<base_core::expected<std::vector<demix_core::SeparatedStem>, std::string>(
      const pcm_core::AudioBuffer&, const std::filesystem::path&, const std::optional<onnx_core::OnnxRuntimeLocation>&,
      const base_core::CancelToken&, SeparationProgressCallback)>
      separate;
  std::function<base_core::expected<onset_core::DrumHitAnalysis, std::string>(
      const pcm_core::AudioBuffer&, const onset_core::DrumHitOptions&, const base_core::CancelToken&)>
      detect;
};

// The drums specialist separation and the onset detector of this build.
AnalysisServices default_analysis_services();

// What detection is told of the user's options and of the audio analysed: every transcription
// (the window's, the tools') detects with these, so the same audio gets the same hits and the
// same tempo, meter and bar 1.
onset_core::DrumHitOptions detection_options(const AnalysisOptions& options, bool isolated_stem);

// The score a detection is charted as, and the grid label it was snapped to: the detection's
// tempo, meter and bar 1 (without a tempo, 120 BPM in 4/4 from the first sample), its hits
// snapped to the grid the options and the feel choose. The window's transcription and the tools'
// analyze both chart through it, so they show the same tempo, meter and bar 1.
struct ChartedDetection {
  score_core::DrumScore score;
  std::string grid;
};
base_core::expected<ChartedDetection, std::string> chart_detection(onset_core::DrumHitAnalysis hits,
                                                                   const AnalysisOptions& options);

// Runs the whole analysis on the calling thread.
AnalysisOutcome run_analysis(AnalysisInput input, const AnalysisServices& services = default_analysis_services());

// Snaps to a grid whose phase follows the hits (kick and snare count double); 1..16 subdivisions.
base_core::expected<score_core::DrumScore, std::string> quantize_detected_score(const score_core::DrumScore& score,
                                                                                std::uint8_t subdivisions,
                                                                                float strength);

// Snaps the hits of each beat, counted from bar 1, to the `subdivisions` grid, or to the other
// kind of grid (eighth triplets beside a straight grid, sixteenths beside a triplet one) where that
// beat's hits plainly sit on it: a straight groove keeps its triplet fills, a shuffle its straight
// ones. The grid's phase follows the hits as in quantize_detected_score.
base_core::expected<score_core::DrumScore, std::string> quantize_by_beat(const score_core::DrumScore& score,
                                                                         std::uint8_t subdivisions, float strength);

// The grid label a transcription is snapped to: for a straight feel the user's grid ("1/16"
// for a triplet one), for a triplet feel "1/8T", or "1/16T" where the thirds divide again or the
// user's grid is that fine.
std::string_view chosen_grid_label(onset_core::BeatFeel feel, std::string_view user_label);

// "1/4" 0, "1/8" 1, "1/8T" 2, "1/16" 3, "1/16T" 4, "1/32" 5; any other label 3.
std::uint8_t parse_grid_label(std::string_view label);
// Subdivisions per beat of a grid label: 1, 2, 3, 4, 6, 8.
std::uint8_t grid_subdivisions(std::string_view label);

}  // namespace tolvane_engine
