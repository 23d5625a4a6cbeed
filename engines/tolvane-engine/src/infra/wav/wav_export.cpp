/*
 * Writes an audio buffer as 16-bit PCM WAV and turns write errors into text. Layouts other than
 * mono and stereo are refused before the writer is called, so no file is touched for them.
 */
#include "tolvane_engine/wav/wav_export.hpp"

namespace tolvane_engine {

base_core::expected<void, WavWriteError> export_wav(const std::filesystem::path& path, const pcm_core::AudioBuffer& audio) {
  const std::uint64_t channels = audio.channel_count();
  if (channels != 1 && channels != 2)
    return base_core::unexpected(WavWriteError{WavWriteErrorKind::UnsupportedLayout, kWavLayoutText});
  // The channel count is 1 or 2 here, so narrowing it to 32 bits loses nothing.
  return write_wav_pcm16(path, WavSamples{static_cast<std::uint32_t>(channels), audio.sample_rate, audio.samples,
                                          audio.planar});
}

std::string to_string(const WavWriteError& error) {
  switch (error.kind) {
    case WavWriteErrorKind::UnsupportedLayout: return "unsupported channel layout: " + error.detail;
    case WavWriteErrorKind::InvalidInput: return "invalid input: " + error.detail;
    case WavWriteErrorKind::Io: return "io error: " + error.detail;
    case WavWriteErrorKind::EncodeFailed: return "encode failed: " + error.detail;
  }
  // Reached only for a kind outside the listed enumerators; the bare detail is returned then.
  return error.detail;
}

}  // namespace tolvane_engine
