#include "tolvane_testing/threads.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace tolvane_testing {

namespace {

// The kernel marks a thread exiting (PF_EXITING in its stat flags) before it wakes the thread that
// joins it, and lists it under /proc/self/task a little longer: on a loaded machine long enough to
// be counted after the join has returned.
constexpr unsigned long kExiting = 0x4;

bool is_live(const std::filesystem::path& task) {
  std::ifstream in(task / "stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;  // already gone
  const auto name_end = stat.rfind(')');
  if (name_end == std::string::npos) return true;
  std::istringstream fields(stat.substr(name_end + 1));
  std::string skip;
  unsigned long flags = 0;
  for (int i = 0; i < 6; ++i) fields >> skip;  // state, ppid, pgrp, session, tty, tpgid
  if (!(fields >> flags)) return true;
  return (flags & kExiting) == 0;
}

}  // namespace

std::size_t thread_count() {
  std::size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) n += is_live(entry.path()) ? 1 : 0;
  return n;
}

std::size_t settled_thread_count() {
  std::thread([] {}).join();
  return thread_count();
}

bool wait_for_thread_count(std::size_t count, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (thread_count() > count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace tolvane_testing
