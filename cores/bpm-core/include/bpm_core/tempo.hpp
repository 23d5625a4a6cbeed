#pragma once
// Tempo from the autocorrelation of the positive rise of the signal's RMS envelope.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base_core/cancel_token.hpp"
#include "base_core/expected.hpp"

namespace bpm_core {

struct TempoConfig {
  std::uint64_t frame_size = 1024;
  std::uint64_t hop_size = 512;
  float min_bpm = 60.0f;
  float max_bpm = 200.0f;
  // Read every few thousand frames; a cancelled token ends the estimate with Cancelled.
  const base_core::CancelToken* cancel = nullptr;
};

struct TempoEstimate {
  float bpm = 0.0f;
  float confidence = 0.0f;  // 0..1
};

struct TempoError {
  enum class Kind : std::uint8_t {
    ZeroSampleRate, InvalidBpmRange, ZeroFrameOrHop, TooShortForFrame, TooShortForRange, NoPeriodicity, Cancelled
  };
  Kind kind;
};
// The error's text; a signal without periodicity has none.
std::optional<std::string> message(const TempoError& error);

// Tempo of a mono signal.
base_core::expected<TempoEstimate, TempoError> estimate_tempo_mono(std::span<const float> mono,
                                                                   std::uint32_t sample_rate, const TempoConfig& config);

}  // namespace bpm_core

namespace pcm_core {
struct AudioBuffer;
}

namespace bpm_core {
// Tempo of a buffer of any layout, mixed down to mono first.
base_core::expected<TempoEstimate, TempoError> estimate_tempo(const pcm_core::AudioBuffer& audio,
                                                              const TempoConfig& config);
}  // namespace bpm_core
