/*
 * Checks the queue's order and its refusal when full on one thread, then its order under a real
 * producer and consumer.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "sync_core/spsc_queue.hpp"

namespace sync_core {
namespace {

TEST(SpscQueue, KeepsOrderAndRefusesWhenFull) {
  SpscQueue<std::vector<float>> q(4);
  // Four pushes bring tail to 4 with head at 0, which equals the capacity, so the fifth is refused
  // before anything is moved.
  for (int i = 0; i < 4; ++i) {
    std::vector<float> v(1, static_cast<float>(i));
    ASSERT_TRUE(q.try_push(v));
    EXPECT_TRUE(v.empty());
  }
  std::vector<float> extra(3, 9.0f);
  EXPECT_FALSE(q.try_push(extra));
  EXPECT_EQ(extra.size(), 3u) << "a refused value stays with the caller";
  for (int i = 0; i < 4; ++i) {
    std::vector<float> out;
    ASSERT_TRUE(q.try_pop(out));
    EXPECT_EQ(out, std::vector<float>(1, static_cast<float>(i)));
  }
  std::vector<float> out;
  EXPECT_FALSE(q.try_pop(out));
}

TEST(SpscQueue, CarriesEveryValueInOrderBetweenThreads) {
  constexpr std::uint64_t kValues = 200'000;
  // With 16 slots, 200,000 values wrap around the buffer 12,500 times. A lost value would keep the
  // consumer looping, so the join would not return.
  SpscQueue<std::uint64_t> q(16);
  std::vector<std::uint64_t> got;
  got.reserve(kValues);
  std::thread consumer([&] {
    while (got.size() < kValues) {
      std::uint64_t v = 0;
      if (q.try_pop(v)) got.push_back(v);
    }
  });
  for (std::uint64_t i = 0; i < kValues; ++i) {
    std::uint64_t v = i;
    while (!q.try_push(v)) std::this_thread::yield();
  }
  consumer.join();
  bool in_order = true;
  for (std::uint64_t i = 0; i < kValues; ++i) in_order = in_order && got[i] == i;
  EXPECT_TRUE(in_order);
}

}  // namespace
}  // namespace sync_core
