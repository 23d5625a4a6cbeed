#include <cassert>
#include <cmath>

#include "base_core/numeric.hpp"
#include "playback_core/paged_track.hpp"

namespace playback_core {

void PagedTrack::refresh(double position) noexcept {
  const std::uint64_t frame = base_core::saturating_cast<std::uint64_t>(position);
  if (page_request) page_request->store(frame / page_frames, std::memory_order_relaxed);
  for (PageSlot& slot : slots) {
    sync_core::MailboxLease<Page> next = slot.mailbox.claim_latest();
    if (!next) continue;
    // The old page goes back through its own cell; the new one stays held under the new cell.
    slot.held = std::move(next);
  }
}

std::optional<std::pair<float, float>> PagedTrack::frame(std::uint64_t f) const noexcept {
  const std::uint64_t page = f / page_frames;
  const std::uint64_t slot = page & 3;
  if (slot >= slots.size()) {
    assert(!"page slot outside the paged track");
    return std::nullopt;
  }
  const sync_core::MailboxLease<Page>& held = slots[slot].held;
  if (!held || held->page_number != page) return std::nullopt;
  const std::uint64_t i = (f % page_frames) * 2;
  if (i + 1 >= held->samples.size()) {
    assert(!"frame outside its page");
    return std::nullopt;
  }
  return std::pair{held->samples[i], held->samples[i + 1]};
}

std::pair<PagedTrack, PagedTrackFeed> make_paged_track(std::uint64_t frames, std::uint64_t page_frames) {
  PagedTrack track;
  PagedTrackFeed feed;
  track.frames = frames;
  track.page_frames = page_frames == 0 ? 1 : page_frames;
  track.page_request = feed.page_request = std::make_shared<std::atomic<std::uint64_t>>(0);
  track.slots.resize(4);
  for (int i = 0; i < 4; ++i) {
    // Three cells: one for the held page, one on its way back, one for the next claim.
    auto ends = sync_core::LeaseMailboxEnds<Page>::create(3);
    feed.slots[i] = ends.producer;
    track.slots[i].mailbox = std::move(ends.consumer);
  }
  return {std::move(track), std::move(feed)};
}

}  // namespace playback_core
