#pragma once
// The real-time mixer of a playback output. Once per chunk, on the device callback thread, it
// takes the newest control records from its mailboxes, then advances a fractional playhead by
// the speed, mixes every track with gliding gains, wraps at the loop end with short edge fades,
// stops at the end of the longest track and clamps to -1..1. It never allocates, frees, locks
// or blocks; everything it uses is built by prepare_player before the stream starts.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base_core/expected.hpp"
#include "fx_core/compressor.hpp"
#include "fx_core/master_chain.hpp"
#include "fx_core/track_effects.hpp"
#include "playback_core/live_track.hpp"
#include "playback_core/playback_shared.hpp"
#include "playback_core/player_track.hpp"
#include "playback_core/silence_gates.hpp"
#include "playback_core/transport.hpp"
#include "sync_core/owned_mailbox.hpp"

namespace playback_core {

inline constexpr std::uint64_t kMaxEffectSlots = 64;
inline constexpr std::uint64_t kMailboxRing = 8;

// Each track slot's effects and the mailbox of its settings.
struct EffectSlot {
  fx_core::TrackEffectsProcessor processor;
  sync_core::OwnedMailboxConsumer<fx_core::TrackEffects> settings;
};

// Strips, send bus and master chain; absent unless installed (studio_options.hpp).
struct StudioSection {
  std::vector<fx_core::TrackStrip> strips;
  fx_core::MasterChain master;
  sync_core::OwnedMailboxConsumer<fx_core::MasterEffects> master_settings;
  std::vector<sync_core::OwnedMailboxConsumer<fx_core::TrackStripSettings>> strip_settings;
};

// The producer ends the control side keeps.
struct PlayerControls {
  sync_core::OwnedMailboxProducer<TransportState> transport;
  sync_core::OwnedMailboxProducer<fx_core::BusDynamicsSettings> bus_settings;
  std::vector<sync_core::OwnedMailboxProducer<fx_core::TrackEffects>> track_effects;  // one per effect slot
  std::shared_ptr<PlaybackShared> shared;
};

class StudioRenderer;
struct PreparedPlayer;
PreparedPlayer prepare_player(std::uint32_t sample_rate, std::vector<PlayerTrack> tracks,
                              const TransportState& transport, std::uint64_t start_frame);
void apply_transport_state(StudioRenderer& renderer, const TransportState& transport) noexcept;

class StudioRenderer {
public:
  using Instant = std::chrono::steady_clock::time_point;

  StudioRenderer(StudioRenderer&&) noexcept = default;
  StudioRenderer& operator=(StudioRenderer&&) noexcept = default;

  // Writes min(left, right) frames; true while playing and not finished.
  bool render(std::span<float> left, std::span<float> right) noexcept;
  // The playback instant of the next chunk, set by the device fill before each render.
  void set_output_instant(std::optional<Instant> instant) noexcept { output_instant_ = instant; }
  std::optional<Instant> output_instant() const noexcept { return output_instant_; }

  std::uint32_t sample_rate() const { return sample_rate_; }
  std::uint64_t length() const { return length_; }
  double position() const { return position_; }
  bool playing() const { return transport_.playing; }
  bool finished() const { return finished_; }
  double speed() const { return transport_.speed; }
  double ramp_frames() const { return transport_.ramp_frames; }
  const TrackGainSlot& track_gain(std::uint64_t i) const { return transport_.track_gains[i]; }
  const TrackGainSlot& master_gain() const { return transport_.master; }
  std::uint64_t track_count() const { return tracks_.size(); }
  std::uint64_t effect_slot_count() const { return effects_.size(); }
  // Tracks that hold at least one frame.
  std::uint64_t playable_tracks() const;
  const std::shared_ptr<PlaybackShared>& shared() const { return shared_; }
  bool has_rendered() const { return has_rendered_; }

  // Start-up only: replaces the processor of a slot; false when the slot does not exist.
  bool install_track_effects(std::uint64_t slot, fx_core::TrackEffectsProcessor processor);
  // Start-up only: silences each listed track inside its regions (in source frames).
  base_core::expected<void, TrackSilenceError> admit_silence_schedule(const SilenceSchedule& schedule);

  // Optional parts; see studio_options.hpp.
  void set_studio_section(std::unique_ptr<StudioSection> studio) { studio_ = std::move(studio); }
  void set_bus_stage(std::unique_ptr<fx_core::BusDynamics> bus) { bus_ = std::move(bus); }
  void set_live_track(std::unique_ptr<LiveTrack> live) { live_ = std::move(live); }
  StudioSection* studio_section() { return studio_.get(); }
  fx_core::BusDynamics* bus_stage() { return bus_.get(); }
  LiveTrack* live_track() { return live_.get(); }

private:
  friend PreparedPlayer prepare_player(std::uint32_t, std::vector<PlayerTrack>, const TransportState&, std::uint64_t);
  friend void apply_transport_state(StudioRenderer&, const TransportState&) noexcept;
  StudioRenderer() = default;

  void take_control_records() noexcept;
  void take_seek_request() noexcept;
  void wrap_loop() noexcept;
  bool loop_valid() const noexcept;
  std::uint64_t loop_end_effective() const noexcept;
  float loop_fade() const noexcept;
  StereoFrame fetch(std::uint64_t j, double at) noexcept;
  void mix_frame(double at, StereoFrame& main, StereoFrame& send) noexcept;
  StereoFrame finish_frame(StereoFrame main, StereoFrame send, float master) noexcept;
  void publish() noexcept;

  PlayerTransport transport_;
  std::uint32_t sample_rate_ = 1;
  std::vector<PlayerTrack> tracks_;
  std::vector<EffectSlot> effects_;
  std::vector<SilenceGates> gates_;  // empty, or one per track
  sync_core::OwnedMailboxConsumer<TransportState> transport_box_{nullptr};
  sync_core::OwnedMailboxConsumer<fx_core::BusDynamicsSettings> bus_box_{nullptr};
  std::shared_ptr<PlaybackShared> shared_;
  double position_ = 0.0;
  std::uint64_t length_ = 0;
  bool finished_ = false;
  bool has_rendered_ = false;
  std::optional<Instant> output_instant_;
  std::unique_ptr<StudioSection> studio_;
  std::unique_ptr<fx_core::BusDynamics> bus_;
  std::unique_ptr<LiveTrack> live_;
};

struct PreparedPlayer {
  StudioRenderer renderer;
  PlayerControls controls;
};

// The renderer for the output rate (0 counts as 1): playhead at min(start, last frame), gains
// at their first values without a glide, one idle effect slot per track (at most 64), and the
// transport, bus-settings and per-slot mailboxes with rings of 8. Cannot fail.
PreparedPlayer prepare_player(std::uint32_t sample_rate, std::vector<PlayerTrack> tracks,
                              const TransportState& transport, std::uint64_t start_frame);

// The renderer's half of the transport hand-over.
void apply_transport_state(StudioRenderer& renderer, const TransportState& transport) noexcept;

}  // namespace playback_core
