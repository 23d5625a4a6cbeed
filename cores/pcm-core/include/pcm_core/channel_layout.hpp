#pragma once
// How many channels a buffer carries: Mono, Stereo, or Channels with any count (zero included).
#include <cstdint>

namespace pcm_core {

class ChannelLayout {
 public:
  enum class Kind : std::uint8_t { Mono, Stereo, Channels };

  static constexpr ChannelLayout mono() { return ChannelLayout(Kind::Mono, 1); }
  static constexpr ChannelLayout stereo() { return ChannelLayout(Kind::Stereo, 2); }
  static constexpr ChannelLayout channels(std::uint64_t count) { return ChannelLayout(Kind::Channels, count); }
  // The layout the decoder reports for a count: one is Mono, two is Stereo, else Channels.
  static constexpr ChannelLayout from_count(std::uint64_t count) {
    return count == 1 ? mono() : count == 2 ? stereo() : channels(count);
  }

  constexpr ChannelLayout() = default;
  constexpr Kind kind() const { return kind_; }
  // 1 for Mono, 2 for Stereo, the count of Channels.
  constexpr std::uint64_t channel_count() const { return count_; }
  // The case, and for Channels also the count.
  friend constexpr bool operator==(const ChannelLayout&, const ChannelLayout&) = default;

 private:
  constexpr ChannelLayout(Kind kind, std::uint64_t count) : kind_(kind), count_(count) {}
  Kind kind_ = Kind::Mono;
  std::uint64_t count_ = 1;
};

}  // namespace pcm_core
