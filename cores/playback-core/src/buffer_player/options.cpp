/*
 * Builds the optional parts of a renderer and hands them over through its setters, keeping the
 * consumer ends inside and returning the producer ends. The renderer tests each part for presence
 * while it runs, so these calls belong before it reaches the callback thread.
 */
#include "playback_core/studio_options.hpp"

namespace playback_core {

StudioSectionControls install_studio_section(StudioRenderer& renderer, const fx_core::MasterEffects& initial) {
  const auto rate = static_cast<float>(renderer.sample_rate());
  auto master_box = sync_core::OwnedMailbox<fx_core::MasterEffects>::create(kMailboxRing);
  auto studio = std::make_unique<StudioSection>(StudioSection{{}, fx_core::MasterChain(rate, initial),
                                                              std::move(master_box.consumer), {}});
  StudioSectionControls controls{std::move(master_box.producer), {}};
  // Strip, consumer and producer j all belong to track j; the renderer pairs them by index alone.
  for (std::uint64_t j = 0; j < renderer.track_count(); ++j) {
    fx_core::TrackStrip strip(rate);
    fx_core::apply_track_strip(strip, {});
    studio->strips.push_back(strip);
    auto box = sync_core::OwnedMailbox<fx_core::TrackStripSettings>::create(kMailboxRing);
    studio->strip_settings.push_back(std::move(box.consumer));
    controls.strips.push_back(std::move(box.producer));
  }
  renderer.set_studio_section(std::move(studio));
  return controls;
}

void install_bus_stage(StudioRenderer& renderer, const fx_core::BusDynamicsSettings& settings) {
  renderer.set_bus_stage(std::make_unique<fx_core::BusDynamics>(static_cast<float>(renderer.sample_rate()), settings));
}

std::shared_ptr<sync_core::LeaseMailbox<PlayerTrack>> install_live_track(StudioRenderer& renderer, std::uint64_t index,
                                                                         std::uint64_t crossfade_frames) {
  auto ends = sync_core::LeaseMailboxEnds<PlayerTrack>::create(4);
  auto live = std::make_unique<LiveTrack>();
  live->mailbox = std::move(ends.consumer);
  // The index is not checked here: LiveTrack::poll compares it with the track table and installs
  // nothing when it lies outside.
  live->index = index;
  // A value of 0 gives the new state full weight on its first frame.
  live->crossfade_frames = crossfade_frames;
  renderer.set_live_track(std::move(live));
  return ends.producer;
}

}  // namespace playback_core
