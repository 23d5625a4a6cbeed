#pragma once
// 32-bit float WAV files, so that rendered or converted audio keeps every bit.
#include <string>

#include "pcm_core/audio_buffer.hpp"

namespace tolvane_dev {

// Writes an interleaved buffer at its rate; false with a text when it cannot.
bool write_float_wav(const std::string& path, const pcm_core::AudioBuffer& audio, std::string& error);

}  // namespace tolvane_dev
