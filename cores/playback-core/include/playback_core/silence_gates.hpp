#pragma once
// Per-track frame ranges in which a track is silent, built before the first render.
#include <cstdint>
#include <string>
#include <vector>

#include "base_core/expected.hpp"

namespace playback_core {

struct FrameRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // one past
  friend bool operator==(const FrameRange&, const FrameRange&) = default;
};

inline constexpr std::uint64_t kMaxSilenceRegions = 65536;

struct TrackSilenceError {
  enum class Kind : std::uint8_t {
    NonPositiveRates,   // "track silence timeline needs positive rates (source {}, output {})"
    ConversionOverflow, // "track silence timeline conversion overflows"
    RepeatedTrack,      // "track silence schedule repeats track {}"
    AfterFirstRender,   // "track silence regions must be set before the first render"
    TrackOutOfRange,    // "track silence index {} is outside the {} prepared tracks"
    TooManyRegions,     // "track silence has {} regions; the maximum is {}"
    BadRegion,          // "track silence region {} [{}, {}) must be nonempty and within {} frames"
  };
  Kind kind = Kind::BadRegion;
  std::uint64_t values[4] = {};  // the numbers of the text, in order

  std::string to_string() const;
};

struct SilenceGates {
  std::uint64_t cursor = 0;       // first region that may still hold the next frame
  std::vector<FrameRange> regions;  // sorted, disjoint, not touching
  std::uint64_t last_frame = 0;   // the frame asked about last, to notice a jump back

  bool silent_at(std::uint64_t frame) noexcept;
};

// Sorts and merges the ranges (touching ones become one) after checking each against the
// track's frame count.
base_core::expected<SilenceGates, TrackSilenceError> build_silence_gates(std::vector<FrameRange> regions,
                                                                         std::uint64_t frames);

// The regions of one track in its source's frames.
struct TrackSilence {
  std::uint64_t track = 0;
  std::uint32_t source_rate = 0;
  std::vector<FrameRange> regions;
};
using SilenceSchedule = std::vector<TrackSilence>;

}  // namespace playback_core
