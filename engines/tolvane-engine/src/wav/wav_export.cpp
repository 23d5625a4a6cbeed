/*
 * Exports an audio buffer as 16-bit PCM WAV, to a path or to an open descriptor, and turns the
 * writer's errors into codec errors. Both entry points hand a small lambda to one helper, which
 * checks the channel count, passes the samples on with their rate and layout, and translates any
 * failure.
 */
#include "tolvane_engine/wav/wav_export.hpp"

#include "tolvane_engine/wav/wav_writer.hpp"

namespace tolvane_engine {
namespace {

codec_core::CodecError codec_error_of(const WavWriteError& error) {
  switch (error.kind) {
    case WavWriteErrorKind::UnsupportedLayout: return codec_core::CodecError::unsupported_channel_layout(error.detail);
    case WavWriteErrorKind::InvalidInput: return codec_core::CodecError::invalid_input(error.detail);
    case WavWriteErrorKind::Io:
      // A system error number is kept when there is one; zero means none was recorded, so the text
      // is used instead.
      return error.os_error != 0 ? codec_core::CodecError::io_errno(error.os_error) : codec_core::CodecError::io(error.detail);
    case WavWriteErrorKind::EncodeFailed: break;
  }
  return codec_core::CodecError::encode_failed(error.detail);
}

template <class Write>
base_core::expected<void, codec_core::CodecError> export_through(const pcm_core::AudioBuffer& audio, Write write) {
  const std::uint64_t channels = audio.channel_count();
  // Checked at 64 bits, before the cast below narrows the count.
  if (channels != 1 && channels != 2) return base_core::unexpected(codec_core::CodecError::unsupported_channel_layout(kWavLayoutText));
  auto written = write(WavSamples{static_cast<std::uint32_t>(channels), audio.sample_rate, audio.samples, audio.planar});
  if (!written) return base_core::unexpected(codec_error_of(written.error()));
  return {};
}

}  // namespace

base_core::expected<void, codec_core::CodecError> export_wav(const std::filesystem::path& path,
                                                             const pcm_core::AudioBuffer& audio) {
  return export_through(audio, [&](const WavSamples& samples) { return write_wav_pcm16(path, samples); });
}

base_core::expected<void, codec_core::CodecError> export_wav_to(int fd, const pcm_core::AudioBuffer& audio) {
  return export_through(audio, [&](const WavSamples& samples) { return write_wav_pcm16_to(fd, samples); });
}

}  // namespace tolvane_engine
