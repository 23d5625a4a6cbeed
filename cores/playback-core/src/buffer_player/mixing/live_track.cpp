#include <cassert>
#include <utility>

#include "playback_core/live_track.hpp"

namespace playback_core {

bool LiveTrack::poll(bool hold, std::span<PlayerTrack> tracks) noexcept {
  if (hold && held) return false;
  if (!hold) held.release();
  sync_core::MailboxLease<PlayerTrack> lease = mailbox.claim_latest();
  if (!lease) return false;
  if (index >= tracks.size()) {
    assert(!"live track index outside the track table");
    return false;  // the lease returns the new state untouched
  }
  // Moves only: the table takes the new state, the box keeps the old one.
  std::swap(*lease, tracks[index]);
  paged = std::holds_alternative<PagedTrack>(tracks[index]);
  crossfade_position = 0;
  if (paged || !hold) {
    lease.release();
  } else {
    held = std::move(lease);
  }
  return true;
}

}  // namespace playback_core
