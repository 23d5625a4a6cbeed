#pragma once
// WAV export of an audio buffer (the stems inside bundles, the demo's mix).
#include <filesystem>

#include "base_core/expected.hpp"
#include "codec_core/codec_error.hpp"
#include "pcm_core/audio_buffer.hpp"

namespace tolvane_engine {

// 16-bit PCM, mono or stereo, at the buffer's rate; a planar buffer is written interleaved.
base_core::expected<void, codec_core::CodecError> export_wav(const std::filesystem::path& path,
                                                             const pcm_core::AudioBuffer& audio);
// The same into an open descriptor at its current position; the descriptor stays open.
base_core::expected<void, codec_core::CodecError> export_wav_to(int fd, const pcm_core::AudioBuffer& audio);

}  // namespace tolvane_engine
