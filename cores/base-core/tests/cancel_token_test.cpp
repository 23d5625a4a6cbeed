/*
 * Tests a cancel flag whose copies share one state and which runs callbacks when cancelled. A
 * callback lives as long as the registration that on_cancel returns. The cases vary the order of
 * cancelling, registering and destroying, with two threads cancelling at once and with a callback
 * that uses the token itself.
 */
#include "base_core/cancel_token.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

using base_core::CancelRegistration;
using base_core::CancelToken;

TEST(CancelToken, CancelIsSeenThroughEveryCopy) {
  CancelToken token;
  CancelToken copy = token;
  EXPECT_FALSE(copy.is_cancelled());
  token.cancel();
  EXPECT_TRUE(copy.is_cancelled());
  EXPECT_TRUE(token.is_cancelled());
}

TEST(CancelToken, RacingCancelsRunEachCallbackOnce) {
  CancelToken token;
  std::atomic<int> runs{0};
  // The registrations are kept here because destroying one takes its callback away.
  std::vector<CancelRegistration> regs;
  for (int i = 0; i < 5; ++i) regs.push_back(token.on_cancel([&] { ++runs; }));
  std::thread a([&] { token.cancel(); });
  std::thread b([&] { token.cancel(); });
  a.join();
  b.join();
  // A further cancel must find nothing left to run: the count stays at 5.
  token.cancel();
  EXPECT_EQ(runs.load(), 5);
}

TEST(CancelToken, RegisteringAfterCancelRunsAtOnceOnCaller) {
  CancelToken token;
  token.cancel();
  std::optional<std::thread::id> ran_on;
  CancelRegistration reg = token.on_cancel([&] { ran_on = std::this_thread::get_id(); });
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  // The callback has already run, so the registration has nothing left to hold.
  EXPECT_FALSE(reg.live());
}

TEST(CancelToken, EndedRegistrationNeverRuns) {
  CancelToken token;
  int runs = 0;
  { CancelRegistration reg = token.on_cancel([&] { ++runs; }); }
  token.cancel();
  EXPECT_EQ(runs, 0);
}

TEST(CancelToken, RegistrationOutlivingTokenEndsQuietly) {
  std::optional<CancelRegistration> reg;
  {
    CancelToken token;
    reg.emplace(token.on_cancel([] {}));
  }
  EXPECT_TRUE(reg->live());
  reg.reset();  // must not touch freed state
}

TEST(CancelToken, IdsStartAtOneAndCountEveryRegistration) {
  CancelToken token;
  CancelRegistration first = token.on_cancel([] {});
  CancelRegistration second = token.on_cancel([] {});
  EXPECT_EQ(first.id(), 1u);
  EXPECT_EQ(second.id(), 2u);
}

TEST(CancelToken, CallbackMayRegisterAndPollWithoutDeadlock) {
  CancelToken token;
  bool inner_ran = false;
  CancelRegistration reg = token.on_cancel([&] {
    // The flag must be set before callbacks run, and no lock that these calls need may be held
    // meanwhile. The inner callback then runs at once, before its registration ends with this
    // scope.
    EXPECT_TRUE(token.is_cancelled());
    CancelRegistration inner = token.on_cancel([&] { inner_ran = true; });
  });
  token.cancel();
  EXPECT_TRUE(inner_ran);
}
