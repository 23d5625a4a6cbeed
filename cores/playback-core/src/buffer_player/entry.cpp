/*
 * Builds a renderer and the producer ends that feed it, so that the allocations are done before
 * the first chunk. Each mailbox is split as it is created: the consumer goes into the renderer,
 * the producer into PlayerControls, and effect slot i has the same index on both sides. The two
 * halves also share one PlaybackShared cell block. Transport values pass through the limiting
 * helpers here because no record has yet gone through the mailbox.
 */
#include <algorithm>

#include "playback_core/studio_renderer.hpp"

namespace playback_core {

PreparedPlayer prepare_player(std::uint32_t sample_rate, std::vector<PlayerTrack> tracks,
                              const TransportState& transport, std::uint64_t start_frame) {
  StudioRenderer r;
  for (const PlayerTrack& t : tracks) r.length_ = std::max(r.length_, track_frames(t));
  const std::uint64_t last = r.length_ == 0 ? 0 : r.length_ - 1;
  // With a longest track of 1000 frames, a start of 5000 becomes 999; with no frames at all the
  // playhead stays at 0.
  r.position_ = static_cast<double>(std::min(start_frame, last));
  r.sample_rate_ = std::max<std::uint32_t>(sample_rate, 1);
  const auto rate = static_cast<double>(r.sample_rate_);

  PlayerTransport& p = r.transport_;
  p.sample_rate = rate;
  p.track_gains = build_track_gain_slots(transport, static_cast<float>(rate), 0, tracks.size());
  const float master = transport_master_gain(transport.master_gain);
  // Current and target start equal, so the first frames play at the set level and only later
  // changes glide.
  p.master = {master, master, gain_smoothing_coefficient(rate)};
  p.speed = transport_speed(transport.speed);
  p.ramp_frames = ramp_frames_for(transport.gain_ramp_seconds, rate);
  p.loop_enabled = transport.loop_enabled;
  p.loop_start = transport.loop_start_frame;
  p.loop_end = transport.loop_end_frame;
  p.playing = transport.playing;
  r.finished_ = false;

  auto transport_box = sync_core::OwnedMailbox<TransportState>::create(kMailboxRing);
  auto bus_box = sync_core::OwnedMailbox<fx_core::BusDynamicsSettings>::create(kMailboxRing);
  r.transport_box_ = std::move(transport_box.consumer);
  r.bus_box_ = std::move(bus_box.consumer);

  PlayerControls controls{std::move(transport_box.producer), std::move(bus_box.producer), {}, nullptr};
  // Default effects are idle at any rate; the processor only needs a rate it accepts.
  const float fx_rate = std::clamp(static_cast<float>(rate), 8000.0f, 384000.0f);
  // Tracks from the 65th on get no slot; the mixer checks the slot count and passes them on
  // without effects.
  const std::uint64_t slots = std::min<std::uint64_t>(tracks.size(), kMaxEffectSlots);
  r.effects_.reserve(slots);
  controls.track_effects.reserve(slots);
  for (std::uint64_t i = 0; i < slots; ++i) {
    auto box = sync_core::OwnedMailbox<fx_core::TrackEffects>::create(kMailboxRing);
    r.effects_.push_back(EffectSlot{*fx_core::TrackEffectsProcessor::create(fx_rate, fx_core::TrackEffects{}),
                                    std::move(box.consumer)});
    controls.track_effects.push_back(std::move(box.producer));
  }

  r.shared_ = std::make_shared<PlaybackShared>();
  // Stored before the first render so that the control side reads the starting position instead of
  // 0.
  r.shared_->published_frame.store(static_cast<std::uint64_t>(r.position_), std::memory_order_relaxed);
  r.shared_->playing.store(transport.playing ? 1 : 0, std::memory_order_relaxed);
  controls.shared = r.shared_;
  // The move comes last because the length, the gain slots and the slot count above are all taken
  // from this vector.
  r.tracks_ = std::move(tracks);
  return PreparedPlayer{std::move(r), std::move(controls)};
}

std::uint64_t StudioRenderer::playable_tracks() const {
  return static_cast<std::uint64_t>(
      std::count_if(tracks_.begin(), tracks_.end(), [](const PlayerTrack& t) { return track_frames(t) > 0; }));
}

bool StudioRenderer::install_track_effects(std::uint64_t slot, fx_core::TrackEffectsProcessor processor) {
  if (slot >= effects_.size()) return false;
  effects_[slot].processor = std::move(processor);
  return true;
}

}  // namespace playback_core
