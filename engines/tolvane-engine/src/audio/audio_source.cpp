/*
 * Turns an audio file into shared samples, metadata and waveform points, or into one sentence
 * saying why it could not be read. load_audio_source decodes first and returns at once on a
 * failure, worded by audio_decode_failure_text. The decoded frames then give the duration, the
 * duration gives the number of waveform points, and the coarser levels are built from those
 * points.
 */
#include "tolvane_engine/audio/audio_source.hpp"

#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "base_core/ascii_text.hpp"
#include "base_core/numeric.hpp"
#include "codec_core/decode.hpp"
#include "tolvane_engine/audio/file_facts.hpp"
#include "tolvane_engine/audio/waveform.hpp"
#include "path_names.hpp"
#include "base_core/utf8.hpp"

namespace tolvane_engine {

std::string audio_format_name(const std::filesystem::path& path) {
  const auto name = audio_source::file_name_of(path);
  if (!name) return "audio";
  // The last dot counts, and a dot at the very start marks a hidden name rather than an extension:
  // "take.WAV" gives "wav", while ".wav" gives "audio".
  const std::size_t dot = name->rfind('.');
  if (dot == std::string::npos || dot == 0) return "audio";
  const std::string_view ext = std::string_view(*name).substr(dot + 1);
  if (!base_core::is_valid_utf8(ext)) return "audio";
  return base_core::ascii_lower(ext);
}

std::uint64_t waveform_point_target(std::uint64_t duration_ms) {
  const auto points = base_core::round_saturating<std::uint64_t>(static_cast<double>(duration_ms) / 18.0);
  // One point per 18 ms within the bounds: 180000 ms gives 10000 points, anything under about 18 s
  // gets 1024, and anything over about 7.4 minutes stays at 24576.
  return std::clamp<std::uint64_t>(points, 1024, 24576);
}

std::string audio_decode_failure_text(const codec_core::CodecError& error) {
  using Fault = codec_core::CodecFault;
  switch (error.fault) {
    case Fault::NotRegularFile: return "It is not a regular file.";
    case Fault::SampleRateOutside: return "Its sample rate is one Tolvane does not read (" + error.message + ").";
    case Fault::TooManyChannels: return "It has more channels than Tolvane reads (" + error.to_string() + ").";
    case Fault::NotAudio: return "It is not audio in a format Tolvane reads.";
    // These two have no sentence of their own here, so the error's kind decides below.
    case Fault::LongerThanLimit:
    case Fault::None: break;
  }
  if (error.kind == codec_core::CodecErrorKind::SongTooLong) return error.to_string();
  if (error.kind == codec_core::CodecErrorKind::Io) {
    if (error.os_error == ENOENT) return "The file does not exist.";
    if (error.os_error == EACCES) return "The file may not be read (permission denied).";
  }
  return "Audio decode failed: " + error.to_string() + ".";
}

base_core::expected<DecodedAudio, std::string> load_audio_source(const std::filesystem::path& path) {
  auto decoded = codec_core::decode_audio_file(path);
  if (!decoded) return base_core::unexpected(audio_decode_failure_text(decoded.error()));

  DecodedAudio out;
  const pcm_core::AudioBuffer& audio = *decoded;
  AudioMetadata& meta = out.metadata;
  meta.path = path_to_text_lossy(path);
  struct stat st {};
  // A failed stat does not fail the load; the size and the modification time then keep their
  // defaults.
  if (::stat(path.c_str(), &st) == 0) {
    meta.file_size = static_cast<std::uint64_t>(st.st_size);
    meta.source_modified_unix_ms = modified_unix_ms(st.st_mtim);
  }
  const std::uint64_t channels = audio.channel_count();
  const std::uint64_t frames = channels == 0 ? 0 : audio.samples.size() / channels;
  meta.sample_rate = audio.sample_rate;
  meta.channels = channels;
  // Measured from the frames decoded, so 66150 frames at 44100 Hz make 1500 ms; a rate of 0 gives
  // 0 instead of a division by zero.
  meta.duration_ms = audio.sample_rate == 0
                         ? 0
                         : base_core::saturating_cast<std::uint64_t>(static_cast<double>(frames) /
                                                                     static_cast<double>(audio.sample_rate) * 1000.0);
  meta.format = audio_format_name(path);
  out.waveform = compute_waveform_points(audio, waveform_point_target(meta.duration_ms));
  out.waveform_levels = build_waveform_levels(out.waveform);
  // The move has to stay last, because `audio` refers to the buffer inside `decoded` and the
  // waveform is computed from it.
  out.audio = share_audio(std::move(*decoded));
  return out;
}

}  // namespace tolvane_engine
