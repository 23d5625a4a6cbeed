#pragma once
// Cells shared between a running renderer and the control side. Each field is one atomic word
// read on its own, so relaxed ordering is enough everywhere.
#include <atomic>
#include <cstdint>
#include <limits>

namespace playback_core {

inline constexpr std::uint64_t kNoSeekRequest = std::numeric_limits<std::uint64_t>::max();

struct PlaybackShared {
  std::atomic<std::uint64_t> published_frame{0};  // whole frames of the playhead, at most the length
  std::atomic<std::uint64_t> seek_request{kNoSeekRequest};
  std::atomic<std::uint8_t> playing{0};   // playing and not finished
  std::atomic<std::uint8_t> finished{0};  // the end was reached

  // Stores min(frame, 2^64 - 2): the largest value stays reserved for "no request".
  void request_seek(std::uint64_t frame) noexcept;
};

// Pitch correction in semitones (-24..24), kept as float bits in one atomic word: written by the
// audio thread, read by the device callback once per chunk.
class PitchShiftControl {
public:
  // shift = clamp(offset - 12 log2(clamp(speed, 0.25, 2)), -24, 24); a non-finite offset or
  // speed term counts as 0.
  void set_for_speed(float offset, double speed) noexcept;
  float semitones() const noexcept;

private:
  std::atomic<std::uint32_t> bits_{0};
};

}  // namespace playback_core
