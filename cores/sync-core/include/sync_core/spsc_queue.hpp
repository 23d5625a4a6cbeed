#pragma once
// Bounded wait-free queue between exactly one producer and one consumer thread. Values move in
// and out of fixed slots, so a value whose moves do not allocate (a vector, a buffer) crosses
// without any allocation or free on either side.
#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "sync_core/return_ring.hpp"

namespace sync_core {

template <class T>
class SpscQueue {
  static_assert(std::is_nothrow_move_assignable_v<T>);

public:
  explicit SpscQueue(std::uint64_t requested)
      : capacity_(ring_capacity(requested)), mask_(capacity_ - 1), slots_(new T[capacity_]()) {}
  SpscQueue(const SpscQueue&) = delete;
  SpscQueue& operator=(const SpscQueue&) = delete;

  std::uint64_t capacity() const { return capacity_; }

  // Producer: false when full; the value is then left with the caller.
  bool try_push(T& value) noexcept {
    const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) >= capacity_) return false;
    slots_[tail & mask_] = std::move(value);
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Consumer: moves the oldest value into `out`, which should be empty so that nothing it
  // held is freed on the consumer's thread.
  bool try_pop(T& out) noexcept {
    const std::uint64_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    out = std::move(slots_[head & mask_]);
    head_.store(head + 1, std::memory_order_release);
    return true;
  }

  // Producer's view of the free room (the consumer may only make it larger meanwhile).
  std::uint64_t free_slots() const noexcept {
    return capacity_ - (tail_.load(std::memory_order_relaxed) - head_.load(std::memory_order_acquire));
  }

private:
  const std::uint64_t capacity_;
  const std::uint64_t mask_;
  std::unique_ptr<T[]> slots_;
  alignas(64) std::atomic<std::uint64_t> head_{0};
  alignas(64) std::atomic<std::uint64_t> tail_{0};
};

}  // namespace sync_core
