#pragma once
// A value that counts how many of its boxes are alive, to show every box is freed exactly once.
#include <atomic>
#include <cstdint>

namespace sync_core {

struct Counted {
  static inline std::atomic<std::int64_t> live{0};
  std::uint64_t value = 0;

  explicit Counted(std::uint64_t v) : value(v) { live.fetch_add(1); }
  Counted(const Counted& other) : value(other.value) { live.fetch_add(1); }
  Counted(Counted&& other) noexcept : value(other.value) { live.fetch_add(1); }
  ~Counted() { live.fetch_sub(1); }
};

}  // namespace sync_core
