/*
 * Feeds a source buffer through SincResampler in fixed chunks of 4096 stereo frames and appends
 * the results to the caller's left and right vectors. Each round folds source frames into two
 * input workspaces, converts them and appends no more than is still required. If the source runs
 * out first, one chunk of silence may push out the tail, and the call succeeds only with exactly
 * the required count. Progress is measured by left.size(), so frames already in the vectors count
 * towards the total.
 */
#include <cmath>
#include <new>

#include "resample_core/resample.hpp"
#include "sinc_resampler.hpp"

namespace resample_core {
namespace {

using pcm_core::AudioBuffer;
using pcm_core::ChannelLayout;
using pcm_core::ResampleError;

constexpr std::size_t kChunk = 4096;

struct Frame {
  float left;
  float right;
};

// Mono and a single channel are duplicated; more channels average evens left and odds right.
Frame prepared_source_frame(const AudioBuffer& b, std::uint64_t channels, std::uint64_t frames, std::uint64_t i) {
  // In stereo with 12000 frames, channel 1 of frame 10 is sample 12010 when planar and sample 21
  // when interleaved.
  const auto at = [&](std::uint64_t c) { return b.samples[b.planar ? c * frames + i : i * channels + c]; };
  if (channels == 1) return {at(0), at(0)};
  if (channels == 2) return {at(0), at(1)};
  float left = 0.0f;
  float right = 0.0f;
  for (std::uint64_t c = 0; c < channels; ++c) (c % 2 == 0 ? left : right) += at(c);
  return {left / static_cast<float>((channels + 1) / 2), right / static_cast<float>(channels / 2)};
}

bool allocate(std::vector<float>& v, std::size_t n, const char* what, ResampleError& error) {
  try {
    v.assign(n, 0.0f);
    return true;
  } catch (const std::exception&) {
    error = ResampleError::allocation_failed(what, static_cast<unsigned __int128>(n) * sizeof(float));
    return false;
  }
}

bool append(std::vector<float>& dst, const std::vector<float>& src, std::size_t n, ResampleError& error) {
  try {
    // n must not exceed src.size(). prepare_playback_frames has already reserved the full length,
    // so for its vectors this insert does not reallocate.
    dst.insert(dst.end(), src.begin(), src.begin() + static_cast<std::ptrdiff_t>(n));
    return true;
  } catch (const std::exception&) {
    error = ResampleError::allocation_failed("resampled playback frames",
                                             static_cast<unsigned __int128>(dst.size() + n) * sizeof(float));
    return false;
  }
}

// The converter yields at most this much from one chunk of silence; beyond it a flush is pointless.
bool flush_is_useful(double ratio, std::size_t next) {
  // For 4096-frame chunks output_frames_next() is trunc(4096 x ratio + 10): a ratio of 48 gives
  // 196618 and passes, 49 gives 200714 and is turned down.
  if (next < 1 || next > 196618) return false;
  if (!std::isfinite(ratio) || !std::isnormal(ratio) || ratio <= 0.0) return false;
  const double inverse = 1.0 / ratio;
  if (!std::isfinite(inverse) || inverse == 0.0) return false;
  const double c = std::ceil(inverse);
  // The second bound is the tighter one: it allows up to 3838 input frames per output frame, so
  // 8000 Hz to 1 Hz gets no flush.
  return c > 0.0 && c <= static_cast<double>(kChunk) && c + 258.0 <= static_cast<double>(kChunk);
}

}  // namespace

base_core::expected<void, ResampleError> resample_prepared_sinc(const AudioBuffer& source, std::uint32_t output_rate,
                                                                std::uint64_t required, std::vector<float>& left,
                                                                std::vector<float>& right) {
  auto created = detail::SincResampler::create(source.sample_rate, output_rate, kChunk, 2);
  if (!created) return base_core::unexpected(ResampleError::resample_failed(created.error()));
  detail::SincResampler resampler = std::move(*created);

  ResampleError error;
  std::vector<float> in_left, in_right, out_left, out_right;
  const std::size_t out_max = resampler.output_frames_max();
  if (!allocate(in_left, kChunk, "resampler left input workspace", error) ||
      !allocate(in_right, kChunk, "resampler right input workspace", error) ||
      !allocate(out_left, out_max, "resampler left output workspace", error) ||
      !allocate(out_right, out_max, "resampler right output workspace", error)) {
    return base_core::unexpected(error);
  }
  // These pointers stay valid for the whole call because the workspaces are never resized after
  // this point.
  const float* in_ptrs[2] = {in_left.data(), in_right.data()};
  float* out_ptrs[2] = {out_left.data(), out_right.data()};

  const auto run_chunk = [&]() -> base_core::expected<void, ResampleError> {
    auto written = resampler.process_into(in_ptrs, out_ptrs);
    if (!written) return base_core::unexpected(ResampleError::resample_failed(written.error()));
    // The converter may yield more than is wanted, since the last chunk is padded. The subtraction
    // cannot wrap: both callers run this only while left.size() < required.
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(required - left.size(), *written));
    if (!append(left, out_left, take, error) || !append(right, out_right, take, error)) {
      return base_core::unexpected(error);
    }
    return {};
  };

  const std::uint64_t channels = source.channel_count();
  const std::uint64_t frames = channels == 0 ? 0 : source.samples.size() / channels;
  for (std::uint64_t cursor = 0; cursor < frames && left.size() < required; cursor += kChunk) {
    for (std::size_t i = 0; i < kChunk; ++i) {
      // The converter takes full chunks only, so the last one is filled up with silence: 10000
      // frames make three chunks, the third with 1808 real frames and 2288 zeros.
      const Frame f = cursor + i < frames ? prepared_source_frame(source, channels, frames, cursor + i) : Frame{0, 0};
      in_left[i] = f.left;
      in_right[i] = f.right;
    }
    TRY_VOID(run_chunk());
  }
  // An output frame needs input up to 128 frames past its position. A source of 4086 frames leaves
  // only 10 padding zeros in its chunk, so its last outputs are still waiting; another chunk of
  // silence completes them.
  if (left.size() < required && flush_is_useful(resampler.ratio(), resampler.output_frames_next())) {
    std::fill(in_left.begin(), in_left.end(), 0.0f);
    std::fill(in_right.begin(), in_right.end(), 0.0f);
    TRY_VOID(run_chunk());
  }
  if (left.size() != required) {
    return base_core::unexpected(ResampleError::resample_failed("resampler produced " + std::to_string(left.size()) +
                                                                " of " + std::to_string(required) +
                                                                " required frames"));
  }
  return {};
}

}  // namespace resample_core
