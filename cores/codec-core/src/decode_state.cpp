/*
 * Collects decoded packets into one interleaved float buffer and holds them to the decode limits.
 * declare checks what the container claims, append checks and adds each packet, and finish gives
 * the buffer away. The rate and channel count are fixed by declare or else by the first packet,
 * and later packets must match them. Limits are checked before the buffer grows, so a refused
 * packet adds neither samples nor frames.
 */
#include "decode_state.hpp"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>

#include "base_core/huge_pages.hpp"
#include "base_core/numeric.hpp"

namespace codec_core::detail {
namespace {

using u128 = unsigned __int128;
using base_core::checked_add;
using base_core::advise_huge_pages;
using base_core::checked_mul;

std::string rate_outside_text(std::uint32_t rate, const DecodeLimits& limits) {
  return "decoded sample rate " + std::to_string(rate) + " Hz is outside " + std::to_string(limits.min_sample_rate) +
         "..=" + std::to_string(limits.max_sample_rate) + " Hz";
}

}  // namespace

// Size of one sample in the given source format, not in the output, which is float throughout. The
// return after the switch serves only values outside the enumerators.
std::uint64_t sample_bytes(SampleKind kind) {
  switch (kind) {
    case SampleKind::U8:
      return 1;
    case SampleKind::S16:
      return 2;
    case SampleKind::S32:
    case SampleKind::F32:
      return 4;
    case SampleKind::S64:
    case SampleKind::F64:
      return 8;
  }
  return 4;
}

base_core::expected<void, CodecError> DecodeState::check_rate(std::uint32_t rate) const {
  if (rate < limits_.min_sample_rate || rate > limits_.max_sample_rate) {
    return base_core::unexpected(
        CodecError::invalid_input(rate_outside_text(rate, limits_)).with_fault(CodecFault::SampleRateOutside));
  }
  return {};
}

base_core::expected<void, CodecError> DecodeState::check_channels(std::uint64_t channels) const {
  // Zero needs a test of its own, because it would pass the upper limit below.
  if (channels == 0) return base_core::unexpected(CodecError::invalid_input("decoded audio contains no channels"));
  if (channels > limits_.max_channels) {
    return base_core::unexpected(CodecError::limit_exceeded("decoded channel count", channels, limits_.max_channels)
                                     .with_fault(CodecFault::TooManyChannels));
  }
  return {};
}

// The three bounds on a frame count: frames, duration at the rate, and samples at the channel count.
base_core::expected<void, CodecError> DecodeState::check_frame_bound(std::uint64_t frames,
                                                                     std::optional<std::uint32_t> rate,
                                                                     std::optional<std::uint64_t> channels) const {
  // For the application the three bounds are one rule, told as the song length of this format.
  if (limits_.song_length_text && rate && channels) {
    // Widening to 128 bits keeps both products exact, so no overflow case is needed here. With 600
    // seconds at 48000 Hz, 28,800,000 frames pass the duration test and one more fails.
    const u128 samples = static_cast<u128>(frames) * *channels;
    if (frames > limits_.max_frames || static_cast<u128>(frames) > static_cast<u128>(*rate) * limits_.max_duration_seconds ||
        samples > limits_.max_samples)
      return base_core::unexpected(CodecError::song_too_long(limits_.longest_seconds(*rate, *channels)));
  }
  if (frames > limits_.max_frames) {
    return base_core::unexpected(CodecError::limit_exceeded("decoded frame count", frames, limits_.max_frames));
  }
  if (rate) {
    // If the product does not fit in 64 bits, no 64-bit frame count can exceed it, so the duration
    // bound is skipped instead of failing. At 44100 Hz and 10 seconds the bound is 441,000 frames.
    auto duration_frames = checked_mul<std::uint64_t>(*rate, limits_.max_duration_seconds);
    if (duration_frames && *duration_frames < frames) {
      return base_core::unexpected(CodecError::limit_exceeded("decoded duration frame count", frames, *duration_frames)
                                       .with_fault(CodecFault::LongerThanLimit));
    }
  }
  if (channels) {
    // Overflow means the opposite here: a product beyond 64 bits is above any max_samples, so it
    // counts as exceeded. The error recomputes it in 128 bits to report the true value.
    auto samples = checked_mul<std::uint64_t>(frames, *channels);
    if (!samples || *samples > limits_.max_samples) {
      return base_core::unexpected(CodecError::limit_exceeded(
          "decoded sample count", static_cast<u128>(frames) * *channels, limits_.max_samples));
    }
  }
  return {};
}

// Every claim is optional and is checked only when present. The rate and channel count are stored
// after all checks pass; one that is absent stays empty, and the first packet then sets it.
base_core::expected<void, CodecError> DecodeState::declare(const DeclaredTrack& track) {
  if (track.sample_rate) TRY_VOID(check_rate(*track.sample_rate));
  if (track.channels) TRY_VOID(check_channels(*track.channels));
  if (track.total_frames) TRY_VOID(check_frame_bound(*track.total_frames, track.sample_rate, track.channels));
  // A single packet is held to the same bounds as the whole song, since it could not fit in the
  // result otherwise.
  if (track.max_frames_per_packet) {
    TRY_VOID(check_frame_bound(*track.max_frames_per_packet, track.sample_rate, track.channels));
  }
  if (track.seconds && *track.seconds > limits_.max_duration_seconds) {
    if (limits_.song_length_text) return base_core::unexpected(CodecError::song_too_long(limits_.max_duration_seconds));
    return base_core::unexpected(
        CodecError::limit_exceeded("declared duration in seconds", *track.seconds, limits_.max_duration_seconds));
  }
  rate_ = track.sample_rate;
  channels_ = track.channels;
  return {};
}

// Makes room for `need` samples in total, never asking for more than `bound`; `first` is a
// suggested size for the first allocation only. Later growth doubles the capacity, so appending
// many packets does not copy the buffer each time. With capacity 4096, need 5000 and bound 6000,
// doubling gives 8192 and the bound cuts it to 6000.
base_core::expected<void, CodecError> DecodeState::reserve(std::uint64_t need, std::uint64_t bound,
                                                           std::uint64_t first) {
  if (bound < need) return base_core::unexpected(CodecError::limit_exceeded("decoded sample capacity", need, bound));
  const std::uint64_t current = samples_.capacity();
  if (current >= need) return {};
  // Doubling stops at UINT64_MAX instead of wrapping to a small number.
  const std::uint64_t doubled = current > UINT64_MAX / 2 ? UINT64_MAX : current * 2;
  if (current == 0 && first > need) {
    // The declared length is only a hint: when it cannot be had, grow as usual instead.
    try {
      samples_.reserve(static_cast<std::size_t>(std::min({first, bound, std::uint64_t{samples_.max_size()}})));
      advise_huge_pages(samples_.data(), samples_.capacity() * sizeof(float));
      return {};
    } catch (const std::exception&) {
    }
  }
  const std::uint64_t grown = std::min(std::max(doubled, need), bound);
  try {
    // The throw sends an impossible size to the same handler as a failed allocation, so both
    // become AllocationFailed with the requested bytes, at 4 per float.
    if (grown > samples_.max_size()) throw std::length_error("decoded audio samples");
    samples_.reserve(static_cast<std::size_t>(grown));
    advise_huge_pages(samples_.data(), samples_.capacity() * sizeof(float));
  } catch (const std::exception&) {
    return base_core::unexpected(CodecError::allocation_failed("decoded audio samples", static_cast<u128>(grown) * 4));
  }
  return {};
}

base_core::expected<void, CodecError> DecodeState::append(const PacketView& p) {
  TRY_VOID(check_rate(p.sample_rate));
  TRY_VOID(check_channels(p.channels));
  const std::uint64_t ch = p.channels;
  // The result has a single rate and layout, so a change in mid-stream is an error; nothing here
  // resamples or remixes.
  if ((rate_ && *rate_ != p.sample_rate) || (channels_ && *channels_ != ch)) {
    return base_core::unexpected(
        CodecError::decode_failed("decoded stream changed sample rate or channel count between packets"));
  }
  rate_ = p.sample_rate;
  channels_ = ch;

  // The packet's capacity is checked apart from the frames it holds, so an oversized packet buffer
  // is refused even when few of its frames are filled.
  auto capacity_samples = checked_mul<std::uint64_t>(p.frame_capacity, ch);
  if (!capacity_samples) {
    return base_core::unexpected(CodecError::invalid_input("decoded packet capacity multiplication overflowed"));
  }
  if (p.frame_capacity > limits_.max_frames) {
    return base_core::unexpected(
        CodecError::limit_exceeded("decoded packet frame capacity", p.frame_capacity, limits_.max_frames));
  }
  if (*capacity_samples > limits_.max_samples) {
    return base_core::unexpected(
        CodecError::limit_exceeded("decoded packet sample capacity", *capacity_samples, limits_.max_samples));
  }

  auto packet_samples = checked_mul<std::uint64_t>(p.frames, ch);
  if (!packet_samples) {
    return base_core::unexpected(CodecError::invalid_input("decoded packet frame/channel multiplication overflowed"));
  }
  // The new totals stay in locals until every check and the reservation have succeeded, so a
  // failure leaves frames_ and the stored samples unchanged.
  auto total_frames = checked_add<std::uint64_t>(frames_, p.frames);
  if (!total_frames) return base_core::unexpected(CodecError::invalid_input("decoded frame count overflowed"));
  auto total_samples = checked_add<std::uint64_t>(samples_.size(), *packet_samples);
  if (!total_samples) return base_core::unexpected(CodecError::invalid_input("decoded sample count overflowed"));

  TRY_VOID(check_frame_bound(*total_frames, p.sample_rate, ch));
  if (*total_samples > limits_.max_samples) {
    return base_core::unexpected(CodecError::limit_exceeded("decoded sample count", *total_samples, limits_.max_samples));
  }

  // These bounds cap how far the buffer may grow. At 48000 Hz, 600 seconds and 2 channels, the
  // duration allows 28,800,000 frames, or 57,600,000 samples, unless max_frames or max_samples is
  // lower. A product that overflows falls back to the matching plain limit.
  const std::uint64_t frame_bound =
      checked_mul<std::uint64_t>(p.sample_rate, limits_.max_duration_seconds).value_or(limits_.max_frames);
  const std::uint64_t sample_bound =
      std::min(checked_mul<std::uint64_t>(ch, std::min(frame_bound, limits_.max_frames)).value_or(limits_.max_samples),
               limits_.max_samples);
  // A second of slack holds the encoder delay and padding that declared durations leave out.
  const double hinted = (hint_seconds_ + 1.0) * p.sample_rate * static_cast<double>(ch);
  // With hint_seconds_ at 9, 44100 Hz and 2 channels, the hint is (9 + 1) * 44100 * 2 = 882,000
  // samples. hint_max_samples_ caps it, so a huge declared length cannot by itself cause a huge
  // first reservation.
  const std::uint64_t first = std::min(base_core::saturating_cast<std::uint64_t>(hinted), hint_max_samples_);
  TRY_VOID(reserve(*total_samples, sample_bound, first));

  append_interleaved_f32(p, samples_);  // within the reserved capacity
  frames_ = *total_frames;
  return {};
}

// Callable only on an rvalue because it moves the samples out; the state is spent afterwards.
base_core::expected<pcm_core::AudioBuffer, CodecError> DecodeState::finish() && {
  // append sets both values before it stores a sample, so these fallbacks never label real audio;
  // they only carry an empty state through to an error.
  const std::uint32_t rate = rate_.value_or(44100);
  const std::uint64_t channels = channels_.value_or(2);
  TRY_VOID(check_rate(rate));
  TRY_VOID(check_channels(channels));
  // Junk that a container reader accepts but no decoder can read must not pass as silence.
  if (samples_.empty()) {
    return base_core::unexpected(CodecError::decode_failed("No audio samples decoded").with_fault(CodecFault::NotAudio));
  }
  // A header that declared far more than the stream held leaves no idle reservation behind.
  if (samples_.capacity() - samples_.size() > samples_.size() / 2 + (std::size_t{1} << 20)) {
    // Trimming starts when the idle capacity exceeds half the samples plus 1,048,576. With
    // 4,000,000 samples that is 3,048,576 idle: a capacity of 7,000,000 stays, and 8,000,000 is
    // trimmed. It only saves memory, so if the smaller allocation fails the buffer is returned as
    // it is.
    try {
      samples_.shrink_to_fit();
    } catch (const std::exception&) {
    }
  }
  return pcm_core::AudioBuffer{pcm_core::ChannelLayout::from_count(channels), std::move(samples_), rate, false};
}

}  // namespace codec_core::detail
