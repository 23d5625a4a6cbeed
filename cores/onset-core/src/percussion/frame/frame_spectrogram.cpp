/*
 * Turns a song into frames of log-scaled band levels and their rises. SpectrogramFrames::open
 * scans the mono mix once for its peak and fixes one gain for the whole song; read then computes
 * frames on demand, passing each through window, FFT, magnitude, bands and logarithm. The object
 * carries the last frame's level between reads, because a rise is the difference from the frame
 * before. compute_frame_spectrogram drives the same reader from start to end in blocks and stores
 * every row. The FFT plan and the window table are shared by all callers, while the working
 * buffers belong to each reader.
 */
#include "onset_core/frame_spectrogram.hpp"

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <numbers>

#include "percussion/cancel_poll.hpp"
#include "percussion/frame/log_bands.hpp"
#include "percussion/frame/spectrogram_frames.hpp"

namespace onset_core {

namespace {

constexpr std::size_t kHalf = kFrameWindow / 2;
// A real-input FFT of N samples has N / 2 + 1 distinct bins, from 0 Hz to the Nyquist frequency
// inclusive.
constexpr std::size_t kBins = kHalf + 1;
constexpr std::size_t kFramesPerPoll = 256;    // about 2.5 s of audio
constexpr std::size_t kSamplesPerPoll = 1 << 18;
constexpr float kPeakTarget = 0.891250938f;    // -1 dBFS
constexpr float kMaxGain = 100.0f;             // +40 dB: near-silence is not raised into noise
// A sine of amplitude A reads A at its bin: the Hann window's sum is kFrameWindow / 2, and a real
// sine puts half its amplitude in each of its two mirrored bins.
constexpr float kMagnitudeScale = 1.0f / static_cast<float>(kFrameWindow / 4);

// Memory from fftwf_alloc_* has to go back through fftwf_free, so the default delete of unique_ptr
// would be wrong here.
struct FftwFree {
  void operator()(void* p) const { fftwf_free(p); }
};
using RealBuffer = std::unique_ptr<float, FftwFree>;
using HalfBuffer = std::unique_ptr<fftwf_complex, FftwFree>;

RealBuffer alloc_real() { return RealBuffer(fftwf_alloc_real(kFrameWindow)); }
HalfBuffer alloc_half() { return HalfBuffer(fftwf_alloc_complex(kBins)); }

// One plan for every call, made once: FFTW's planner is not thread-safe, its execute is. Arrays
// from fftwf_alloc_* share the plan's alignment, so each call runs it on its own buffers.
fftwf_plan frame_plan() {
  static std::mutex lock;
  static fftwf_plan plan = nullptr;
  std::lock_guard guard(lock);
  if (plan == nullptr) {
    RealBuffer in = alloc_real();
    HalfBuffer out = alloc_half();
    // These two buffers only lend the plan their size and alignment and are freed on return. The
    // plan is out of place, so later runs must also pass separate input and output arrays.
    plan = fftwf_plan_dft_r2c_1d(static_cast<int>(kFrameWindow), in.get(), out.get(), FFTW_ESTIMATE);
  }
  return plan;
}

// The first caller builds the table; C++ makes concurrent first callers wait until the static is
// ready.
const std::array<float, kFrameWindow>& hann() {
  static const std::array<float, kFrameWindow> window = [] {
    std::array<float, kFrameWindow> w{};
    // Periodic, so sample kHalf (the frame's centre) has weight 1.
    for (std::size_t n = 0; n < kFrameWindow; ++n) {
      const double phase = 2.0 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(kFrameWindow);
      w[n] = static_cast<float>(0.5 - 0.5 * std::cos(phase));
    }
    return w;
  }();
  return window;
}

// Reads the mono mix of a buffer of any sample order without copying it.
class MonoReader {
public:
  // Keeps a raw pointer into the samples, so the buffer must outlive the reader.
  explicit MonoReader(const pcm_core::AudioBuffer& audio)
      : data_(audio.samples.data()), channels_(audio.channel_count()), frames_(audio.frame_count()),
        planar_(audio.planar) {}
  std::uint64_t frames() const { return frames_; }

  // out[i] = scale * (sum of the channels at frame first + i), for count frames.
  void mix(std::uint64_t first, std::size_t count, float scale, float* out) const {
    // Nothing here checks bounds: callers keep first + count within frames().
    const std::size_t c = channels_;
    if (c == 1) {
      for (std::size_t i = 0; i < count; ++i) out[i] = scale * data_[first + i];
    } else if (planar_) {
      std::fill(out, out + count, 0.0f);
      for (std::size_t ch = 0; ch < c; ++ch) {
        // Planar channels lie one after another, each frames_ long. With 1000 frames and first =
        // 100, channel 1 is read from sample 1100; interleaved stereo would start at sample 200.
        const float* from = data_ + ch * frames_ + first;
        for (std::size_t i = 0; i < count; ++i) out[i] += from[i];
      }
      for (std::size_t i = 0; i < count; ++i) out[i] *= scale;
    } else if (c == 2) {
      const float* from = data_ + 2 * first;
      for (std::size_t i = 0; i < count; ++i) out[i] = scale * (from[2 * i] + from[2 * i + 1]);
    } else {
      const float* from = data_ + c * first;
      for (std::size_t i = 0; i < count; ++i) {
        float sum = 0.0f;
        for (std::size_t ch = 0; ch < c; ++ch) sum += from[i * c + ch];
        out[i] = scale * sum;
      }
    }
  }

  std::size_t channels() const { return channels_; }

private:
  const float* data_;
  std::size_t channels_;
  std::uint64_t frames_;
  bool planar_;
};

// The largest |mean of the channels|, read in pieces through a small buffer; nothing once cancelled.
std::optional<float> mono_peak(const MonoReader& reader, const base_core::CancelToken* cancel) {
  std::vector<float> piece(kSamplesPerPoll);
  // Needs at least one channel, which open checks before it calls this.
  const float mean = 1.0f / static_cast<float>(reader.channels());
  float peak = 0.0f;
  for (std::uint64_t at = 0; at < reader.frames(); at += kSamplesPerPoll) {
    if (is_cancelled(cancel)) return std::nullopt;
    // The last piece may be short: 300000 frames are read as 262144 and then 37856.
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kSamplesPerPoll, reader.frames() - at));
    reader.mix(at, count, mean, piece.data());
    // The order of the arguments matters: std::max keeps peak when the sample is NaN, because the
    // comparison is false.
    for (std::size_t i = 0; i < count; ++i) peak = std::max(peak, std::fabs(piece[i]));
  }
  return peak;
}

}  // namespace

float frame_band_centre_hz(std::size_t band) { return log_band_centre_hz(band); }

// Buffers and settings that level reuses for every frame. Since level overwrites in, out and
// magnitude, one object must not be read from two threads at once.
struct SpectrogramFrames::State {
  explicit State(const pcm_core::AudioBuffer& audio)
      : reader(audio), rate(audio.sample_rate), bands(audio.sample_rate, kFrameWindow), plan(frame_plan()),
        in(alloc_real()), out(alloc_half()) {}
  MonoReader reader;
  std::uint64_t rate;
  // The peak gain divided by the channel count; zero until open sets it.
  float scale = 0.0f;
  LogBands bands;
  fftwf_plan plan;
  RealBuffer in;
  HalfBuffer out;
  std::array<float, kBins> magnitude{};
};

// These are defaulted here, where State is complete, because unique_ptr needs the full type to
// destroy it.
SpectrogramFrames::SpectrogramFrames() = default;
SpectrogramFrames::~SpectrogramFrames() = default;
SpectrogramFrames::SpectrogramFrames(SpectrogramFrames&&) noexcept = default;
SpectrogramFrames& SpectrogramFrames::operator=(SpectrogramFrames&&) noexcept = default;

std::optional<SpectrogramFrames> SpectrogramFrames::open(const pcm_core::AudioBuffer& audio,
                                                         const base_core::CancelToken* cancel) {
  SpectrogramFrames frames;
  const MonoReader reader(audio);
  const std::uint64_t rate = audio.sample_rate;
  // An empty song yields a reader with zero frames and no state_. This also keeps the divisions by
  // rate and channel count below from seeing zero.
  if (rate == 0 || reader.channels() == 0 || reader.frames() == 0) {
    if (is_cancelled(cancel)) return std::nullopt;
    return frames;
  }
  const std::optional<float> peak = mono_peak(reader, cancel);
  if (!peak) return std::nullopt;
  frames.state_ = std::make_unique<State>(audio);
  // A peak of 0.5 gets a gain of about 1.78; a peak of 0.001 would need about 891 and is held at
  // 100. Silence takes the cap and avoids dividing by zero.
  const float gain = *peak > 0.0f ? std::min(kPeakTarget / *peak, kMaxGain) : kMaxGain;
  // mix sums the channels, so the division that makes the sum a mean is folded into the scale.
  frames.state_->scale = gain / static_cast<float>(reader.channels());
  // Rounds up, so a frame counts whenever its time k / kFrameRate falls before the song's end.
  frames.frames_ = static_cast<std::size_t>((reader.frames() * kFrameRate + rate - 1) / rate);
  return frames;
}

// Writes the kFrameBands log levels of frame k and leaves next_ and previous_ alone, so read can
// also use it to fetch the frame before a block.
void SpectrogramFrames::level(std::size_t k, float* out) {
  State& s = *state_;
  const std::array<float, kFrameWindow>& window = hann();
  // Window samples centre - kHalf .. centre + kHalf - 1; those outside the song are zero.
  const std::int64_t centre = static_cast<std::int64_t>((k * s.rate + kFrameRate / 2) / kFrameRate);
  // Signed, because early windows start before the song: frame 0 is centred on sample 0, so first
  // is -kHalf and the song's samples begin at offset kHalf.
  const std::int64_t first = centre - static_cast<std::int64_t>(kHalf);
  const std::int64_t song = static_cast<std::int64_t>(s.reader.frames());
  const std::int64_t from = std::max<std::int64_t>(first, 0);
  const std::int64_t to = std::min<std::int64_t>(first + static_cast<std::int64_t>(kFrameWindow), song);
  float* x = s.in.get();
  // The buffer still holds the previous frame, and mix writes only the part inside the song.
  std::fill(x, x + kFrameWindow, 0.0f);
  if (to > from) {
    const std::size_t offset = static_cast<std::size_t>(from - first);
    const std::size_t count = static_cast<std::size_t>(to - from);
    s.reader.mix(static_cast<std::uint64_t>(from), count, s.scale, x + offset);
    for (std::size_t n = offset; n < offset + count; ++n) x[n] *= window[n];
  }
  fftwf_execute_dft_r2c(s.plan, x, s.out.get());
  const fftwf_complex* half = s.out.get();
  for (std::size_t j = 0; j < kBins; ++j) {
    s.magnitude[j] = kMagnitudeScale * std::sqrt(half[j][0] * half[j][0] + half[j][1] * half[j][1]);
  }
  s.bands.apply(s.magnitude.data(), out);
  // Compresses in place: 0 stays 0, 0.01 becomes about 0.30 and 1 about 2.0.
  for (std::size_t b = 0; b < kFrameBands; ++b) out[b] = std::log10(1.0f + 100.0f * out[b]);
}

void SpectrogramFrames::read(std::size_t first, std::size_t count, float* rows) {
  // Returning early keeps next_ and previous_ intact, and never touches state_, which an empty
  // song lacks.
  if (count == 0) return;
  // After a jump, previous_ belongs to some other frame, so the level just before the block is
  // computed afresh. Frame 0 has no predecessor and needs none.
  if (first != next_ && first > 0) level(first - 1, previous_.data());
  for (std::size_t k = first; k < first + count; ++k) {
    float* row = rows + (k - first) * kFrameValues;
    level(k, row);
    for (std::size_t b = 0; b < kFrameBands; ++b) {
      // The second half of the row holds the rises. A fall counts as zero: 0.3 to 0.8 gives 0.5,
      // 0.8 to 0.3 gives 0. This must run before previous_ is overwritten.
      row[kFrameBands + b] = k == 0 ? 0.0f : std::max(0.0f, row[b] - previous_[b]);
      previous_[b] = row[b];
    }
  }
  next_ = first + count;
}

std::optional<FrameSpectrogram> compute_frame_spectrogram(const pcm_core::AudioBuffer& audio,
                                                          const base_core::CancelToken* cancel) {
  std::optional<SpectrogramFrames> frames = SpectrogramFrames::open(audio, cancel);
  if (!frames) return std::nullopt;
  FrameSpectrogram spectrogram;
  spectrogram.frames = frames->frames();
  spectrogram.values.assign(spectrogram.frames * kFrameValues, 0.0f);
  // Blocks follow on from each other, so each read continues from the last and no level is
  // computed twice. The block size sets only how often the token is polled, not the values.
  for (std::size_t k = 0; k < spectrogram.frames; k += kFramesPerPoll) {
    if (is_cancelled(cancel)) return std::nullopt;
    frames->read(k, std::min(kFramesPerPoll, spectrogram.frames - k), spectrogram.values.data() + k * kFrameValues);
  }
  return spectrogram;
}

}  // namespace onset_core
