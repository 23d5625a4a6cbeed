/*
 * Converts sample buffers between channel layouts and sample orders, returning new buffers and
 * leaving the source alone. Mixing goes through Addressing, which hides whether the source is
 * planar, and writes interleaved output. A buffer that already has the wanted form is copied
 * whole, with its flag and any incomplete frame.
 */
#include "pcm_core/audio_buffer.hpp"

#include <cstddef>

namespace pcm_core {
namespace {

// Index of channel c of frame i under either sample order.
struct Addressing {
  std::size_t channels;
  std::size_t frames;
  bool planar;
  std::size_t at(std::size_t frame, std::size_t channel) const {
    // With 2 channels and 3 frames, channel 1 of frame 1 is at 1 * 3 + 1 = 4 when planar and at 1
    // * 2 + 1 = 3 when interleaved.
    return planar ? channel * frames + frame : frame * channels + channel;
  }
};

// The planar stride is the whole-frame count: five planar stereo samples give 2 frames, channel 1
// starts at index 2, and the fifth sample is not addressed.
Addressing addressing_of(const AudioBuffer& buffer) {
  return Addressing{static_cast<std::size_t>(buffer.channel_count()), static_cast<std::size_t>(buffer.frame_count()),
                    buffer.planar};
}

AudioBuffer empty_like(ChannelLayout layout, std::uint32_t rate) { return AudioBuffer{layout, {}, rate, false}; }

}  // namespace

std::uint64_t AudioBuffer::frame_count() const {
  const std::uint64_t channels = channel_count();
  return channels == 0 ? 0 : samples.size() / channels;
}

double AudioBuffer::duration_seconds() const {
  return sample_rate == 0 ? 0.0 : static_cast<double>(frame_count()) / static_cast<double>(sample_rate);
}

AudioBuffer AudioBuffer::to_mono() const {
  // Tests the kind, not the count: a Channels layout of one is averaged below and comes out as
  // Mono.
  if (layout.kind() == ChannelLayout::Kind::Mono) return *this;
  if (channel_count() == 0) return empty_like(ChannelLayout::mono(), sample_rate);
  const Addressing a = addressing_of(*this);
  const float divisor = static_cast<float>(channel_count());
  AudioBuffer out = empty_like(ChannelLayout::mono(), sample_rate);
  out.samples.resize(a.frames);
  for (std::size_t i = 0; i < a.frames; ++i) {
    float sum = 0.0f;
    for (std::size_t c = 0; c < a.channels; ++c) sum += samples[a.at(i, c)];
    out.samples[i] = sum / divisor;
  }
  return out;
}

AudioBuffer AudioBuffer::to_stereo() const {
  switch (layout.kind()) {
    case ChannelLayout::Kind::Stereo:
      return *this;
    case ChannelLayout::Kind::Mono: {
      AudioBuffer out = empty_like(ChannelLayout::stereo(), sample_rate);
      // One sample is one frame here, and both orders coincide, so the planar flag needs no check.
      out.samples.resize(samples.size() * 2);
      for (std::size_t i = 0; i < samples.size(); ++i) out.samples[2 * i] = out.samples[2 * i + 1] = samples[i];
      return out;
    }
    case ChannelLayout::Kind::Channels:
      break;
  }
  if (channel_count() == 0) return empty_like(ChannelLayout::stereo(), sample_rate);
  const Addressing a = addressing_of(*this);
  // Three channels give 2 even (0 and 2) and 1 odd.
  const std::size_t even = (a.channels + 1) / 2;
  const std::size_t odd = a.channels / 2;
  const float left_divisor = static_cast<float>(even > 0 ? even : 1);
  // A single channel has no odd partner; dividing by 1 makes the right side 0 instead of NaN.
  const float right_divisor = static_cast<float>(odd > 0 ? odd : 1);
  AudioBuffer out = empty_like(ChannelLayout::stereo(), sample_rate);
  out.samples.resize(a.frames * 2);
  for (std::size_t i = 0; i < a.frames; ++i) {
    float left = 0.0f;
    float right = 0.0f;
    for (std::size_t c = 0; c < a.channels; ++c) (c % 2 == 0 ? left : right) += samples[a.at(i, c)];
    out.samples[2 * i] = left / left_divisor;
    out.samples[2 * i + 1] = right / right_divisor;
  }
  return out;
}

AudioBuffer AudioBuffer::to_interleaved() const {
  if (!planar) return *this;
  const Addressing a = addressing_of(*this);
  // Sized by the samples, not by whole frames, so the length is kept.
  AudioBuffer out{layout, std::vector<float>(samples.size(), 0.0f), sample_rate, false};
  for (std::size_t i = 0; i < a.frames; ++i)
    for (std::size_t c = 0; c < a.channels; ++c) out.samples[i * a.channels + c] = samples[c * a.frames + i];
  return out;
}

}  // namespace pcm_core
