/*
 * Drives both ends of the lease mailbox from one thread, so each interleaving of publish, claim,
 * release and reclaim is fixed by statement order. The live count of the boxed values shows
 * whether a box has been freed, and the tests that check it after the inner scope also cover what
 * the destructors free.
 */
#include <gtest/gtest.h>

#include "counted_box.hpp"
#include "sync_core/lease_mailbox.hpp"

namespace sync_core {
namespace {

using Ends = LeaseMailboxEnds<Counted>;

TEST(LeaseMailbox, ClaimWithEveryCellBusyTakesNothing) {
  {
    auto box = Ends::create(2);
    box.producer->publish(Counted(1));
    MailboxLease<Counted> first = box.consumer.claim_latest();
    ASSERT_TRUE(first);
    box.producer->publish(Counted(2));
    MailboxLease<Counted> second = box.consumer.claim_latest();
    ASSERT_TRUE(second);
    box.producer->publish(Counted(3));
    // Cells 0 and 1 are both busy, so the claim fails before it touches the slot.
    EXPECT_FALSE(box.consumer.claim_latest());
    // 3 is still waiting in the slot.
    first.release();
    // Release only parks box 1 in cell 0; this call deletes it and clears the busy flag, without
    // which the third claim would fail too.
    box.producer->reclaim_returned();
    MailboxLease<Counted> third = box.consumer.claim_latest();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->value, 3u);
  }
  EXPECT_EQ(Counted::live.load(), 0);
}

TEST(LeaseMailbox, ClaimOfAnEmptySlotLeavesEveryCellFree) {
  auto box = Ends::create(4);
  EXPECT_FALSE(box.consumer.claim_latest());
  for (std::uint64_t i = 0; i < box.producer->cell_count(); ++i) EXPECT_FALSE(box.producer->cell_busy(i));
}

TEST(LeaseMailbox, ReleasedBoxWaitsInItsBusyCellUntilTheProducerFreesIt) {
  auto box = Ends::create(4);
  box.producer->publish(Counted(7));
  MailboxLease<Counted> lease = box.consumer.claim_latest();
  ASSERT_TRUE(lease);
  EXPECT_EQ(lease->value, 7u);
  EXPECT_EQ(lease.bit(), std::uint64_t{1} << lease.cell());
  const std::uint64_t cell = lease.cell();
  lease.release();
  EXPECT_TRUE(box.producer->cell_busy(cell));
  EXPECT_EQ(Counted::live.load(), 1);
  box.producer->reclaim_returned();
  EXPECT_FALSE(box.producer->cell_busy(cell));
  EXPECT_EQ(Counted::live.load(), 0);
}

TEST(LeaseMailbox, DroppedConsumerClosesTheMailboxAndLeasesStillReturn) {
  {
    auto box = Ends::create(4);
    box.producer->publish(Counted(1));
    MailboxLease<Counted> lease = box.consumer.claim_latest();
    box.producer->publish(Counted(2));
    {
      // Moving empties box.consumer, and the end of this scope closes the mailbox through the
      // moved handle.
      LeaseMailboxConsumer<Counted> gone = std::move(box.consumer);
    }
    EXPECT_TRUE(box.producer->closed());
    EXPECT_FALSE(box.consumer.claim_latest());
    // The lease outlives its consumer; its box still goes back and is freed with the mailbox.
  }
  EXPECT_EQ(Counted::live.load(), 0);
}

}  // namespace
}  // namespace sync_core
