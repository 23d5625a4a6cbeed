#pragma once
// Counts every allocation, free and mutex lock made by the current thread while a
// CountingScope is alive. The global allocation operators are replaced, malloc and free are
// watched through the sanitizer allocator's hooks, and pthread_mutex_lock is interposed.
#include <atomic>
#include <cstdint>

namespace callback_counters {

struct Counts {
  std::int64_t allocations = 0;
  std::int64_t frees = 0;
  std::int64_t locks = 0;
};

// False when the program runs without a sanitizer allocator, whose hooks see malloc and free.
bool malloc_hooks_installed();
Counts counts();

class CountingScope {
public:
  CountingScope();
  ~CountingScope();
  CountingScope(const CountingScope&) = delete;
  CountingScope& operator=(const CountingScope&) = delete;
};

}  // namespace callback_counters
