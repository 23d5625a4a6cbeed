/*
 * Tests a reaper that collects child processes in the background, using real programs. The tests
 * hand it pids and poll waiting() until it falls to zero, with a 30 s deadline so that a failure
 * ends instead of hanging. Whether a child is gone is asked of the kernel, not of the reaper.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "base_core/child_reaper.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;

pid_t spawn(const char* program, const char* arg) {
  // The list ends at the first null, so a null arg runs the program without arguments.
  char* argv[] = {const_cast<char*>(program), const_cast<char*>(arg), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return -1;
  return pid;
}

// ECHILD means that the child was already collected. A running child gives 0, and one that exited
// but was not collected gives its pid, so both count as not reaped.
bool is_reaped(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD; }

TEST(ChildReaper, ReapsChildrenOnceTheyExit) {
  base_core::ChildReaper reaper;
  const pid_t first = spawn("true", nullptr);
  const pid_t second = spawn("sleep", "0.2");
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  reaper.reap(first);
  reaper.reap(second);
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (reaper.waiting() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(reaper.waiting(), 0u);
  EXPECT_TRUE(is_reaped(first));
  EXPECT_TRUE(is_reaped(second));
  // The thread ended with its last child; the next child starts it again.
  const pid_t third = spawn("true", nullptr);
  ASSERT_GT(third, 0);
  reaper.reap(third);
  while (reaper.waiting() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(is_reaped(third));
}

TEST(ChildReaper, GoingDoesNotWaitForAChildStillRunning) {
  const pid_t child = spawn("sleep", "60");
  ASSERT_GT(child, 0);
  const auto start = std::chrono::steady_clock::now();
  {
    base_core::ChildReaper reaper;
    reaper.reap(child);
  }
  // The child sleeps for 60 s, so less than 30 s shows that the destructor did not wait for it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  // 0 means that it is still our running child; it is then killed and collected so the test leaves
  // no process behind.
  EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0) << "left running, not reaped";
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST(ChildReaper, AProcessThatIsNoChildIsDroppedAtOnce) {
  base_core::ChildReaper reaper;
  reaper.reap(1);  // init: never our child
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (reaper.waiting() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(reaper.waiting(), 0u);
}

}  // namespace
