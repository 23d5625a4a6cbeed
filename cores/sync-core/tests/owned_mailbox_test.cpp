/*
 * Checks the mailbox built on the return ring, mostly on one thread, where holding the ring's lock
 * or filling the ring by hand forces the paths that otherwise depend on timing. A taken box goes
 * back into the ring, or stays parked with the consumer until a later poll can push it. The live
 * count tracks the boxes in the slot, in the ring and parked; the last test repeats the exchange
 * across two threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "counted_box.hpp"
#include "sync_core/owned_mailbox.hpp"

namespace sync_core {
namespace {

using Mailbox = OwnedMailbox<Counted>;

// Takes whatever is newest; returns the value taken, or 0 when nothing was taken.
std::uint64_t take(OwnedMailboxConsumer<Counted>& consumer) {
  // Published values start at 1, so 0 can only mean that the callback did not run.
  std::uint64_t seen = 0;
  consumer.take_latest([&](const Counted& c) { seen = c.value; });
  return seen;
}

TEST(ReturnRing, CapacityIsAPowerOfTwoOfAtLeastFour) {
  struct Case {
    std::uint64_t requested;
    std::uint64_t slots;
  };
  for (const Case& c : {Case{0, 4}, Case{1, 4}, Case{3, 4}, Case{4, 4}, Case{5, 8}, Case{8, 8}, Case{9, 16}}) {
    EXPECT_EQ(ReturnRing<Counted>(c.requested).capacity(), c.slots) << c.requested;
  }
}

TEST(OwnedMailbox, ConsumerSeesOnlyTheNewestOfThreePublishes) {
  {
    auto box = Mailbox::create(8);
    box.producer.publish(Counted(1));
    box.producer.publish(Counted(2));
    // The first box was replaced before anyone took it and is already gone.
    EXPECT_EQ(Counted::live.load(), 1);
    box.producer.publish(Counted(3));
    EXPECT_EQ(Counted::live.load(), 1);
    EXPECT_EQ(take(box.consumer), 3u);
    EXPECT_EQ(take(box.consumer), 0u);
    // The second take found an empty slot and returned nothing, so only box 3 is in the ring.
    EXPECT_EQ(box.producer.ring().returned_count(), 1);
    box.producer.publish(Counted(4));  // reclaims the returned box
    EXPECT_EQ(box.producer.ring().returned_count(), 0);
    EXPECT_EQ(Counted::live.load(), 1);
  }
  EXPECT_EQ(Counted::live.load(), 0);
}

TEST(OwnedMailbox, FullRingParksTheBoxAndTakesNothingNewUntilReclaimed) {
  {
    auto box = Mailbox::create(4);
    // Fill the ring without letting the producer reclaim in between.
    for (std::uint64_t i = 1; i <= 4; ++i) {
      // Going straight to the slot skips the reclaim inside publish, which would empty the ring
      // each round. The delete gets null here, because the previous take emptied the slot.
      delete box.producer.ring().exchange_latest(new Counted(i));
      ASSERT_EQ(take(box.consumer), i);
    }
    ASSERT_EQ(box.producer.ring().returned_count(), 4);
    delete box.producer.ring().exchange_latest(new Counted(5));
    EXPECT_EQ(take(box.consumer), 5u);  // applied, but its box cannot go back
    EXPECT_TRUE(box.consumer.has_pending());
    EXPECT_TRUE(box.producer.ring().pending());

    delete box.producer.ring().exchange_latest(new Counted(6));
    EXPECT_EQ(take(box.consumer), 0u);  // the parked box still cannot go back: 6 stays in the slot

    box.producer.publish(Counted(7));  // reclaims all four, replaces 6
    EXPECT_EQ(take(box.consumer), 7u);  // pushes the parked 5 first, then takes 7
    EXPECT_FALSE(box.consumer.has_pending());
    EXPECT_FALSE(box.producer.ring().pending());
    // Boxes 5 and 7 are now in the ring, as publish had emptied it before the parked one went
    // back.
    EXPECT_EQ(box.producer.ring().returned_count(), 2);
  }
  EXPECT_EQ(Counted::live.load(), 0);
}

TEST(OwnedMailbox, BusyRingParksAndTheNextPollReturnsTheParkedBoxFirst) {
  auto box = Mailbox::create(8);
  box.producer.publish(Counted(1));
  // The lock is a plain flag with no owner, so taking it on this thread makes the consumer's push
  // fail just as a concurrent reclaim would.
  ASSERT_TRUE(box.producer.ring().try_lock());  // the producer is reclaiming right now
  EXPECT_EQ(take(box.consumer), 1u);
  EXPECT_TRUE(box.consumer.has_pending());
  box.producer.ring().unlock();
  // Returns 0 because the slot is empty, yet the same call has first moved the parked box into the
  // ring.
  EXPECT_EQ(take(box.consumer), 0u);
  EXPECT_FALSE(box.consumer.has_pending());
  EXPECT_EQ(box.producer.ring().returned_count(), 1);
}

TEST(OwnedMailbox, FlushUnderTheProducersLockFreesLocallyAndLeavesTheLockHeld) {
  auto box = Mailbox::create(8);
  box.producer.publish(Counted(1));
  ASSERT_TRUE(box.producer.ring().try_lock());
  ASSERT_EQ(take(box.consumer), 1u);
  ASSERT_EQ(Counted::live.load(), 1);
  // The flush cannot get the lock, so it deletes the box itself instead of pushing it.
  box.consumer.flush_pending();
  EXPECT_EQ(Counted::live.load(), 0);
  EXPECT_FALSE(box.consumer.has_pending());
  EXPECT_FALSE(box.producer.ring().pending());
  EXPECT_FALSE(box.producer.ring().try_lock()) << "flush released a lock it did not take";
  box.producer.ring().unlock();
}

TEST(OwnedMailbox, DroppingBothHalvesFreesSlotRingAndPendingBoxesOnce) {
  {
    auto box = Mailbox::create(4);
    // Four boxes fill the ring and the fifth is parked; with the sixth left in the slot, six are
    // alive.
    for (std::uint64_t i = 1; i <= 5; ++i) {
      delete box.producer.ring().exchange_latest(new Counted(i));
      take(box.consumer);
    }
    ASSERT_TRUE(box.consumer.has_pending());
    delete box.producer.ring().exchange_latest(new Counted(6));
    EXPECT_EQ(Counted::live.load(), 6);
  }
  EXPECT_EQ(Counted::live.load(), 0);
}

TEST(OwnedMailbox, PublishesAgainstPollsOnAnotherThread) {
  constexpr std::uint64_t kPublishes = 1'000'000;
  {
    auto box = Mailbox::create(8);
    std::atomic<bool> published{false};
    std::atomic<bool> drained{false};
    std::uint64_t last = 0;
    std::uint64_t taken = 0;
    bool increasing = true;
    std::thread consumer([&] {
      // The slot may skip values but must not repeat or reorder them, so each value has to exceed
      // the last; starting from 0 lets 1 pass.
      auto apply = [&](const Counted& c) {
        if (c.value <= last) increasing = false;
        last = c.value;
        ++taken;
      };
      while (!published.load(std::memory_order_acquire)) box.consumer.take_latest(apply);
      // The last value stays in the slot; it arrives once a parked box could go back.
      while (last != kPublishes) box.consumer.take_latest(apply);
      drained.store(true, std::memory_order_release);
    });
    for (std::uint64_t i = 1; i <= kPublishes; ++i) box.producer.publish(Counted(i));
    published.store(true, std::memory_order_release);
    // Publishing is over, so reclaiming must go on here: a full ring would keep the consumer's box
    // parked, and the final value would never be taken.
    while (!drained.load(std::memory_order_acquire)) {
      box.producer.ring().reclaim_all();
      std::this_thread::yield();
    }
    // The join makes the consumer's plain variables safe to read below.
    consumer.join();
    EXPECT_TRUE(increasing);
    EXPECT_GT(taken, 0u);
    EXPECT_EQ(last, kPublishes);
  }
  EXPECT_EQ(Counted::live.load(), 0);
}

}  // namespace
}  // namespace sync_core
