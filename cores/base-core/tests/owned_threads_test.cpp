/*
 * Tests an owner that joins the threads given to it. Each thread comes with a flag that it sets
 * when its work is done; flagged threads are joined by join_ended or by the next adopt, the others
 * by join_all or when the owner is destroyed. Promises serve as gates, so a test decides when a
 * thread may end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "base_core/owned_threads.hpp"

namespace {

using base_core::OwnedThreads;
using namespace std::chrono_literals;

// A thread that runs until its gate opens, then sets its end flag.
struct Gated {
  std::promise<void> gate;
  OwnedThreads::EndFlag ended = OwnedThreads::make_end_flag();
  std::thread thread;

  Gated() {
    // The thread takes its own copies of the future and the flag, so it does not refer back to
    // this object.
    thread = std::thread([opened = gate.get_future().share(), ended = ended] {
      opened.wait();
      ended->store(true);
    });
  }
};

TEST(OwnedThreads, JoinsOnlyTheThreadsThatEnded) {
  OwnedThreads owner;
  Gated first, second;
  owner.adopt(std::move(first.thread), first.ended);
  owner.adopt(std::move(second.thread), second.ended);
  EXPECT_EQ(owner.size(), 2u);
  first.gate.set_value();
  while (!first.ended->load()) std::this_thread::sleep_for(1ms);
  owner.join_ended();
  EXPECT_EQ(owner.size(), 1u) << "the running one is kept";
  // The gate must open first: join_all waits for the running thread and would not return while it
  // is shut.
  second.gate.set_value();
  owner.join_all();
  EXPECT_EQ(owner.size(), 0u);
}

TEST(OwnedThreads, TakingInAThreadJoinsTheOnesThatEndedBefore) {
  OwnedThreads owner;
  Gated done;
  owner.adopt(std::move(done.thread), done.ended);
  done.gate.set_value();
  while (!done.ended->load()) std::this_thread::sleep_for(1ms);
  Gated running;
  owner.adopt(std::move(running.thread), running.ended);
  EXPECT_EQ(owner.size(), 1u);
  running.gate.set_value();
}

TEST(OwnedThreads, TheOwnersEndWaitsForItsThreads) {
  std::atomic<bool> finished{false};
  {
    // The thread is most likely still asleep when this block ends, so finished is true afterwards
    // only if the destructor joined it.
    OwnedThreads owner;
    auto ended = OwnedThreads::make_end_flag();
    owner.adopt(std::thread([&finished, ended] {
                  std::this_thread::sleep_for(20ms);
                  finished = true;
                  ended->store(true);
                }),
                ended);
  }
  EXPECT_TRUE(finished);
}

// A task thread that holds the last reference to the record owning it: the record goes on that
// thread, which must neither join itself nor end the program.
TEST(OwnedThreads, AThreadMayDropTheLastReferenceToItsOwner) {
  struct Record {
    OwnedThreads tasks;
  };
  auto record = std::make_shared<Record>();
  std::promise<void> gone;
  auto ended = OwnedThreads::make_end_flag();
  std::promise<void> start;
  std::thread thread([held = record, ended, opened = start.get_future(), &gone]() mutable {
    opened.wait();
    // Set before the reset, which may destroy the owner.
    ended->store(true);
    // Joining itself is an error for a thread, and destroying a joinable std::thread calls
    // std::terminate, so the owner must let go of this one in another way.
    held.reset();
    gone.set_value();
  });
  record->tasks.adopt(std::move(thread), ended);
  // Dropped before the gate opens, so the thread's copy is the last reference and the record is
  // destroyed on that thread.
  record.reset();
  start.set_value();
  EXPECT_EQ(gone.get_future().wait_for(10s), std::future_status::ready);
}

}  // namespace
