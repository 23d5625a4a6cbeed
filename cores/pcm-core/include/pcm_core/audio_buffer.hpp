#pragma once
// The one container of audio samples: 32-bit floats with a layout, a rate and a sample order.
#include <cstdint>
#include <vector>

#include "pcm_core/channel_layout.hpp"

namespace pcm_core {

struct AudioBuffer {
  ChannelLayout layout;
  std::vector<float> samples;  // nominal full scale -1..1, never clamped
  std::uint32_t sample_rate = 0;
  bool planar = false;  // true: channel after channel; false: frame after frame

  std::uint64_t channel_count() const { return layout.channel_count(); }
  // Whole frames only; 0 when there are no channels.
  std::uint64_t frame_count() const;
  // Frame count divided by the rate; 0 at rate 0.
  double duration_seconds() const;

  // Mean of the channels per frame; an incomplete trailing frame is dropped.
  AudioBuffer to_mono() const;
  // Left = mean of even channels, right = mean of odd channels; Stereo is copied as it is.
  AudioBuffer to_stereo() const;
  // Frame-major copy with the same layout; samples of an incomplete trailing frame stay 0.
  AudioBuffer to_interleaved() const;

  friend bool operator==(const AudioBuffer&, const AudioBuffer&) = default;
};

}  // namespace pcm_core
