/*
 * Loads an audio file into decoded samples, metadata and a waveform ready for drawing. Decoding
 * comes first and is the one step whose failure is returned. The duration is then derived from the
 * sample count and in turn sets how many waveform points are computed, and the coarser levels are
 * built from those points.
 */
#include "tolvane_engine/audio/audio_source.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "base_core/numeric.hpp"
#include "codec_core/decode.hpp"
#include "tolvane_engine/audio/file_facts.hpp"
#include "tolvane_engine/audio/waveform.hpp"
#include "path_names.hpp"
#include "base_core/utf8.hpp"

namespace tolvane_engine {

// The lowercased text after the last dot: "Take.WAV" gives "wav". A name with no dot, or with its
// sole dot in front as in ".wav", gives "audio".
std::string audio_format_name(const std::filesystem::path& path) {
  const auto name = audio_source::file_name_of(path);
  if (!name) return "audio";
  const std::size_t dot = name->rfind('.');
  if (dot == std::string::npos || dot == 0) return "audio";
  std::string ext = name->substr(dot + 1);
  if (!base_core::is_valid_utf8(ext)) return "audio";
  // Changes ASCII letters only, whatever the locale, so the bytes of multi-byte UTF-8 characters
  // stay intact.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
  return ext;
}

// One point per 18 ms, within 1024 to 24576: 180000 ms gives 10000 points, 9000 ms would give 500
// and is raised to 1024.
std::uint64_t waveform_point_target(std::uint64_t duration_ms) {
  const auto points = base_core::round_saturating<std::uint64_t>(static_cast<double>(duration_ms) / 18.0);
  return std::clamp<std::uint64_t>(points, 1024, 24576);
}

base_core::expected<DecodedAudio, std::string> load_audio_source(const std::filesystem::path& path) {
  auto decoded = codec_core::decode_audio_file(path);
  if (!decoded) return base_core::unexpected("Audio decode failed: " + decoded.error().to_string());

  DecodedAudio out;
  out.audio = std::move(*decoded);
  AudioMetadata& meta = out.metadata;
  meta.path = path_to_text_lossy(path);
  struct stat st {};
  // A failed stat doesn't fail the load; size and modification time keep their initial values.
  if (::stat(path.c_str(), &st) == 0) {
    meta.file_size = static_cast<std::uint64_t>(st.st_size);
    meta.source_modified_unix_ms = modified_unix_ms(st.st_mtim);
  }
  const std::uint64_t channels = out.audio.channel_count();
  // Samples count all channels together: 88200 samples in 2 channels are 44100 frames, which at
  // 44100 Hz last 1000 ms. Zero channels or a zero rate gives 0 instead of a division by zero.
  const std::uint64_t frames = channels == 0 ? 0 : out.audio.samples.size() / channels;
  meta.sample_rate = out.audio.sample_rate;
  meta.channels = channels;
  meta.duration_ms = out.audio.sample_rate == 0
                         ? 0
                         : base_core::saturating_cast<std::uint64_t>(static_cast<double>(frames) /
                                                                     static_cast<double>(out.audio.sample_rate) * 1000.0);
  meta.format = audio_format_name(path);
  out.waveform = compute_waveform_points(out.audio, waveform_point_target(meta.duration_ms));
  out.waveform_levels = build_waveform_levels(out.waveform);
  return out;
}

}  // namespace tolvane_engine
