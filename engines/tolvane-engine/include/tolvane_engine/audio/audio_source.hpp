#pragma once
// An opened song or drum stem: its samples, the facts the project stores, its waveform overview.
#include <filesystem>
#include <string>
#include <vector>

#include "base_core/expected.hpp"
#include "codec_core/codec_error.hpp"
#include "pcm_core/audio_buffer.hpp"
#include "tolvane_engine/domain/session_records.hpp"
#include "tolvane_engine/domain/stem_track.hpp"

namespace tolvane_engine {

struct DecodedAudio {
  AudioMetadata metadata;
  SharedAudio audio;  // as the decoder produced it; never null
  std::vector<WaveformPoint> waveform;
  std::vector<WaveformLevel> waveform_levels;
};

// Decodes and measures a file; the failure is one sentence (audio_decode_failure_text).
base_core::expected<DecodedAudio, std::string> load_audio_source(const std::filesystem::path& path);
// A decoder's failure as the sentence a user reads: a missing file, not a regular file, not
// audio Tolvane reads, a song too long; otherwise "Audio decode failed: {the decoder's text}."
std::string audio_decode_failure_text(const codec_core::CodecError& error);

// The lower-case extension of the file name ("audio" without one or when it is not UTF-8).
std::string audio_format_name(const std::filesystem::path& path);

// The number of base points for a duration: one per 18 ms, within 1024 ..= 24576.
std::uint64_t waveform_point_target(std::uint64_t duration_ms);

}  // namespace tolvane_engine
