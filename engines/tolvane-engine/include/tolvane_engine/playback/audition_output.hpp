#pragma once
// The second output, for auditioning single sounds beside the playback: it stays open while
// the audio thread runs and mixes up to eight sounds at a time.
#include <cstdint>
#include <optional>
#include <string>

#include "audio_out_core/output_worker.hpp"
#include "base_core/expected.hpp"
#include "tolvane_engine/playback/oneshot_renderer.hpp"

namespace tolvane_engine {

class AuditionOutput {
public:
  AuditionOutput(audio_out_core::OutputWorker worker, AuditionVoiceSender voices, std::uint32_t sample_rate);
  AuditionOutput(AuditionOutput&&) noexcept = default;
  AuditionOutput& operator=(AuditionOutput&&) noexcept = default;
  // Stops the worker, then closes the voice channel.
  ~AuditionOutput();

  // Never blocks; false (the voice is dropped) when 16 voices already wait or the device is lost.
  bool play(AuditionVoice voice);
  std::uint32_t sample_rate() const { return sample_rate_; }
  // "device lost" once the device went away.
  std::optional<std::string> stream_error() const;

private:
  audio_out_core::OutputWorker worker_;
  std::optional<AuditionVoiceSender> voices_;
  std::uint32_t sample_rate_;
};

// Opens the named device, or the default one (512 frames, real-time callback); the failure's
// text is "Failed to open audition audio device: " and the device layer's error.
base_core::expected<AuditionOutput, std::string> open_audition_device(std::optional<std::string> device_name = std::nullopt);

}  // namespace tolvane_engine
