#pragma once
// The threads of this process, from /proc/self/task, to show that a failed or stopped output
// leaves none behind.
#include <chrono>
#include <cstddef>

namespace tolvane_testing {

// Threads listed under /proc/self/task that are not already exiting (a joined thread may stay
// listed for a moment after its join returned).
std::size_t thread_count();
// The count to compare against later: a thread is started and joined first, since some
// runtimes (ThreadSanitizer) add a helper thread of their own when the first thread starts.
std::size_t settled_thread_count();
// Polls until the process has at most `count` threads; false when `timeout` passed first.
bool wait_for_thread_count(std::size_t count, std::chrono::milliseconds timeout);

}  // namespace tolvane_testing
