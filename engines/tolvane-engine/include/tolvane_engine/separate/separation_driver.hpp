#pragma once
// One drum-stem separation of a decoded song, turned into the document's stem tracks.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base_core/cancel_token.hpp"
#include "base_core/expected.hpp"
#include "demix_core/separation_types.hpp"
#include "onnx_core/runtime_location.hpp"
#include "pcm_core/audio_buffer.hpp"
#include "pcm_core/preprocess.hpp"
#include "tolvane_engine/domain/job_progress.hpp"
#include "tolvane_engine/domain/stem_track.hpp"

namespace tolvane_engine {

using SeparationProgressCallback = std::shared_ptr<const std::function<void(const JobProgress& progress)>>;

// The share of an analysis job that its separation fills: 0.10 .. 0.54.
inline constexpr float kSeparationStartFraction = 0.1f;
inline constexpr float kSeparationFractionSpan = 0.44f;

// Separates with the drums specialist; the caller's buffer is never changed. Progress fills the
// separation's share of the job. `resample` brings a song that is not at 44100 Hz to it.
base_core::expected<std::vector<demix_core::SeparatedStem>, std::string> run_separation(
    const pcm_core::AudioBuffer& input, const std::filesystem::path& model_path,
    const std::optional<onnx_core::OnnxRuntimeLocation>& runtime, const base_core::CancelToken& cancel,
    SeparationProgressCallback progress, pcm_core::ResampleFunction resample);
// The same without progress, for restoring a project.
base_core::expected<std::vector<demix_core::SeparatedStem>, std::string> run_separation_for_restore(
    const pcm_core::AudioBuffer& input, const std::filesystem::path& model_path,
    const std::optional<onnx_core::OnnxRuntimeLocation>& runtime, const base_core::CancelToken& cancel,
    pcm_core::ResampleFunction resample);

// "drums" from the first drum stem, "other" as the unclamped sum of every other stem.
std::vector<StemTrack> separated_stem_tracks(std::vector<demix_core::SeparatedStem> stems);

// The message shown for a backend progress record.
std::string separation_progress_message(const demix_core::SeparationProgress& record);
// The caller's overall fraction: 0.1 + 0.44 x the clamped backend fraction.
float separation_overall_fraction(float backend_fraction);
// A backend progress record as the job reports it: message, overall fraction, stage and, while
// separating, the window numbers.
JobProgress separation_job_progress(const demix_core::SeparationProgress& record);

// Appends the residual song minus drums when the result holds drum stems only.
base_core::expected<void, std::string> ensure_accompaniment_stem(const pcm_core::AudioBuffer& prepared,
                                                                 std::vector<demix_core::SeparatedStem>& stems,
                                                                 const base_core::CancelToken& cancel,
                                                                 pcm_core::ResampleFunction resample);

}  // namespace tolvane_engine
