#pragma once
// What the application accepts from any file it reads, in one place: decoding, resampling,
// MIDI import, restoring, layout and the PDF all hold input to these, so a hostile or merely
// unusual file ends with a clear text instead of exhausting memory or time.
#include <cstdint>

namespace base_core {

struct ApplicationLimits {
  // The longest song: an hour.
  std::uint64_t max_duration_seconds = 60 * 60;
  std::uint32_t max_channels = 32;
  std::uint32_t min_sample_rate = 8000;
  std::uint32_t max_sample_rate = 384000;
  // The most samples one decoded song holds: an hour of 48 kHz stereo (1.38 GB of floats). A
  // song past it, or past the hour, is refused with the length its rate and channels allow.
  std::uint64_t max_audio_samples = 60 * 60 * 48000 * 2;
  // What a second of a song costs in memory besides its own samples: the two separated stems
  // (stereo floats at 44.1 kHz) and the analysis work buffers.
  std::uint64_t stem_and_work_bytes_per_second = 2 * 44100 * 2 * 4 + (std::uint64_t{256} << 10);
  // The one budget all the audio of a document fits at once: the largest source, its stems and
  // the work buffers of its length (about 4.9 GB). No buffer of a document grows past its share.
  std::uint64_t max_document_audio_bytes = max_audio_samples * 4 + max_duration_seconds * stem_and_work_bytes_per_second;
  // An encoded audio file or a bundle asset: what the bundle format allows for one asset.
  std::uint64_t max_encoded_audio_bytes = std::uint64_t{1} << 30;
  // The most hits a score holds, wherever they come from (MIDI import, transcription, edits): an
  // hour of dense sixteenths on three pieces, and what a project document holds within its
  // 16 MiB with the waveform of an hour beside it.
  std::uint64_t max_score_events = 60000;
  // The longest score, wherever it comes from (a project, MIDI import): the longest song and the
  // ring of a hit struck at its very end (a hit lasts at most 10 s). Layout and the drum sheet
  // grow with it.
  std::uint64_t max_score_ms = max_duration_seconds * 1000 + 10000;
  // Far more than 60,000 drum hits need (a few bytes each).
  std::uint64_t max_midi_file_bytes = std::uint64_t{16} << 20;
};

inline constexpr ApplicationLimits kApplicationLimits{};

}  // namespace base_core
