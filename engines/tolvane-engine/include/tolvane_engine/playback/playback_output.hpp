#pragma once
// The playback instance of an output worker: on the worker thread it prepares the tracks and the
// player at the stream's rate, builds the pitch-corrected renderer and leaves the player's
// control handles in a report slot for the thread that started the playback.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "audio_out_core/output_worker.hpp"
#include "fx_core/track_effects.hpp"
#include "playback_core/audio_output_error.hpp"
#include "playback_core/pitch_corrected_renderer.hpp"
#include "playback_core/silence_gates.hpp"
#include "playback_core/studio_renderer.hpp"

namespace tolvane_engine {

// What the worker leaves for start_playback.
struct StartupReport {
  std::optional<playback_core::PlayerControls> controls;
  std::optional<playback_core::AudioOutputError> error;  // the first one of the start-up
  std::shared_ptr<playback_core::PlaybackShared> shared;
  std::uint64_t playable_tracks = 0;
  std::shared_ptr<playback_core::PitchShiftControl> pitch;
};

// Written once by the worker, taken once by start_playback.
struct ReportSlot {
  std::mutex lock;
  std::optional<StartupReport> report;
};

struct PlaybackStartupRequest {
  playback_core::TransportState transport;
  std::vector<playback_core::PlaybackTrackInput> tracks;
  std::vector<fx_core::TrackEffects> track_effects;  // for slots 0, 1, ...; start_playback sends none
  std::optional<playback_core::SilenceSchedule> silence;  // start_playback sends none
  std::shared_ptr<ReportSlot> report;
  std::uint64_t start_frame = 0;
};

// A track-effects entry the start-up could not install.
struct EffectsSlotError {
  enum class Kind : std::uint8_t {
    IndexOutOfRange,  // "track effects index {} is outside the {} prepared slots"
    SampleRate,       // "track effects require a sample rate in 8000..=384000 Hz, received {}"
    Settings,         // the settings' own text
  };
  Kind kind = Kind::Settings;
  std::uint64_t index = 0;
  std::uint64_t slots = 0;
  std::uint32_t sample_rate = 0;
  fx_core::TrackEffectsError settings;

  std::string to_string() const;
};

// The device fill's renderer for a playback stream: sets the chunk's instant, then renders.
class PlaybackOutputRenderer final : public audio_out_core::OutputRenderer {
public:
  PlaybackOutputRenderer(std::uint32_t sample_rate, playback_core::StudioRenderer renderer)
      : renderer_(static_cast<float>(sample_rate), std::move(renderer)) {}

  void render(std::span<float> left, std::span<float> right,
              std::optional<audio_out_core::Instant> instant) noexcept override {
    renderer_.studio().set_output_instant(instant);
    renderer_.render(left, right);
  }

  const std::shared_ptr<playback_core::PitchShiftControl>& pitch() const { return renderer_.pitch(); }

private:
  playback_core::PitchCorrectedRenderer renderer_;
};

// Builds the renderer for the stream and fills the report slot (unless it already holds one).
// Failures of the tracks, the silence schedule or the effects are recorded in the report, the
// earliest only; the renderer is built either way.
std::unique_ptr<PlaybackOutputRenderer> playback_output_startup(PlaybackStartupRequest& request,
                                                                 const audio_out_core::StreamReady& stream);

base_core::expected<audio_out_core::OutputWorker, audio_out_core::OutputDeviceError> spawn_playback_output_worker(
    audio_out_core::OutputRequest request, PlaybackStartupRequest startup,
    std::chrono::milliseconds budget = audio_out_core::kStartupBudget);

// The device layer's error as the same-named case.
playback_core::AudioOutputError to_audio_output_error(const audio_out_core::OutputDeviceError& error);

}  // namespace tolvane_engine
