#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <vector>

#include "base_core/numeric.hpp"
#include "bpm_core/tempo.hpp"
#include "onset_core/drum_hits.hpp"
#include "onset_core/net_patch.hpp"
#include "onset_core/tempo_range.hpp"
#include "percussion/cancel_poll.hpp"
#include "percussion/events/naming_net.hpp"

namespace onset_core {

namespace {

// The pickers' floors and the classifier's rules are absolute levels: every buffer is brought to the
// same peak first, so a quiet stem reads like a loud one. Gain is capped so that near silence (a
// stem of a song without drums) is not blown up into hits.
constexpr float kReferencePeak = 0.891f;  // -1 dBFS
constexpr float kMaxLevelGain = 100.0f;   // +40 dB
// A frame's worth of lead ahead of the audio: the frames before the first sample rise from it, so
// a hit on the very first sample is picked and named like any other instead of missing its attack.
// The lead holds the first sample's value, so a DC offset or a level already sounding at the start
// is no step.
constexpr std::size_t kLeadSamples = kDetectionLead;

}  // namespace

std::vector<float> detection_signal(std::span<const float> mono, const base_core::CancelToken* cancel) {
  float peak = 0.0f;
  for (float v : mono) peak = std::fmax(peak, std::fabs(v));
  if (is_cancelled(cancel)) return {};
  const float gain = peak > 0.0f && std::isfinite(peak) ? std::fmin(kReferencePeak / peak, kMaxLevelGain) : 1.0f;
  std::vector<float> out(kLeadSamples + mono.size());
  for (std::size_t i = 0; i < mono.size(); ++i) out[kLeadSamples + i] = mono[i] * gain;
  std::fill(out.begin(), out.begin() + kLeadSamples, mono.empty() ? 0.0f : out[kLeadSamples]);
  return out;
}

namespace {

// With the hits named right, their intervals are the better guide: an envelope estimate that
// disagrees with them (beyond an octave) wins only at full confidence, and never over hits whose
// accented snares mark the beat. At 0.45 it took 60 BPM, its range's floor, for 180 BPM grooves;
// at full confidence it still took 60 for 90 BPM hat figures and 61 for a 76 BPM half-time.
constexpr float kEnvelopeOverrulesHits = 0.99f;
// How far a fit at another beat level may move a beat fitted already (relative): on the chart
// bench's grooves, 41 of 42 such fits moved it by at most 0.12 %, and the one that drifted by 2.8 %.
constexpr float kLevelRefitReach = 0.005f;

// Reconciles the envelope estimate with the hit-interval estimate.
void decide_from_hits(std::span<const float> mono, std::uint32_t rate, DrumHitAnalysis& out,
                      const base_core::CancelToken* cancel) {
  const auto ac = bpm_core::estimate_tempo_mono(
      mono, rate, bpm_core::TempoConfig{1024, 512, kTempoRange.min_bpm, kTempoRange.max_bpm, cancel});
  if (is_cancelled(cancel)) return;
  const IntervalTempo ioi = score_hit_intervals(out.events, cancel);
  if (is_cancelled(cancel)) return;
  const float ioi_bpm = ioi.bpm;
  const bool confident = ioi.confident;
  if (ac && !confident) {
    out.tempo_detected = true;
    out.tempo_bpm = ac->bpm;
  } else if (ac) {
    out.tempo_detected = true;
    if (std::fabs(2.0f * ac->bpm - ioi_bpm) <= 4.0f || std::fabs(0.5f * ac->bpm - ioi_bpm) <= 4.0f) {
      out.tempo_bpm = ioi_bpm;
    } else if (std::fabs(ac->bpm - ioi_bpm) <= 4.0f) {
      out.tempo_bpm = (ac->bpm + ioi_bpm) / 2.0f;
    } else if (ac->confidence >= kEnvelopeOverrulesHits && !ioi.snare_backbeat) {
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
  // Both estimates are coarse (a lag of the envelope, a half-BPM step of the intervals): they
  // choose the beat, and the hits' own times then give its exact length.
  if (!out.tempo_detected) return;
  const float guess = out.tempo_bpm;
  out.tempo_bpm = refine_tempo(out.events, out.tempo_bpm);
  const bool refined = out.tempo_bpm != guess;
  if (is_cancelled(cancel)) return;
  if (const float level = choose_beat_level(out.events, out.tempo_bpm); level != out.tempo_bpm) {
    // The level is a ratio of the beat just fitted, so the fit carries over; fitted again at the
    // faster level, humanized swing finds a place near almost every hit and may drift off (a
    // 190 BPM jazz ride groove went to 184.6). A level of a beat that did not fit is fitted anew.
    const float again = refine_tempo(out.events, level);
    out.tempo_bpm = !refined || std::fabs(again / level - 1.0f) <= kLevelRefitReach ? again : level;
  }
  if (is_cancelled(cancel)) return;
  const InferredMeter meter = infer_meter(out.events, out.tempo_bpm);
  out.time_signature = {meter.numerator, meter.denominator};
  if (is_cancelled(cancel)) return;
  const BarGrid grid = find_bar_grid(out.events, meter.bpm, out.time_signature);
  out.tempo_bpm = static_cast<float>(60000.0 / grid.beat_ms);
  out.bar_one_ms = base_core::round_saturating<std::uint64_t>(grid.bar_one_ms);
  out.feel = read_beat_feel(out.events, grid.beat_ms, grid.bar_one_ms);
}

}  // namespace

void decide_timing(std::span<const float> mono, std::uint32_t rate, const BeatActivations* beats,
                   DrumHitAnalysis& analysis, const base_core::CancelToken* cancel) {
  analysis.tempo_detected = false;
  analysis.tempo_bpm = 120.0f;
  analysis.time_signature = {4, 4};
  analysis.bar_one_ms = 0;
  analysis.feel = BeatFeel::Straight;
  if (beats == nullptr) return decide_from_hits(mono, rate, analysis, cancel);
  const BeatDecoding decoded = decode_beats(*beats, analysis.events);
  if (!decoded.tempo_detected) return;
  analysis.tempo_detected = true;
  analysis.tempo_bpm = decoded.tempo_bpm;
  analysis.time_signature = decoded.time_signature;
  analysis.bar_one_ms = decoded.bar_one_ms;
  const double quarter_ms = 60000.0 / static_cast<double>(decoded.tempo_bpm);
  analysis.feel = read_beat_feel(analysis.events, quarter_ms, static_cast<double>(decoded.bar_one_ms));
}

base_core::expected<DrumHitAnalysis, OnsetError> detect_drum_hits_mono(std::span<const float> input,
                                                                       std::uint32_t rate,
                                                                       const DrumHitOptions& options) {
  using base_core::unexpected;
  if (rate == 0) return unexpected(OnsetError{"sample rate must be greater than zero"});
  if (input.size() < kFrameSize) return unexpected(OnsetError{"audio is shorter than one drum analysis frame"});
  const float s = std::isfinite(options.sensitivity) ? std::clamp(options.sensitivity, 0.0f, 1.0f) : 0.62f;
  try {
    DrumHitAnalysis out;
    const std::vector<float> leveled = detection_signal(input, options.cancel);
    const std::span<const float> padded = leveled;
    const auto cancelled = [&] { return options.cancel && options.cancel->is_cancelled(); };
    // The net's bands come from the records' own spectra, not a second transform of every frame.
    std::optional<RecordsAndBands> both;
    if (naming_net(options)) {
      both = compute_records_and_net_bands(padded, rate, options.cancel);
    } else if (auto records = compute_frame_records(padded, rate, options.cancel)) {
      both = RecordsAndBands{std::move(*records), {}};
    }
    if (!both || cancelled()) return unexpected(OnsetError{kOnsetCancelledText});
    out.events = detect_percussion_events(padded, both->records, rate, options, s, kLeadSamples,
                                          naming_net(options) ? &both->bands : nullptr);
    if (cancelled()) return unexpected(OnsetError{kOnsetCancelledText});
    const std::span<const float> mono = padded.subspan(kLeadSamples);
    decide_timing(mono, rate, nullptr, out, options.cancel);
    if (cancelled()) return unexpected(OnsetError{kOnsetCancelledText});
    out.duration_ms = base_core::saturating_cast<std::uint64_t>(static_cast<double>(mono.size()) / rate * 1000.0);
    return out;
  } catch (const std::bad_alloc&) {
    // The record list grows with the audio: a very long file can exhaust memory.
    return unexpected(OnsetError{"not enough memory to analyse " + std::to_string(input.size()) + " samples"});
  }
}

}  // namespace onset_core
