// Running the frame net over a whole song. The 2-D front runs on blocks of frames with the halo its
// kernels reach, so only a block of its channels x bands activations lives at once; from the
// flattening on, one row per frame holds the song, and the dilated layers rewrite it in place,
// keeping the rows their later frames still read in a small ring.
#include <algorithm>
#include <cstring>
#include <vector>

#include "onset_core/frame_net.hpp"
#include "percussion/cancel_poll.hpp"
#include "percussion/frame/frame_net_plan.hpp"
#include "percussion/frame/spectrogram_frames.hpp"

namespace onset_core {

namespace {

using Plan = FrameNet::Plan;
using FrontStep = Plan::FrontStep;
using FrameStep = Plan::FrameStep;

constexpr std::size_t kTileFrames = 16;      // frames a sequence layer computes at once
constexpr std::size_t kTilesPerPoll = 256;

// A block of the front: [channel][band][column], column x holding frame first + x.
struct Block {
  Block(std::size_t t0, std::size_t count, std::size_t halo, std::size_t song_frames)
      : first(static_cast<std::ptrdiff_t>(t0) - static_cast<std::ptrdiff_t>(halo)), width(count + 2 * halo),
        song_begin(t0 < halo ? halo - t0 : 0), song_end(std::min(width, song_frames + halo - t0)) {}
  std::ptrdiff_t first;
  std::size_t width;
  std::size_t song_begin, song_end;  // the columns of frames in the song
  bool in_song(std::size_t x) const { return x >= song_begin && x < song_end; }
};

// rows: the spectrogram rows of the block's frames in the song, from column song_begin on.
void load_block(const float* rows, const Block& block, float* out) {
  for (std::size_t x = 0; x < block.width; ++x) {
    if (!block.in_song(x)) {
      for (std::size_t v = 0; v < kFrameValues; ++v) out[v * block.width + x] = 0.0f;
      continue;
    }
    const float* row = rows + (x - block.song_begin) * kFrameValues;
    for (std::size_t v = 0; v < kFrameValues; ++v) out[v * block.width + x] = row[v];
  }
}

// dst[j] += the nine taps of k over rows r0..r2 at columns j .. j + 2.
void add_taps_3x3(float* __restrict dst, const float* r0, const float* r1, const float* r2, const float* k,
                  std::size_t n) {
  const float k0 = k[0], k1 = k[1], k2 = k[2], k3 = k[3], k4 = k[4], k5 = k[5], k6 = k[6], k7 = k[7], k8 = k[8];
  for (std::size_t j = 0; j < n; ++j) {
    float acc = dst[j];
    acc += k0 * r0[j] + k1 * r0[j + 1] + k2 * r0[j + 2];
    acc += k3 * r1[j] + k4 * r1[j + 1] + k5 * r1[j + 2];
    acc += k6 * r2[j] + k7 * r2[j + 1] + k8 * r2[j + 2];
    dst[j] = acc;
  }
}

// Columns pw .. width - pw - 1 are computed; the pw at each edge read past the block and are left 0,
// inside the halo that the block drops. Columns outside the song are 0 afterwards: the next
// convolution's padding.
void conv2d(const FrontStep& l, const Block& block, const float* in, float* out, const float* zero_row) {
  const std::size_t ci = l.channels_in, co = l.channels_out, bands = l.bands_in, w = block.width;
  const std::size_t ph = l.kh / 2, pw = l.kw / 2, n = w - 2 * pw;
  for (std::size_t y = 0; y < bands; ++y) {
    for (std::size_t o = 0; o < co; ++o) {
      float* dst = out + (o * bands + y) * w;
      std::fill(dst, dst + pw, 0.0f);
      std::fill(dst + pw, dst + pw + n, l.bias[o]);
      std::fill(dst + pw + n, dst + w, 0.0f);
      for (std::size_t c = 0; c < ci; ++c) {
        const float* k = l.weights.data() + (o * ci + c) * l.kh * l.kw;
        auto row = [&](std::size_t ky) {
          const std::ptrdiff_t yy = static_cast<std::ptrdiff_t>(y + ky) - static_cast<std::ptrdiff_t>(ph);
          return yy < 0 || yy >= static_cast<std::ptrdiff_t>(bands) ? zero_row : in + (c * bands + static_cast<std::size_t>(yy)) * w;
        };
        if (l.kh == 3 && l.kw == 3) {
          add_taps_3x3(dst + 1, row(0), row(1), row(2), k, n);
          continue;
        }
        for (std::size_t ky = 0; ky < l.kh; ++ky) {
          const float* src = row(ky);
          if (src == zero_row) continue;
          for (std::size_t kx = 0; kx < l.kw; ++kx) {
            const float tap = k[ky * l.kw + kx];
            const float* from = src + kx;
            float* to = dst + pw;
            for (std::size_t j = 0; j < n; ++j) to[j] += tap * from[j];
          }
        }
      }
      std::fill(dst, dst + block.song_begin, 0.0f);
      std::fill(dst + block.song_end, dst + w, 0.0f);
    }
  }
}

void max_pool_bands(const FrontStep& l, std::size_t width, const float* in, float* out) {
  for (std::size_t c = 0; c < l.channels_in; ++c) {
    for (std::size_t b = 0; b < l.bands_out; ++b) {
      float* dst = out + (c * l.bands_out + b) * width;
      const float* src = in + (c * l.bands_in + b * l.factor) * width;
      std::copy(src, src + width, dst);
      for (std::size_t f = 1; f < l.factor; ++f) {
        const float* more = src + f * width;
        for (std::size_t x = 0; x < width; ++x) dst[x] = std::max(dst[x], more[x]);
      }
    }
  }
}

void relu(float* x, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) x[i] = std::max(x[i], 0.0f);
}

// out[f] = bias + W in[f] for rows of a kernel-1 convolution; rows are `in_stride` and `out_stride`
// apart.
void per_frame_conv(const FrameStep& l, const float* in, std::size_t in_stride, float* out, std::size_t out_stride,
                    std::size_t frames) {
  const std::size_t ni = l.width_in, no = l.width_out;
  for (std::size_t f = 0; f < frames; ++f) {
    const float* x = in + f * in_stride;
    float* __restrict y = out + f * out_stride;
    std::copy(l.bias.begin(), l.bias.end(), y);
    for (std::size_t i = 0; i < ni; ++i) {
      const float a = x[i];
      if (a == 0.0f) continue;  // most values after a relu; skipping them changes no sum
      const float* w = l.weights.data() + i * no;
      for (std::size_t o = 0; o < no; ++o) y[o] += a * w[o];
    }
  }
}

// Everything a run allocates, once.
struct Scratch {
  std::vector<float> front_a, front_b, zero_row;
  std::vector<float> frame_a, frame_b;
  std::vector<float> sequence;  // frames x plan.sequence_width
  std::vector<float> ring, tile;
};

// The front and the per-frame layers of frames t0 .. t0 + count - 1, into their sequence rows.
// song_rows(first, n) gives the spectrogram rows of frames first .. first + n - 1.
template <class SongRows>
void run_block(const Plan& plan, std::size_t frames, SongRows& song_rows, std::size_t t0, std::size_t count,
               Scratch& m) {
  const std::size_t halo = plan.front_halo;
  const Block block(t0, count, halo, frames);
  float* x = m.front_a.data();
  float* y = m.front_b.data();
  const std::size_t first = t0 + block.song_begin - halo;
  load_block(song_rows(first, block.song_end - block.song_begin), block, x);
  std::size_t channels = kFrameChannels, bands = kFrameBands;
  for (const FrontStep& step : plan.front) {
    switch (step.kind) {
      case FrontStep::Kind::Relu: relu(x, channels * bands * block.width); continue;
      case FrontStep::Kind::Conv: conv2d(step, block, x, y, m.zero_row.data()); break;
      case FrontStep::Kind::Pool: max_pool_bands(step, block.width, x, y); break;
    }
    std::swap(x, y);
    channels = step.channels_out, bands = step.bands_out;
  }
  // Flatten the block's own frames, channel-major.
  const std::size_t stride = plan.per_frame_width;
  float* rows = m.frame_a.data();
  float* other = m.frame_b.data();
  for (std::size_t f = 0; f < count; ++f) {
    float* row = rows + f * stride;
    for (std::size_t v = 0; v < plan.flat_width; ++v) row[v] = x[v * block.width + halo + f];
  }
  std::size_t width = plan.flat_width;
  for (const FrameStep& step : plan.per_frame) {
    if (step.kind == FrameStep::Kind::Relu) {
      for (std::size_t f = 0; f < count; ++f) relu(rows + f * stride, width);
      continue;
    }
    per_frame_conv(step, rows, stride, other, stride, count);
    std::swap(rows, other);
    width = step.width_out;
  }
  const std::size_t seq_stride = plan.sequence_width;
  for (std::size_t f = 0; f < count; ++f) {
    std::copy_n(rows + f * stride, width, m.sequence.data() + (t0 + f) * seq_stride);
  }
}

// One layer over every row of the song, in place. A tile's outputs replace its rows only once
// the rows are kept in the ring, where the next tiles read the frames before theirs.
bool run_sequence_conv(const FrameStep& l, std::size_t frames, std::size_t stride, Scratch& m,
                       const base_core::CancelToken* cancel) {
  const std::size_t ni = l.width_in, no = l.width_out, reach = l.reach();
  const std::size_t ring_rows = m.ring.size() / stride;
  float* seq = m.sequence.data();
  float* tile = m.tile.data();
  const float* src[kTileFrames];
  for (std::size_t t0 = 0, pass = 0; t0 < frames; t0 += kTileFrames, ++pass) {
    if (pass % kTilesPerPoll == 0 && is_cancelled(cancel)) return false;
    const std::size_t n = std::min(kTileFrames, frames - t0);
    for (std::size_t f = 0; f < n; ++f) std::copy(l.bias.begin(), l.bias.end(), tile + f * no);
    for (std::size_t j = 0; j < l.kernel; ++j) {
      const std::ptrdiff_t offset =
          (static_cast<std::ptrdiff_t>(j) - static_cast<std::ptrdiff_t>(l.kernel / 2)) * static_cast<std::ptrdiff_t>(l.dilation);
      for (std::size_t f = 0; f < n; ++f) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(t0 + f) + offset;
        if (at < 0 || at >= static_cast<std::ptrdiff_t>(frames)) {
          src[f] = nullptr;
        } else {
          const auto row = static_cast<std::size_t>(at);
          src[f] = row < t0 ? m.ring.data() + (row % ring_rows) * stride : seq + row * stride;
        }
      }
      const float* weights = l.weights.data() + j * ni * no;
      for (std::size_t i = 0; i < ni; ++i) {
        const float* w = weights + i * no;
        for (std::size_t f = 0; f < n; ++f) {
          if (src[f] == nullptr) continue;
          const float a = src[f][i];
          if (a == 0.0f) continue;
          float* __restrict acc = tile + f * no;
          for (std::size_t o = 0; o < no; ++o) acc[o] += a * w[o];
        }
      }
    }
    for (std::size_t f = 0; f < n && reach > 0; ++f) {
      std::copy_n(seq + (t0 + f) * stride, ni, m.ring.data() + ((t0 + f) % ring_rows) * stride);
    }
    for (std::size_t f = 0; f < n; ++f) {
      float* __restrict dst = seq + (t0 + f) * stride;
      const float* acc = tile + f * no;
      if (l.residual) {
        for (std::size_t o = 0; o < no; ++o) dst[o] += std::max(acc[o], 0.0f);
      } else {
        std::copy_n(acc, no, dst);
      }
    }
  }
  return true;
}

}  // namespace

FrameNet::FrameNet() = default;
FrameNet::~FrameNet() = default;
FrameNet::FrameNet(FrameNet&&) noexcept = default;
FrameNet& FrameNet::operator=(FrameNet&&) noexcept = default;

namespace {

template <class SongRows>
std::optional<FrameNetActivations> run_plan(const Plan& plan, std::size_t frames, SongRows&& song_rows,
                                            const base_core::CancelToken* cancel, std::size_t block_frames) {
  FrameNetActivations result;
  result.frames = frames;
  if (is_cancelled(cancel)) return std::nullopt;
  if (frames == 0) return result;
  const std::size_t block = std::clamp<std::size_t>(block_frames, 1, frames);
  const std::size_t width = block + 2 * plan.front_halo;
  Scratch m;
  m.front_a.resize(plan.front_floats * width);
  m.front_b.resize(plan.front_floats * width);
  m.zero_row.assign(width, 0.0f);
  m.frame_a.resize(plan.per_frame_width * block);
  m.frame_b.resize(plan.per_frame_width * block);
  const std::size_t stride = plan.sequence_width;
  m.sequence.resize(frames * stride);
  m.ring.resize((plan.sequence_reach + kTileFrames) * stride);
  m.tile.resize(kTileFrames * stride);

  for (std::size_t t0 = 0; t0 < frames; t0 += block) {
    if (is_cancelled(cancel)) return std::nullopt;
    run_block(plan, frames, song_rows, t0, std::min(block, frames - t0), m);
  }
  std::size_t width_now = plan.sequence.empty() ? kFrameNetOutputs : plan.sequence.front().width_in;
  for (const FrameStep& step : plan.sequence) {
    if (is_cancelled(cancel)) return std::nullopt;
    if (step.kind == FrameStep::Kind::Relu) {
      for (std::size_t t = 0; t < frames; ++t) relu(m.sequence.data() + t * stride, width_now);
      continue;
    }
    if (!run_sequence_conv(step, frames, stride, m, cancel)) return std::nullopt;
    width_now = step.width_out;
  }
  // The blocks' scratch goes before the result is made.
  std::vector<float> sequence = std::move(m.sequence);
  m = Scratch{};
  result.logits.resize(frames * kFrameNetOutputs);
  for (std::size_t t = 0; t < frames; ++t) {
    std::copy_n(sequence.data() + t * stride, kFrameNetOutputs, result.logits.data() + t * kFrameNetOutputs);
  }
  return result;
}

}  // namespace

std::optional<FrameNetActivations> FrameNet::run(const FrameSpectrogram& spectrogram, const base_core::CancelToken* cancel,
                                                 std::size_t block_frames) const {
  auto rows = [&](std::size_t first, std::size_t) { return spectrogram.values.data() + first * kFrameValues; };
  return run_plan(*plan_, spectrogram.frames, rows, cancel, block_frames);
}

std::optional<FrameNetActivations> FrameNet::run(const pcm_core::AudioBuffer& audio, const base_core::CancelToken* cancel,
                                                 std::size_t block_frames) const {
  std::optional<SpectrogramFrames> frames = SpectrogramFrames::open(audio, cancel);
  if (!frames) return std::nullopt;
  // Rows for one block and its halo at a time; blocks overlap by the halo, which is read twice.
  std::vector<float> block_rows((std::clamp<std::size_t>(block_frames, 1, std::max<std::size_t>(frames->frames(), 1)) +
                                 2 * plan_->front_halo) * kFrameValues);
  auto rows = [&](std::size_t first, std::size_t count) {
    frames->read(first, count, block_rows.data());
    return static_cast<const float*>(block_rows.data());
  };
  return run_plan(*plan_, frames->frames(), rows, cancel, block_frames);
}

}  // namespace onset_core
