#pragma once
// A track whose samples arrive page by page through four lease mailboxes instead of being held
// whole: the renderer refreshes the slots once per render and reads frame by frame.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "sync_core/lease_mailbox.hpp"

namespace playback_core {

struct Page {
  std::vector<float> samples;  // interleaved stereo frames
  std::uint64_t page_number = 0;
};

// A frame's page lives in slot (page_number & 3).
struct PageSlot {
  sync_core::LeaseMailboxConsumer<Page> mailbox;
  sync_core::MailboxLease<Page> held;
};

struct PagedTrack {
  std::vector<PageSlot> slots;
  std::shared_ptr<std::atomic<std::uint64_t>> page_request;  // the page the renderer is at
  std::uint64_t frames = 0;
  std::uint64_t page_frames = 1;  // never 0

  // Publishes the page of the playhead and takes the newest page of every slot.
  void refresh(double position) noexcept;
  // The frame when its page is held, else nothing (the caller plays silence).
  std::optional<std::pair<float, float>> frame(std::uint64_t index) const noexcept;
};

// The producer side of a paged track: a mailbox per slot and the request cell.
struct PagedTrackFeed {
  std::shared_ptr<sync_core::LeaseMailbox<Page>> slots[4];
  std::shared_ptr<std::atomic<std::uint64_t>> page_request;
};

// A paged track of `frames` frames with pages of `page_frames` (0 counts as 1) and its feed.
std::pair<PagedTrack, PagedTrackFeed> make_paged_track(std::uint64_t frames, std::uint64_t page_frames);

}  // namespace playback_core
