/*
 * Converts sample rates chunk by chunk: each output frame is the dot product of 256 consecutive
 * input samples and a kernel chosen by the frame's fractional position between input frames.
 * create prepares the shared table, the kernels and a history primed with silence. Each chunk is
 * then appended to the history by open_chunk, filled through chunk_input and consumed by
 * process_open_chunk, which drops the samples no later output needs; process_into wraps these
 * three steps. Positions are derived from the integer next_output_, so rounding errors do not
 * build up from chunk to chunk.
 */
#include "sinc_resampler.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <numeric>

#include "base_core/huge_pages.hpp"

namespace resample_core::detail {
namespace {

constexpr std::int64_t kTapsBefore = static_cast<std::int64_t>(kSincTaps / 2 - 1);  // 127
constexpr std::int64_t kTapsAfter = static_cast<std::int64_t>(kSincTaps / 2);       // 128
// Periods up to this many output frames get one ready kernel per phase.
constexpr std::uint64_t kMaxCachedPhases = 2048;

// Tables are shared by cutoff: every conversion at one ratio uses the same one.
std::shared_ptr<const SincTable> shared_table(double cutoff) {
  // The map holds weak pointers, so a table is freed once the last converter using it is gone, and
  // an expired or new entry is rebuilt. The lock is held while building, so two threads asking for
  // the same cutoff do not both compute it.
  static std::mutex mutex;
  static std::map<double, std::weak_ptr<const SincTable>> tables;
  std::lock_guard lock(mutex);
  if (auto existing = tables[cutoff].lock()) return existing;
  auto made = std::make_shared<const SincTable>(make_sinc_table(cutoff));
  tables[cutoff] = made;
  return made;
}

using v8 = float __attribute__((vector_size(32)));

// Copying through memcpy allows unaligned addresses; the history pointer can start at any float,
// not just at a 32-byte boundary.
__attribute__((always_inline)) inline v8 load8(const float* p) {
  v8 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

__attribute__((always_inline)) inline float sum8(v8 v) { return ((v[0] + v[1]) + (v[2] + v[3])) + ((v[4] + v[5]) + (v[6] + v[7])); }

// Two builds exist, one for Haswell-class processors and a baseline one, and the choice is made at
// run time. The loop takes 16 taps per round without handling a remainder, so kSincTaps must stay
// a multiple of 16. Two accumulators let the additions overlap instead of each waiting for the one
// before.
__attribute__((target_clones("arch=haswell", "default"))) float dot_one(const float* kernel, const float* x) {
  v8 a0 = {}, a1 = {};
  for (std::size_t n = 0; n < kSincTaps; n += 16) {
    a0 += load8(kernel + n) * load8(x + n);
    a1 += load8(kernel + n + 8) * load8(x + n + 8);
  }
  return sum8(a0 + a1);
}

// The stereo form of dot_one: each kernel block is loaded once and applied to both channels.
__attribute__((target_clones("arch=haswell", "default"))) void dot_two(const float* kernel, const float* x0, const float* x1,
                                                                float* out0, float* out1) {
  v8 a0 = {}, a1 = {}, b0 = {}, b1 = {};
  for (std::size_t n = 0; n < kSincTaps; n += 16) {
    const v8 k0 = load8(kernel + n);
    const v8 k1 = load8(kernel + n + 8);
    a0 += k0 * load8(x0 + n);
    a1 += k1 * load8(x0 + n + 8);
    b0 += k0 * load8(x1 + n);
    b1 += k1 * load8(x1 + n + 8);
  }
  *out0 = sum8(a0 + a1);
  *out1 = sum8(b0 + b1);
}

}  // namespace

base_core::expected<SincResampler, std::string> SincResampler::create(std::uint32_t input_rate,
                                                                      std::uint32_t output_rate,
                                                                      std::size_t chunk_frames,
                                                                      std::size_t channels) {
  if (input_rate == 0 || output_rate == 0) {
    return base_core::unexpected(std::string("sample rates must be non-zero, got ") + std::to_string(input_rate) +
                                 " -> " + std::to_string(output_rate));
  }
  if (chunk_frames == 0) return base_core::unexpected(std::string("chunk size must be non-zero"));
  if (channels == 0) return base_core::unexpected(std::string("channel count must be non-zero"));
  SincResampler r;
  // Reducing the rates makes the period short: 44100 to 48000 has a divisor of 300 and becomes 147
  // to 160, so only 160 different phases occur.
  const std::uint64_t g = std::gcd<std::uint64_t>(input_rate, output_rate);
  r.in_rate_ = input_rate / g;
  r.out_rate_ = output_rate / g;
  r.ratio_ = static_cast<double>(output_rate) / static_cast<double>(input_rate);
  r.chunk_ = chunk_frames;
  r.channels_ = channels;
  try {
    // When the rate goes down, the cutoff shrinks with it, because content above the output's
    // Nyquist limit would alias: 48000 to 44100 gives 0.95 x 0.91875 = 0.8728125. Conversions to a
    // higher rate all use 0.95 and so share one table.
    r.table_ = shared_table(kCutoff * std::min(1.0, r.ratio_));
    // With longer periods, such as 48000 to 44101 with its 44101 phases, phase_kernels_ stays
    // empty, and process_open_chunk takes that as the sign to compute each kernel when needed.
    if (r.out_rate_ <= kMaxCachedPhases) {
      r.phase_kernels_.resize(r.out_rate_ * kSincTaps);
      for (std::uint64_t phase = 0; phase < r.out_rate_; ++phase) {
        r.compute_kernel(phase, r.phase_kernels_.data() + phase * kSincTaps);
      }
    }
    // The first output is centred on input frame 0 and reaches back 127 frames, so that much
    // silence goes in front. history_start_ is set to -127 below to match.
    r.history_.assign(channels, std::vector<float>(static_cast<std::size_t>(kTapsBefore), 0.0f));
    for (auto& h : r.history_) {
      // Room for a second small chunk before the kept history is trimmed; a whole song needs none.
      h.reserve(static_cast<std::size_t>(kTapsBefore) + chunk_frames + std::min<std::size_t>(chunk_frames, 65536));
      // Comes after reserve because the advice applies to this particular allocation; a later
      // reallocation would leave it behind.
      base_core::advise_huge_pages(h.data(), h.capacity() * sizeof(float));
    }
  } catch (const std::exception&) {
    return base_core::unexpected(std::string("could not allocate the resampler's buffers"));
  }
  r.history_start_ = -kTapsBefore;
  return r;
}

std::size_t SincResampler::output_frames_max() const {
  return static_cast<std::size_t>(static_cast<double>(chunk_) * ratio_ * kMaxRelativeRatio + 10.0);
}

// A nominal figure, not a promise: for 4096 frames from 44100 to 48000 it gives 4468, while
// output_frames_max() gives 8926.
std::size_t SincResampler::output_frames_next() const {
  return static_cast<std::size_t>(static_cast<double>(chunk_) * ratio_ + 10.0);
}

// The table rows either side of the position phase / out_rate_, blended linearly.
void SincResampler::compute_kernel(std::uint64_t phase_numerator, float* kernel) const {
  // Phase 1 of 160 lies at 1 x 256 / 160 = 1.6, so the kernel is row 1 plus 0.6 of the way to row
  // 2.
  const double position = static_cast<double>(phase_numerator) * static_cast<double>(kOversampling) /
                          static_cast<double>(out_rate_);
  // The clamp keeps p0 + 1 within the table, whose extra last row exists for this read.
  const std::size_t p0 = std::min<std::size_t>(static_cast<std::size_t>(position), kOversampling - 1);
  const float w = static_cast<float>(position - static_cast<double>(p0));
  const float* r0 = table_->row(p0);
  const float* r1 = table_->row(p0 + 1);
  for (std::size_t n = 0; n < kSincTaps; ++n) kernel[n] = r0[n] + w * (r1[n] - r0[n]);
}

base_core::expected<std::size_t, std::string> SincResampler::process_into(std::span<const float* const> in,
                                                                          std::span<float* const> out) {
  // Each output array must have room for output_frames_max() floats.
  return process_into(in, out, 1, output_frames_max());
}

base_core::expected<std::size_t, std::string> SincResampler::process_into(std::span<const float* const> in,
                                                                          std::span<float* const> out,
                                                                          std::size_t out_stride,
                                                                          std::size_t out_capacity) {
  if (in.size() != channels_) {
    return base_core::unexpected(std::string("expected ") + std::to_string(channels_) + " input channels, got " +
                                 std::to_string(in.size()));
  }
  // The input count is checked before this, so a call with the wrong number of channels leaves the
  // history untouched.
  TRY_VOID(open_chunk());
  for (std::size_t c = 0; c < channels_; ++c) std::copy(in[c], in[c] + chunk_, chunk_input(c));
  return process_open_chunk(out, out_stride, out_capacity);
}

base_core::expected<void, std::string> SincResampler::open_chunk() {
  try {
    for (auto& h : history_) h.resize(h.size() + chunk_, 0.0f);
  } catch (const std::exception&) {
    return base_core::unexpected(std::string("could not allocate the resampler's input history"));
  }
  // Counted only once every channel has grown; received_ marks the end of the input that kernels
  // may read.
  received_ += static_cast<std::int64_t>(chunk_);
  return {};
}

float* SincResampler::chunk_input(std::size_t channel) {
  std::vector<float>& h = history_[channel];
  // Found from the end because the length of older history in front varies with the trimming.
  return h.data() + (h.size() - chunk_);
}

base_core::expected<std::size_t, std::string> SincResampler::process_open_chunk(std::span<float* const> out,
                                                                                std::size_t out_stride,
                                                                                std::size_t out_capacity) {
  if (out.size() != channels_) {
    return base_core::unexpected(std::string("expected ") + std::to_string(channels_) + " output channels, got " +
                                 std::to_string(out.size()));
  }
  // If this limit ends the loop early, nothing is lost: next_output_ stays put and the trimming
  // below keeps the input that frame needs.
  const std::size_t limit = std::min(out_capacity, output_frames_max());
  std::vector<float> scratch(phase_kernels_.empty() ? kSincTaps : 0);
  // Output frame j sits at input time j * in_rate_ / out_rate_: walk it as whole frames plus a phase.
  const unsigned __int128 start = static_cast<unsigned __int128>(next_output_) * in_rate_;
  auto index = static_cast<std::int64_t>(start / out_rate_);
  auto phase = static_cast<std::uint64_t>(start % out_rate_);
  const auto step_frames = static_cast<std::int64_t>(in_rate_ / out_rate_);
  // For 147 to 160 the steps are 0 frames and 147 phases: output 1 has phase 147, output 2 has 294
  // - 160 = 134 at index 1. Both phase and step are below out_rate_, so one carry per output is
  // enough.
  const std::uint64_t step_phase = in_rate_ % out_rate_;
  std::size_t written = 0;
  // In the first 4096-frame chunk from 44100 to 48000, index may go up to 3967, which gives 4319
  // outputs. The rest wait for the next chunk.
  while (written < limit && index + kTapsAfter < received_) {  // the kernel must not reach past the input
    const float* kernel;
    if (!phase_kernels_.empty()) {
      kernel = phase_kernels_.data() + phase * kSincTaps;
    } else {
      compute_kernel(phase, scratch.data());
      kernel = scratch.data();
    }
    // Turns an absolute input frame into a history offset; for the very first output it is 0 - 127
    // + 127 = 0.
    const auto first = static_cast<std::size_t>(index - kTapsBefore - history_start_);
    const std::size_t at_out = written * out_stride;
    if (channels_ == 2) {
      dot_two(kernel, history_[0].data() + first, history_[1].data() + first, out[0] + at_out, out[1] + at_out);
    } else {
      for (std::size_t c = 0; c < channels_; ++c) out[c][at_out] = dot_one(kernel, history_[c].data() + first);
    }
    ++written;
    ++next_output_;
    index += step_frames;
    phase += step_phase;
    if (phase >= out_rate_) {
      phase -= out_rate_;
      ++index;
    }
  }

  // Keep only what the next output's kernel reaches back to.
  const unsigned __int128 next_at = static_cast<unsigned __int128>(next_output_) * in_rate_;
  const std::int64_t keep_from = static_cast<std::int64_t>(next_at / out_rate_) - kTapsBefore;
  if (keep_from > history_start_) {
    // At steep reductions the next output can lie beyond everything received. From 8000 to 1 with
    // 4096-frame chunks, keep_from is 7873 after the first output, but only the 4223 stored frames
    // can go; history_start_ becomes 4096, and the next chunk continues from there.
    const auto drop = std::min<std::size_t>(static_cast<std::size_t>(keep_from - history_start_), history_[0].size());
    // Every channel loses the same amount, because one history_start_ serves them all.
    for (auto& h : history_) h.erase(h.begin(), h.begin() + static_cast<std::ptrdiff_t>(drop));
    history_start_ += static_cast<std::int64_t>(drop);
  }
  return written;
}

}  // namespace resample_core::detail
