/*
 * Runs drum hit detection on a copy of the caller's options that carries the cancel token, and
 * reduces a detector error to its message text.
 */
#include "cancellable_detection.hpp"

namespace tolvane_engine::worker_detail {

base_core::expected<onset_core::DrumHitAnalysis, std::string> detect_drum_hits_cancellable(
    const pcm_core::AudioBuffer& audio, const onset_core::DrumHitOptions& options, const base_core::CancelToken& cancel) {
  if (cancel.is_cancelled()) return base_core::unexpected(std::string(onset_core::kOnsetCancelledText));
  onset_core::DrumHitOptions polled = options;
  // Only a pointer is stored, so the caller's token must outlive the detection call.
  polled.cancel = &cancel;
  auto hits = onset_core::detect_drum_hits(audio, polled);
  if (!hits) return base_core::unexpected(std::move(hits).error().message);
  return std::move(hits).value();
}

}  // namespace tolvane_engine::worker_detail
