#pragma once
// The renderer's optional parts, which a playback output never engages: strips and master chain,
// the bus dynamics stage and a live track. Installed before the renderer goes to its callback
// thread; each returns the producer ends that feed it.
#include <cstdint>
#include <memory>
#include <vector>

#include "playback_core/studio_renderer.hpp"

namespace playback_core {

struct StudioSectionControls {
  sync_core::OwnedMailboxProducer<fx_core::MasterEffects> master;
  std::vector<sync_core::OwnedMailboxProducer<fx_core::TrackStripSettings>> strips;  // one per track
};

// One centred strip per track without high-pass or send, and a master chain at the renderer's rate.
StudioSectionControls install_studio_section(StudioRenderer& renderer, const fx_core::MasterEffects& initial);
void install_bus_stage(StudioRenderer& renderer, const fx_core::BusDynamicsSettings& settings);
// Track `index` becomes live; new states published to the returned mailbox crossfade in.
std::shared_ptr<sync_core::LeaseMailbox<PlayerTrack>> install_live_track(StudioRenderer& renderer, std::uint64_t index,
                                                                         std::uint64_t crossfade_frames);

}  // namespace playback_core
