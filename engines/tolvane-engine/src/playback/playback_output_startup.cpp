/*
 * Builds the playback renderer once the stream's sample rate is known, and leaves a report for
 * start_playback to collect. Tracks are prepared first, then the player, then the silence schedule
 * and the track effects are added to it. A failing step does not end the run: the first error is
 * kept, the later steps still happen and the renderer is returned, so whoever reads the report
 * must check its error.
 */
#include "tolvane_engine/playback/playback_output.hpp"

namespace tolvane_engine {
namespace {

using playback_core::AudioOutputError;

// to_string below spells both limits out in its message, so a change here needs one there.
constexpr std::uint32_t kLowestEffectsRate = 8000;
constexpr std::uint32_t kHighestEffectsRate = 384000;

base_core::expected<void, EffectsSlotError> install_effects_entry(playback_core::StudioRenderer& renderer, std::uint64_t index,
                                                                   const fx_core::TrackEffects& settings, std::uint32_t rate) {
  // The rate is tested before the slot count is read, which is why this error carries 0 slots.
  if (rate < kLowestEffectsRate || rate > kHighestEffectsRate) {
    return base_core::unexpected(EffectsSlotError{EffectsSlotError::Kind::SampleRate, index, 0, rate, {}});
  }
  const std::uint64_t slots = renderer.effect_slot_count();
  if (index >= slots) return base_core::unexpected(EffectsSlotError{EffectsSlotError::Kind::IndexOutOfRange, index, slots, rate, {}});
  // The processor is created before anything is installed, so rejected settings leave the slot as
  // it was.
  auto processor = fx_core::TrackEffectsProcessor::create(static_cast<float>(rate), settings);
  if (!processor) {
    return base_core::unexpected(EffectsSlotError{EffectsSlotError::Kind::Settings, index, slots, rate, processor.error()});
  }
  renderer.install_track_effects(index, std::move(*processor));
  return {};
}

}  // namespace

std::string EffectsSlotError::to_string() const {
  switch (kind) {
    case Kind::IndexOutOfRange:
      return "track effects index " + std::to_string(index) + " is outside the " + std::to_string(slots) + " prepared slots";
    case Kind::SampleRate:
      return "track effects require a sample rate in 8000..=384000 Hz, received " + std::to_string(sample_rate);
    case Kind::Settings:
      // Bad settings are described by fx_core's own text, returned after the switch.
      break;
  }
  return fx_core::to_string(settings);
}

std::unique_ptr<PlaybackOutputRenderer> playback_output_startup(PlaybackStartupRequest& request,
                                                                 const audio_out_core::StreamReady& stream) {
  const std::uint32_t rate = stream.sample_rate;
  playback_core::PreparedTracks prepared = playback_core::prepare_playback_tracks(request.tracks, rate);
  std::optional<AudioOutputError> first = std::move(prepared.error);
  // Keeps the earliest error only: if a track and an effect both fail, the track's error is
  // reported, as it was stored first.
  const auto record = [&first](AudioOutputError error) {
    if (!first) first = std::move(error);
  };
  playback_core::PreparedPlayer player =
      playback_core::prepare_player(rate, std::move(prepared.tracks), request.transport, request.start_frame);
  if (request.silence) {
    if (auto admitted = player.renderer.admit_silence_schedule(*request.silence); !admitted) {
      record(AudioOutputError::with_text(AudioOutputError::Kind::InvalidInput, admitted.error().to_string()));
    }
  }
  // Entry i belongs to slot i, and a rejected entry does not hold back the next. With 3 entries
  // and 2 slots, the entry at index 2 is out of range.
  for (std::uint64_t i = 0; i < request.track_effects.size(); ++i) {
    if (auto installed = install_effects_entry(player.renderer, i, request.track_effects[i], rate); !installed) {
      record(AudioOutputError::with_text(AudioOutputError::Kind::InvalidInput, installed.error().to_string()));
    }
  }
  // Has to be read before the renderer is moved from on the next line.
  const std::uint64_t playable = player.renderer.playable_tracks();
  auto renderer = std::make_unique<PlaybackOutputRenderer>(rate, std::move(player.renderer));

  StartupReport report;
  // Copied before controls is moved as a whole, since the move would leave nothing here to copy.
  report.shared = player.controls.shared;
  report.controls = std::move(player.controls);
  report.error = std::move(first);
  report.playable_tracks = playable;
  report.pitch = renderer->pitch();
  {
    std::lock_guard guard(request.report->lock);
    // A report still waiting in the slot is kept, and a later one is dropped.
    if (!request.report->report) request.report->report = std::move(report);
  }
  return renderer;
}

}  // namespace tolvane_engine
