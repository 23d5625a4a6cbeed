#pragma once
// The checked accumulation of decoded packets into one interleaved f32 vector.
#include <cstdint>
#include <optional>
#include <vector>

#include "base_core/expected.hpp"
#include "codec_core/codec_error.hpp"
#include "codec_core/decode.hpp"

namespace codec_core::detail {

// How one decoded packet stores its samples. FFmpeg widens what it decodes: unsigned 16/24/32-bit
// PCM arrive re-centred as signed, 24-bit ones shifted into 32 bits, signed 8-bit re-centred as
// unsigned, so these six kinds yield exactly the values of every source format we accept.
enum class SampleKind : std::uint8_t { U8, S16, S32, S64, F32, F64 };

struct PacketView {
  std::uint32_t sample_rate = 0;
  std::uint64_t channels = 0;
  std::uint64_t frames = 0;
  std::uint64_t frame_capacity = 0;
  SampleKind kind = SampleKind::F32;
  bool planar = false;
  const std::uint8_t* const* planes = nullptr;  // one per channel when planar, else one
};

// What a track says of itself before any packet is decoded.
struct DeclaredTrack {
  std::optional<std::uint32_t> sample_rate;
  std::optional<std::uint64_t> channels;
  std::optional<std::uint64_t> total_frames;
  std::optional<std::uint64_t> max_frames_per_packet;
  // The stream's length in whole seconds as its container states it, known before the rate is
  // (an MP3's header gives its length; its rate comes with the first frame).
  std::optional<std::uint64_t> seconds;
};

std::uint64_t sample_bytes(SampleKind kind);

class DecodeState {
 public:
  explicit DecodeState(const DecodeLimits& limits) : limits_(limits) {}

  // The first reservation may take the samples of this duration at once, up to `max_samples`,
  // instead of growing up to them.
  void set_capacity_hint(double seconds, std::uint64_t max_samples) {
    hint_seconds_ = seconds;
    hint_max_samples_ = max_samples;
  }
  // Checks a track's declarations and seeds the known rate and channel count from them.
  base_core::expected<void, CodecError> declare(const DeclaredTrack& track);
  // Checks one decoded packet and appends its samples, interleaved.
  base_core::expected<void, CodecError> append(const PacketView& packet);
  // The buffer of everything appended; no samples at all is a failure.
  base_core::expected<pcm_core::AudioBuffer, CodecError> finish() &&;

  std::uint64_t frames() const { return frames_; }
  std::size_t capacity() const { return samples_.capacity(); }

 private:
  base_core::expected<void, CodecError> check_rate(std::uint32_t rate) const;
  base_core::expected<void, CodecError> check_channels(std::uint64_t channels) const;
  base_core::expected<void, CodecError> check_frame_bound(std::uint64_t frames, std::optional<std::uint32_t> rate,
                                                          std::optional<std::uint64_t> channels) const;
  base_core::expected<void, CodecError> reserve(std::uint64_t need, std::uint64_t bound, std::uint64_t first);

  DecodeLimits limits_;
  std::optional<std::uint32_t> rate_;
  std::optional<std::uint64_t> channels_;
  std::vector<float> samples_;
  std::uint64_t frames_ = 0;
  double hint_seconds_ = 0.0;
  std::uint64_t hint_max_samples_ = 0;
};

// Appends the packet's frames to `out`, converted to f32 and interleaved.
void append_interleaved_f32(const PacketView& packet, std::vector<float>& out);

}  // namespace codec_core::detail
