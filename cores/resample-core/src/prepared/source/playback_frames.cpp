/*
 * Turns a mono, stereo or multichannel buffer into separate left and right arrays at a requested
 * rate. prepare_playback_frames first runs check_playback_source, then works out the output
 * length, reserves both arrays and fills them: frame by frame through prepared_source_frame when
 * the rates match, otherwise through resample_prepared_sinc. Failures, including failed
 * reservations, come back as a ResampleError.
 */
#include <cassert>
#include <limits>
#include <new>
#include <stdexcept>

#include "resample_core/playback_frames.hpp"
#include "resample_core/resample.hpp"

namespace resample_core {
namespace {

using pcm_core::AudioBuffer;
using pcm_core::ChannelLayout;
using pcm_core::ResampleError;

// A count above the vector's max_size() raises length_error, so an absurd length is reported the
// same way as plain lack of memory.
bool reserve(std::vector<float>& v, std::uint64_t frames) {
  try {
    v.reserve(static_cast<std::size_t>(frames));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

}  // namespace

std::pair<float, float> prepared_source_frame(const AudioBuffer& b, std::uint64_t f) {
  const std::uint64_t n = b.channel_count();
  const std::uint64_t frames = n == 0 ? 0 : b.samples.size() / n;
  // A buffer with no channels counts as zero frames, so it ends here too; with assertions disabled
  // the result is silence.
  if (f >= frames) {
    assert(!"prepared source frame past the buffer");
    return {0.0f, 0.0f};
  }
  const auto at = [&](std::uint64_t c) { return b.samples[b.planar ? f + c * frames : f * n + c]; };
  if (n == 1) return {at(0), at(0)};
  float left = 0.0f;
  float right = 0.0f;
  for (std::uint64_t c = 0; c < n; ++c) (c % 2 == 0 ? left : right) += at(c);
  // Three channels give two evens and one odd, so the divisors are 2 and 1; n / 2 cannot be 0
  // because one channel returned above.
  return {left / static_cast<float>((n + 1) / 2), right / static_cast<float>(n / 2)};
}

base_core::expected<void, ResampleError> check_playback_source(const AudioBuffer& source) {
  if (source.sample_rate == 0) return base_core::unexpected(ResampleError::unsupported_sample_rate(0));
  if (source.layout.kind() == ChannelLayout::Kind::Channels && source.layout.channel_count() == 0) {
    return base_core::unexpected(ResampleError::unsupported_channel_layout("playback needs at least one source channel"));
  }
  return {};
}

base_core::expected<PlaybackFrames, ResampleError> prepare_playback_frames(const AudioBuffer& source,
                                                                           std::uint32_t target_rate) {
  // Must come first: it rules out the zero divisors that the steps below would otherwise meet.
  TRY_VOID(check_playback_source(source));
  const std::uint64_t channels = source.channel_count();
  const std::uint64_t frames = source.samples.size() / channels;
  const std::uint32_t rate = target_rate == 0 ? 1 : target_rate;
  const unsigned __int128 scaled = static_cast<unsigned __int128>(frames) * rate;
  // Rounds up: 3 frames from 48000 to 44100 give (132300 + 47999) / 48000 = 3. A 64-bit count
  // times a 32-bit rate always fits in 128 bits.
  const unsigned __int128 wanted = (scaled + source.sample_rate - 1) / source.sample_rate;
  if (wanted > std::numeric_limits<std::uint64_t>::max()) {
    // Eight bytes per frame: a four-byte float for each side.
    return base_core::unexpected(ResampleError::allocation_failed("prepared playback frames", wanted * 8));
  }
  const auto out_frames = static_cast<std::uint64_t>(wanted);
  PlaybackFrames out;
  if (!reserve(out.left, out_frames)) {
    return base_core::unexpected(ResampleError::allocation_failed("left playback channel", wanted * 4));
  }
  if (!reserve(out.right, out_frames)) {
    return base_core::unexpected(ResampleError::allocation_failed("right playback channel", wanted * 4));
  }
  if (source.sample_rate != rate) {
    TRY_VOID(resample_prepared_sinc(source, rate, out_frames, out.left, out.right));
    return out;
  }
  for (std::uint64_t f = 0; f < frames; ++f) {
    const auto [l, r] = prepared_source_frame(source, f);
    out.left.push_back(l);
    out.right.push_back(r);
  }
  return out;
}

}  // namespace resample_core
