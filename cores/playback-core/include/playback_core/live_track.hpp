#pragma once
// One track of the renderer whose state the control side may replace while playing: the new
// state is swapped in and crossfaded from the old one, which then travels back in its box.
#include <cstdint>
#include <span>

#include "playback_core/player_track.hpp"
#include "sync_core/lease_mailbox.hpp"

namespace playback_core {

struct LiveTrack {
  sync_core::LeaseMailboxConsumer<PlayerTrack> mailbox;
  std::uint64_t index = 0;
  sync_core::MailboxLease<PlayerTrack> held;  // the previous state while it fades out
  std::uint64_t crossfade_frames = 0;
  std::uint64_t crossfade_position = 0;
  bool paged = false;

  // True when a new state was installed. While `hold` is set and a crossfade runs nothing changes.
  bool poll(bool hold, std::span<PlayerTrack> tracks) noexcept;
};

}  // namespace playback_core
