// Storage made ahead for the undo snapshots: how much, of what size, and when it is let go.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tolvane_app_core/snapshot_reserve.hpp"

namespace tolvane_app_core {
namespace {

// The filler runs on its own thread; a loaded machine may take a while to schedule it.
bool wait_for_ready(SnapshotReserve& reserve, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (reserve.ready_count() != count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(SnapshotReserve, KeepsAFewStoragesOfTheScoresSizeReady) {
  SnapshotReserve reserve;
  EXPECT_TRUE(reserve.take(1).empty()) << "nothing is made before it is asked for";

  reserve.prepare(1000);
  ASSERT_TRUE(wait_for_ready(reserve, SnapshotReserve::kAhead));
  reserve.prepare(1001);  // a hit more still fits what is ready
  EXPECT_EQ(reserve.ready_count(), SnapshotReserve::kAhead);

  EXPECT_TRUE(reserve.take(5000).empty()) << "storage too small for the score is not handed out";
  const auto storage = reserve.take(1001);
  EXPECT_GE(storage.size(), 1001u);
  ASSERT_TRUE(wait_for_ready(reserve, SnapshotReserve::kAhead)) << "a taken storage is made again";

  // A much smaller score: what was made for the large one goes.
  reserve.prepare(10);
  ASSERT_TRUE(wait_for_ready(reserve, SnapshotReserve::kAhead));
  const auto small = reserve.take(10);
  EXPECT_GE(small.size(), 10u);
  EXPECT_LT(small.size(), 1000u);

  reserve.release();
  EXPECT_EQ(reserve.ready_count(), 0u);
  EXPECT_TRUE(reserve.take(10).empty());

  reserve.prepare(200000);  // going away while the filler works must not hang
}

TEST(SnapshotReserve, StorageThatCannotBeMadeTurnsTheReserveOff) {
  SnapshotReserve reserve;
  reserve.prepare(std::vector<score_core::DrumScoreEvent>().max_size());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!reserve.is_off() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(reserve.is_off()) << "the filler must survive storage it cannot make";
  reserve.prepare(10);
  EXPECT_EQ(reserve.ready_count(), 0u);
  EXPECT_TRUE(reserve.take(10).empty()) << "edits then copy into fresh memory as before";
}

}  // namespace
}  // namespace tolvane_app_core
