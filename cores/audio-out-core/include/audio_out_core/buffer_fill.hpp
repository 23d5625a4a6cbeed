#pragma once
// The device buffer fill: renders planar stereo chunks of at most the scratch length, spreads
// them over the device channels and converts them to the device format. Runs on the device
// callback thread; allocates, frees and locks nothing.
#include <cstdint>
#include <optional>
#include <span>

#include "audio_out_core/callback_state.hpp"

namespace audio_out_core {

// Mono devices get (l + r) / 2, channel 0 l, channel 1 r, further channels 0; non-finite
// results are 0; clamped to -1..1.
float map_output_channel(float left, float right, std::uint64_t channel, std::uint64_t channels) noexcept;

// x in -1..1 to the format; the integer products are formed in float and saturate.
template <class T>
T convert_sample(float x) noexcept;
// The midpoint of the format.
template <class T>
T silence_value() noexcept;

// Fills the whole buffer. `playback` is when its first frame is heard; chunk k is handed the
// instant k x chunk frames later.
template <class T>
void fill_device_buffer(std::span<T> buffer, CallbackState& state, std::optional<Instant> playback,
                        std::uint32_t sample_rate) noexcept;

template <class T>
void fill_silence(std::span<T> buffer) noexcept;

}  // namespace audio_out_core
