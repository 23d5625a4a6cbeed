#pragma once
// What the application accepts from any file it reads, in one place: decoding, resampling,
// MIDI import, restoring, layout and the PDF all hold input to these, so a hostile or merely
// unusual file ends with a clear text instead of exhausting memory or time.
#include <cstdint>

namespace base_core {

struct ApplicationLimits {
  std::uint64_t max_duration_seconds = 6 * 60 * 60;
  std::uint32_t max_channels = 32;
  std::uint32_t min_sample_rate = 8000;
  std::uint32_t max_sample_rate = 384000;
  // 512 MiB of float samples, about 25 minutes of stereo at 44.1 kHz: the most one buffer holds,
  // so that a buffer growing towards it stays under a gigabyte with the copy it grows from.
  std::uint64_t max_audio_samples = std::uint64_t{1} << 27;
  // An encoded audio file or a bundle asset: what the bundle format allows for one asset.
  std::uint64_t max_encoded_audio_bytes = std::uint64_t{1} << 30;
  std::uint64_t max_score_events = 200000;
  // Far more than 200,000 drum hits need (a few bytes each).
  std::uint64_t max_midi_file_bytes = std::uint64_t{16} << 20;
};

inline constexpr ApplicationLimits kApplicationLimits{};

}  // namespace base_core
