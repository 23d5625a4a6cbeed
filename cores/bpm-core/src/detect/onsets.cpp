/*
 * Finds the tempo of a mono signal by measuring the loudness of overlapping or spaced frames,
 * keeping only its rises, and comparing that curve with itself at each lag in the BPM range. The
 * lag with the largest sum gives the tempo, and its lead over the mean gives the confidence. The
 * checks come first because the later divisions and the unsigned subtraction rely on them.
 */
#include <cmath>
#include <vector>

#include "base_core/numeric.hpp"
#include "bpm_core/tempo.hpp"

namespace bpm_core {

std::optional<std::string> message(const TempoError& error) {
  switch (error.kind) {
    case TempoError::Kind::ZeroSampleRate: return "sample rate must be greater than zero";
    case TempoError::Kind::InvalidBpmRange: return "BPM range is invalid";
    case TempoError::Kind::ZeroFrameOrHop: return "frame_size and hop_size must be positive";
    case TempoError::Kind::TooShortForFrame: return "audio is shorter than one analysis frame";
    case TempoError::Kind::TooShortForRange: return "audio is too short for the requested BPM range";
    case TempoError::Kind::NoPeriodicity: return std::nullopt;
    case TempoError::Kind::Cancelled: return "operation cancelled";
  }
  return std::nullopt;
}

base_core::expected<TempoEstimate, TempoError> estimate_tempo_mono(std::span<const float> x,
                                                                   std::uint32_t sample_rate, const TempoConfig& config) {
  using base_core::unexpected;
  using Kind = TempoError::Kind;
  if (sample_rate == 0) return unexpected(TempoError{Kind::ZeroSampleRate});
  // NaN makes the ordinary comparisons false, so it has to be caught by isfinite.
  if (!std::isfinite(config.min_bpm) || !std::isfinite(config.max_bpm) || config.min_bpm <= 0.0f ||
      config.min_bpm >= config.max_bpm) {
    return unexpected(TempoError{Kind::InvalidBpmRange});
  }
  if (config.frame_size == 0 || config.hop_size == 0) return unexpected(TempoError{Kind::ZeroFrameOrHop});
  if (x.size() < config.frame_size) return unexpected(TempoError{Kind::TooShortForFrame});

  const std::size_t frame = config.frame_size;
  const std::size_t hop = config.hop_size;
  // Counts whole frames only: 13824 samples with frame 1024 and hop 512 give 12800 / 512 + 1 = 26.
  const std::size_t count = (x.size() - frame) / hop + 1;
  std::vector<float> rise(count);
  float previous = 0.0f;
  // An hour of audio is about 310,000 frames: the token is read every 4096 of them and every lag.
  const auto cancelled = [&config](std::size_t pass) {
    // Pass 0 meets the modulo test too, which is how the lag loop reads the token each time.
    return config.cancel && pass % 4096 == 0 && config.cancel->is_cancelled();
  };
  for (std::size_t j = 0; j < count; ++j) {
    if (cancelled(j)) return unexpected(TempoError{Kind::Cancelled});
    float squares = 0.0f;
    for (std::size_t k = 0; k < frame; ++k) squares += x[j * hop + k] * x[j * hop + k];
    const float rms = std::sqrt(squares / static_cast<float>(frame));
    // Falls count as 0. As previous starts at 0, a signal that begins loud has a rise in its first
    // frame.
    rise[j] = std::fmax(rms - previous, 0.0f);
    previous = rms;
  }

  const float fps = static_cast<float>(sample_rate) / static_cast<float>(hop);
  // The fastest tempo gives the shortest lag: at 44100 Hz and hop 512 there are 86.13 frames a
  // second, so 200 BPM gives 25.84, rounded to 26. Lag 0 is kept out, as there the curve would
  // match itself.
  const std::uint64_t lag_lo = std::max<std::uint64_t>(base_core::round_saturating<std::uint64_t>(60.0f * fps / config.max_bpm), 1);
  // A lag needs at least one pair of frames, hence the cap at count - 1. A short signal thus loses
  // its slowest tempos without an error, until even lag_lo does not fit.
  const std::uint64_t lag_hi = std::min<std::uint64_t>(
      std::max(base_core::round_saturating<std::uint64_t>(60.0f * fps / config.min_bpm), lag_lo), count - 1);
  if (lag_hi < lag_lo) return unexpected(TempoError{Kind::TooShortForRange});

  float best = 0.0f;
  std::uint64_t best_lag = lag_lo;
  float total = 0.0f;
  for (std::uint64_t lag = lag_lo; lag <= lag_hi; ++lag) {
    if (cancelled(0)) return unexpected(TempoError{Kind::Cancelled});
    float ac = 0.0f;
    for (std::size_t c = 0; c + lag < count; ++c) ac += rise[c + lag] * rise[c];
    // On a tie the shorter lag stays, which is the faster tempo. The sums are not divided by their
    // number of pairs, so longer lags have fewer terms.
    if (ac > best) {
      best = ac;
      best_lag = lag;
    }
    total += ac;
  }
  constexpr float kTiny = 0x1p-23f;
  if (best <= kTiny || total <= kTiny) return unexpected(TempoError{Kind::NoPeriodicity});
  const float period = static_cast<float>(best_lag) / fps;
  // A lag of 43 at 86.13 frames a second gives about 120.2 BPM.
  const float bpm = 60.0f / std::fmax(period, kTiny);
  const float mean = total / static_cast<float>(lag_hi - lag_lo + 1);
  // The best sum is about the mean or more, so the result runs from about 0.125, when all lags are
  // alike, to 1 at eight times the mean.
  const float confidence = std::fmin(best / std::fmax(mean, kTiny) * 0.125f, 1.0f);
  return TempoEstimate{bpm, confidence};
}

}  // namespace bpm_core
