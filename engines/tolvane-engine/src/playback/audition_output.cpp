/*
 * Plays single voices on an output device of their own. open_audition_device creates a voice
 * channel, gives the receiving end to the renderer that the output worker builds, and keeps the
 * sending end in AuditionOutput, where play feeds it. Once the device is lost, play refuses voices
 * and stream_error returns the reason.
 */
#include "tolvane_engine/playback/audition_output.hpp"

#include <algorithm>

namespace tolvane_engine {
namespace {

class AuditionRenderer final : public audio_out_core::OutputRenderer {
public:
  explicit AuditionRenderer(std::shared_ptr<VoiceChannelState> voices) : renderer_(std::move(voices)) {}
  // The time argument goes unused, because a voice starts in the block that picks it up and not at
  // a set moment.
  void render(std::span<float> left, std::span<float> right, std::optional<audio_out_core::Instant>) noexcept override {
    renderer_.render(left, right);
  }

private:
  OneShotRenderer renderer_;
};

}  // namespace

AuditionOutput::AuditionOutput(audio_out_core::OutputWorker worker, AuditionVoiceSender voices, std::uint32_t sample_rate)
    : worker_(std::move(worker)), voices_(std::move(voices)), sample_rate_(sample_rate) {}

AuditionOutput::~AuditionOutput() {
  worker_.stop();
  voices_.reset();
}

bool AuditionOutput::play(AuditionVoice voice) {
  // False means the voice was not queued, either here or because send turned it down.
  if (!voices_ || worker_.device_lost()) return false;
  return voices_->send(std::move(voice));
}

std::optional<std::string> AuditionOutput::stream_error() const {
  if (worker_.device_lost()) return std::string(audio_out_core::kDeviceLostText);
  return std::nullopt;
}

base_core::expected<AuditionOutput, std::string> open_audition_device(std::optional<std::string> device_name) {
  VoiceChannel channel = VoiceChannel::create();
  audio_out_core::OutputRequest request;  // its own rate, 512 frames, real-time
  request.device_name = std::move(device_name);
  // The factory holds its own copy of the receiver, so the channel's sender can still be moved
  // into the result below.
  auto worker = audio_out_core::spawn_output_worker(
      request, [voices = channel.receiver](const audio_out_core::StreamReady&) -> std::unique_ptr<audio_out_core::OutputRenderer> {
        return std::make_unique<AuditionRenderer>(voices);
      });
  if (!worker) return base_core::unexpected("Failed to open audition audio device: " + worker.error().to_string());
  // A reported rate of 0 becomes 1, so users of the rate can divide by it.
  const std::uint32_t rate = std::max<std::uint32_t>(worker->ready().sample_rate, 1);
  return AuditionOutput(std::move(*worker), std::move(channel.sender), rate);
}

}  // namespace tolvane_engine
