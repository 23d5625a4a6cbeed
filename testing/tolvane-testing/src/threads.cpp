#include "tolvane_testing/threads.hpp"

#include <filesystem>
#include <thread>

namespace tolvane_testing {

std::size_t thread_count() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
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
