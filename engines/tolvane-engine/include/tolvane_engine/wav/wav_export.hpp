#pragma once
// WAV export of an audio buffer (the stems inside bundles, the demo's mix).
#include <filesystem>
#include <string>

#include "base_core/expected.hpp"
#include "pcm_core/audio_buffer.hpp"
#include "tolvane_engine/wav/wav_writer.hpp"

namespace tolvane_engine {

// 16-bit PCM, mono or stereo, at the buffer's rate; a planar buffer is written interleaved.
base_core::expected<void, WavWriteError> export_wav(const std::filesystem::path& path, const pcm_core::AudioBuffer& audio);

// The audio error's display text: "unsupported channel layout: {}", "invalid input: {}",
// "io error: {}", "encode failed: {}".
std::string to_string(const WavWriteError& error);

}  // namespace tolvane_engine
