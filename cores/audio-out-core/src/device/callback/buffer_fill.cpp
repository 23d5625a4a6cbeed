// Runs on the device callback thread: no allocation, free, lock or wait.
#include "audio_out_core/buffer_fill.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio_out_core/promotion.hpp"
#include "base_core/numeric.hpp"

namespace audio_out_core {
namespace {

// Clamps before the cast, since casting a float outside T's range is undefined. The fraction is
// dropped toward zero: 0.7 and -0.7 both become 0.
template <class T>
T truncated(float product, float lo, float hi) noexcept {
  return static_cast<T>(std::trunc(std::clamp(product, lo, hi)));
}

// playback + k x chunk / rate, or none when that leaves the clock's range.
std::optional<Instant> chunk_instant(std::optional<Instant> playback, std::uint64_t k, std::uint64_t chunk,
                                     double rate) noexcept {
  if (!playback) return std::nullopt;
  // Computed in double, so a large k x chunk cannot wrap. Chunk 2 of 480 frames at 48000 Hz lies
  // 20 ms after playback.
  const double ns = static_cast<double>(k) * static_cast<double>(chunk) / rate * 1e9;
  const double room = static_cast<double>((Instant::max() - *playback).count());
  // Written as a negated less-than so that a NaN is refused as well.
  if (!(ns < room)) return std::nullopt;
  return *playback + std::chrono::nanoseconds(static_cast<std::int64_t>(ns));
}

}  // namespace

// One channel gets the average of left and right; with two or more, channels 0 and 1 carry them
// and the rest stay at zero. A NaN or infinity becomes 0, and the rest is held to -1..1, which the
// integer conversions below build on.
float map_output_channel(float left, float right, std::uint64_t channel, std::uint64_t channels) noexcept {
  float x = 0.0f;
  if (channels < 2) {
    x = (left + right) * 0.5f;
  } else if (channel == 0) {
    x = left;
  } else if (channel == 1) {
    x = right;
  }
  if (!std::isfinite(x)) return 0.0f;
  return std::clamp(x, -1.0f, 1.0f);
}

// Full scale is lopsided: -1.0 gives -128, while 1.0 gives 128 and is clamped to 127.
template <> std::int8_t convert_sample<std::int8_t>(float x) noexcept { return truncated<std::int8_t>(x * 128.0f, -128.0f, 127.0f); }
template <> std::int16_t convert_sample<std::int16_t>(float x) noexcept {
  return truncated<std::int16_t>(x * 32768.0f, -32768.0f, 32767.0f);
}
// float(INT32_MAX) is 2^31 itself, so saturating_cast maps a product of 2^31 to the largest value.
template <> std::int32_t convert_sample<std::int32_t>(float x) noexcept {
  return base_core::saturating_cast<std::int32_t>(x * 2147483648.0f);
}
// As with 32 bits, 1.0 lands one past the largest value, here at 2^63, and relies on the
// saturating cast.
template <> std::int64_t convert_sample<std::int64_t>(float x) noexcept {
  return base_core::saturating_cast<std::int64_t>(x * 9223372036854775808.0f);
}
// Unsigned formats are the signed result moved up by half the range: -1.0 gives 0, 0.0 gives 128
// and 1.0 gives 255.
template <> std::uint8_t convert_sample<std::uint8_t>(float x) noexcept {
  return static_cast<std::uint8_t>(convert_sample<std::int8_t>(x) + 128);
}
// Flipping the top bit equals adding 32768: -32768 becomes 0, 0 becomes 0x8000 and 32767 becomes
// 0xFFFF.
template <> std::uint16_t convert_sample<std::uint16_t>(float x) noexcept {
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(convert_sample<std::int16_t>(x)) ^ 0x8000u);
}
// The sum wraps modulo 2^32 by design, so the most negative value becomes 0.
template <> std::uint32_t convert_sample<std::uint32_t>(float x) noexcept {
  return static_cast<std::uint32_t>(convert_sample<std::int32_t>(x)) + 0x80000000u;
}
template <> std::uint64_t convert_sample<std::uint64_t>(float x) noexcept {
  return static_cast<std::uint64_t>(convert_sample<std::int64_t>(x)) ^ (std::uint64_t{1} << 63);
}
template <> float convert_sample<float>(float x) noexcept { return x; }
template <> double convert_sample<double>(float x) noexcept { return static_cast<double>(x); }

// The same value convert_sample gives for 0.0: the midpoint for unsigned types, such as 128 for 8
// bits, and zero for signed and float ones.
template <class T>
T silence_value() noexcept {
  if constexpr (std::is_unsigned_v<T>) {
    return static_cast<T>(T{1} << (8 * sizeof(T) - 1));
  } else {
    return T{};
  }
}

template <class T>
void fill_silence(std::span<T> buffer) noexcept {
  std::fill(buffer.begin(), buffer.end(), silence_value<T>());
}

// Renders in chunks no larger than the scratch buffers, then converts and interleaves each one
// into the device buffer. With chunks of 512, a stereo buffer of 1500 samples takes 512 frames and
// then 238.
template <class T>
void fill_device_buffer(std::span<T> buffer, CallbackState& state, std::optional<Instant> playback,
                        std::uint32_t sample_rate) noexcept {
  const std::uint64_t channels = std::max<std::uint64_t>(state.channels, 1);
  if (state.promotion) {
    const PendingPromotion promotion = *state.promotion;
    // Cleared before the request goes out, so it is made once per state, on the first callback
    // that has it.
    state.promotion.reset();
    request_promotion(promotion.frames, promotion.sample_rate);
  }
  const std::uint64_t chunk = std::min<std::uint64_t>({state.chunk_frames, state.left.size(), state.right.size()});
  // Without a renderer or scratch space the device still gets a full buffer of silence, not stale
  // samples.
  if (chunk == 0 || !state.renderer) {
    fill_silence(buffer);
    return;
  }
  const double rate = static_cast<double>(std::max<std::uint32_t>(sample_rate, 1));
  std::size_t at = 0;
  for (std::uint64_t k = 0; at < buffer.size(); ++k) {
    const std::uint64_t remaining = buffer.size() - at;
    // Counted in frames, so a chunk never runs past the scratch however many channels there are.
    const std::uint64_t frames = std::min(chunk, remaining / channels);
    if (frames == 0) {
      fill_silence(buffer.subspan(at));  // a trailing partial frame
      return;
    }
    const std::span<float> left = std::span(state.left).first(frames);
    const std::span<float> right = std::span(state.right).first(frames);
    // Only the last chunk with frames can be shorter than chunk, so k x chunk is the exact number
    // of frames already rendered.
    state.renderer->render(left, right, chunk_instant(playback, k, chunk, rate));
    T* out = buffer.data() + at;
    for (std::uint64_t f = 0; f < frames; ++f) {
      for (std::uint64_t c = 0; c < channels; ++c) *out++ = convert_sample<T>(map_output_channel(left[f], right[f], c, channels));
    }
    at += frames * channels;
  }
}

// The templates are defined in this source file, so each sample type must be instantiated here for
// other sources to link; a new type needs its own line below.
#define AUDIO_OUT_CORE_FILL(T)                                                                                       \
  template T silence_value<T>() noexcept;                                                                            \
  template void fill_silence<T>(std::span<T>) noexcept;                                                              \
  template void fill_device_buffer<T>(std::span<T>, CallbackState&, std::optional<Instant>, std::uint32_t) noexcept;
AUDIO_OUT_CORE_FILL(std::int8_t)
AUDIO_OUT_CORE_FILL(std::int16_t)
AUDIO_OUT_CORE_FILL(std::int32_t)
AUDIO_OUT_CORE_FILL(std::int64_t)
AUDIO_OUT_CORE_FILL(std::uint8_t)
AUDIO_OUT_CORE_FILL(std::uint16_t)
AUDIO_OUT_CORE_FILL(std::uint32_t)
AUDIO_OUT_CORE_FILL(std::uint64_t)
AUDIO_OUT_CORE_FILL(float)
AUDIO_OUT_CORE_FILL(double)
#undef AUDIO_OUT_CORE_FILL

}  // namespace audio_out_core
