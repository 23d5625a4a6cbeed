#include "cancellable_detection.hpp"

#include <algorithm>
#include <cmath>
#include <new>

#include "base_core/numeric.hpp"
#include "bpm_core/tempo.hpp"
#include "onset_core/frame_features.hpp"

namespace tolvane_engine::worker_detail {
namespace {

using base_core::unexpected;
using onset_core::DrumHitAnalysis;

// About 1.5 s of audio per poll at 44.1 kHz.
constexpr std::size_t kFramesPerPoll = 256;

const std::string kCancelled = "operation cancelled";

// The onset core's reconciliation of the envelope tempo with the hit-interval tempo.
void decide_tempo(std::span<const float> mono, std::uint32_t rate, DrumHitAnalysis& out) {
  const auto ac = bpm_core::estimate_tempo_mono(mono, rate, bpm_core::TempoConfig{1024, 512, 60.0f, 200.0f});
  const auto [ioi_bpm, confident] = onset_core::score_onset_intervals(out.events);
  if (ac && !confident) {
    out.tempo_detected = true;
    out.tempo_bpm = ac->bpm;
  } else if (ac) {
    out.tempo_detected = true;
    if (std::fabs(2.0f * ac->bpm - ioi_bpm) <= 4.0f || std::fabs(0.5f * ac->bpm - ioi_bpm) <= 4.0f) {
      out.tempo_bpm = ioi_bpm;
    } else if (std::fabs(ac->bpm - ioi_bpm) <= 4.0f) {
      out.tempo_bpm = (ac->bpm + ioi_bpm) / 2.0f;
    } else if (ac->confidence >= 0.45f) {
      out.tempo_bpm = ac->bpm;
    } else {
      out.tempo_bpm = ioi_bpm;
    }
  } else if (confident) {
    out.tempo_detected = true;
    out.tempo_bpm = ioi_bpm;
  } else {
    out.tempo_detected = false;
  }
}

base_core::expected<std::vector<onset_core::FrameFeatures>, std::string> frame_records(
    std::span<const float> mono, std::uint32_t rate, const base_core::CancelToken& cancel) {
  using onset_core::kFrameSize;
  using onset_core::kHopSize;
  std::vector<onset_core::FrameFeatures> records;
  const std::size_t n = (mono.size() - kFrameSize) / kHopSize + 1;
  records.reserve(n);
  onset_core::FrameFeatureExtractor extractor(rate);
  for (std::size_t i = 0; i < n; ++i) {
    if (i % kFramesPerPoll == 0 && cancel.is_cancelled()) return unexpected(kCancelled);
    records.push_back(extractor.next(std::span<const float, kFrameSize>(mono.data() + i * kHopSize, kFrameSize)));
  }
  return records;
}

}  // namespace

base_core::expected<DrumHitAnalysis, std::string> detect_drum_hits_cancellable(const pcm_core::AudioBuffer& audio,
                                                                               const onset_core::DrumHitOptions& options,
                                                                               const base_core::CancelToken& cancel) {
  if (audio.sample_rate == 0) return unexpected(std::string("sample rate must be greater than zero"));
  try {
    const pcm_core::AudioBuffer mono_buffer = audio.to_mono();
    const std::span<const float> mono = mono_buffer.samples;
    const std::uint32_t rate = mono_buffer.sample_rate;
    if (mono.size() < onset_core::kFrameSize) {
      return unexpected(std::string("audio is shorter than one drum analysis frame"));
    }
    if (cancel.is_cancelled()) return unexpected(kCancelled);
    const float s = std::isfinite(options.sensitivity) ? std::clamp(options.sensitivity, 0.0f, 1.0f) : 0.62f;
    auto records = frame_records(mono, rate, cancel);
    if (!records) return unexpected(std::move(records).error());
    if (cancel.is_cancelled()) return unexpected(kCancelled);
    DrumHitAnalysis out;
    out.events = onset_core::detect_percussion_events(mono, *records, rate, options, s);
    if (cancel.is_cancelled()) return unexpected(kCancelled);
    decide_tempo(mono, rate, out);
    out.duration_ms = base_core::saturating_cast<std::uint64_t>(static_cast<double>(mono.size()) / rate * 1000.0);
    return out;
  } catch (const std::bad_alloc&) {
    return unexpected("not enough memory to analyse " + std::to_string(audio.samples.size()) + " samples");
  }
}

}  // namespace tolvane_engine::worker_detail
