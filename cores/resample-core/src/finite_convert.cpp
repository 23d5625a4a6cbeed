/*
 * Converts a whole mono or stereo buffer to another sample rate in one pass. The output length is
 * worked out and checked against the bounds before any memory is taken; then the source is copied
 * into the converter as a single chunk, and the output is drawn in large steps with a look at the
 * cancel token before each. Failures come back as errors, and a partly filled buffer is never
 * returned.
 */
#include <algorithm>
#include <new>

#include "resample_core/resample.hpp"
#include "base_core/huge_pages.hpp"
#include "base_core/numeric.hpp"
#include "base_core/numeric_text.hpp"
#include "sinc_resampler.hpp"

namespace resample_core {

using pcm_core::AudioBuffer;
using pcm_core::ChannelLayout;
using pcm_core::ResampleError;

namespace {

// Output frames produced between two looks at the cancel token: at least this many, and an
// eighth of the output for long songs, since every step moves the input history it drops.
constexpr std::uint64_t kMinFramesPerCancelPoll = std::uint64_t{1} << 20;

}  // namespace

// Default bounds mean the application's sample limit and no cancel token.
base_core::expected<AudioBuffer, ResampleError> resample_buffer(const AudioBuffer& source, std::uint32_t target_rate) {
  return resample_buffer_bounded(source, target_rate, ResampleBounds{});
}

// The checks run in a fixed order: token, zero rates, equal rates, then channels. Equal rates
// therefore return a copy of any layout with its sample order kept, while a converted result is
// interleaved.
base_core::expected<AudioBuffer, ResampleError> resample_buffer_bounded(const AudioBuffer& source,
                                                                        std::uint32_t target_rate,
                                                                        const ResampleBounds& bounds) {
  // A null token means the conversion cannot be cancelled.
  const auto cancelled = [&] { return bounds.cancel != nullptr && bounds.cancel->is_cancelled(); };
  if (cancelled()) return base_core::unexpected(ResampleError::resample_failed("operation cancelled"));
  if (source.sample_rate == 0 || target_rate == 0) {
    return base_core::unexpected(ResampleError::unsupported_sample_rate(0));
  }
  if (source.sample_rate == target_rate) return source;
  const std::uint64_t channels = source.channel_count();
  if (channels != 1 && channels != 2) {
    return base_core::unexpected(
        ResampleError::unsupported_channel_layout("the resampler converts mono and stereo only"));
  }
  // Only whole frames count: five stereo samples make two frames.
  const std::uint64_t frames = source.samples.size() / channels;
  // Adding half the source rate rounds to the nearest frame. For 100 frames from 44100 to 48000 Hz
  // this is 4822050 / 44100, giving 109 for an exact 108.8. The product needs 128 bits because
  // rate times frames can exceed 64.
  const unsigned __int128 scaled =
      (static_cast<unsigned __int128>(target_rate) * frames + source.sample_rate / 2) / source.sample_rate;
  if (scaled > UINT64_MAX) return base_core::unexpected(ResampleError::resample_failed("output frame count overflow"));
  const auto out_frames = static_cast<std::uint64_t>(scaled);
  // This covers an empty source and one too short to yield a frame: one frame from 48000 to 8000
  // Hz gives 32000 / 48000, which is 0.
  if (out_frames == 0) return AudioBuffer{source.layout, {}, target_rate, false};
  // The multiplication is checked so that a wrapped product cannot slip under the limit. The
  // message recomputes it in 128 bits to show the true size.
  const auto out_samples = base_core::checked_mul<std::uint64_t>(out_frames, channels);
  if (!out_samples || *out_samples > bounds.max_output_samples) {
    return base_core::unexpected(ResampleError::resample_failed(
        "the output of " + base_core::u128_to_string(static_cast<unsigned __int128>(out_frames) * channels) +
        " samples is over the limit of " + std::to_string(bounds.max_output_samples)));
  }

  // One chunk: the song and enough silence after it for the kernel to reach past its end.
  const std::uint64_t ceil_ratio = (source.sample_rate + target_rate - 1) / target_rate;
  // From 48000 to 44100 Hz the ratio rounds up to 2, so the chunk is 260 frames longer than the
  // song.
  const std::uint64_t chunk = frames + ceil_ratio + 258;
  auto created = detail::SincResampler::create(source.sample_rate, target_rate, chunk, channels);
  if (!created) return base_core::unexpected(ResampleError::resample_failed(created.error()));
  detail::SincResampler resampler = std::move(*created);

  AudioBuffer out{source.layout, {}, target_rate, false};
  try {
    // The order matters: reserve obtains the memory without writing to it, the advice is given,
    // and only then does resize fill it with zeros and touch the pages.
    out.samples.reserve(*out_samples);
    base_core::advise_huge_pages(out.samples.data(), out.samples.capacity() * sizeof(float));
    out.samples.resize(*out_samples);
  } catch (const std::exception&) {
    return base_core::unexpected(ResampleError::allocation_failed(
        "resampled audio", static_cast<unsigned __int128>(out_frames) * channels * sizeof(float)));
  }
  // The song goes straight into the converter's input, silence after it.
  if (auto opened = resampler.open_chunk(); !opened) {
    return base_core::unexpected(ResampleError::resample_failed(opened.error()));
  }
  for (std::uint64_t c = 0; c < channels; ++c) {
    // The converter takes each channel in its own array, so interleaved input is split here, while
    // planar input is already contiguous per channel.
    float* dst = resampler.chunk_input(c);
    if (source.planar) {
      std::copy(source.samples.begin() + c * frames, source.samples.begin() + (c + 1) * frames, dst);
    } else {
      for (std::uint64_t f = 0; f < frames; ++f) dst[f] = source.samples[f * channels + c];
    }
  }
  std::uint64_t done = 0;
  while (done < out_frames) {
    if (cancelled()) return base_core::unexpected(ResampleError::resample_failed("operation cancelled"));
    // Both pointers lead into the same interleaved buffer, one sample apart, and move on by the
    // frames already done. For mono the span below passes only the first.
    float* out_ptrs[2] = {out.samples.data() + done * channels, out.samples.data() + done * channels + 1};
    // For 3000000 output frames an eighth is less than the minimum, so the steps are 1048576,
    // 1048576 and 902848 if each request is met in full. At 16000000 each step is 2000000.
    const std::uint64_t want = std::min(std::max(kMinFramesPerCancelPoll, out_frames / 8), out_frames - done);
    auto produced = resampler.process_open_chunk(std::span<float* const>(out_ptrs, channels), channels, want);
    if (!produced) return base_core::unexpected(ResampleError::resample_failed(produced.error()));
    // Stopping on zero frames prevents an endless loop, and the check below turns the shortfall
    // into an error.
    if (*produced == 0) break;
    done += *produced;
  }
  if (done < out_frames) {
    return base_core::unexpected(
        ResampleError::resample_failed("resampler did not flush the complete output duration"));
  }
  return out;
}

}  // namespace resample_core
