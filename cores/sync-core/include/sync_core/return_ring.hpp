#pragma once
// The shared record of a latest-value mailbox: one slot for the newest box and a bounded ring
// through which the consumer hands finished boxes back to the producer, which frees them.
// The ring is guarded by a try-lock that neither side ever waits for.
#include <atomic>
#include <cassert>
#include <cstdint>
#include <memory>

namespace sync_core {

// Slots a ring gets for a requested capacity: the smallest power of two at or above max(requested, 4).
std::uint64_t ring_capacity(std::uint64_t requested);

template <class T>
class ReturnRing {
public:
  explicit ReturnRing(std::uint64_t requested)
      : capacity_(ring_capacity(requested)), mask_(capacity_ - 1), buffer_(new T*[capacity_]()) {}
  ~ReturnRing() {
    delete latest_.exchange(nullptr);
    reclaim_all();
  }
  ReturnRing(const ReturnRing&) = delete;
  ReturnRing& operator=(const ReturnRing&) = delete;

  std::uint64_t capacity() const { return capacity_; }

  bool try_lock() noexcept { return lock_.exchange(1, std::memory_order_acquire) == 0; }
  void unlock() noexcept { lock_.store(0, std::memory_order_release); }

  // Under the lock: stores the box unless the ring is full.
  bool push_locked(T* box) noexcept {
    if (push_count_ - pop_count_ >= capacity_) return false;
    const std::uint64_t slot = push_count_ & mask_;
    if (slot >= capacity_) {
      assert(!"return ring slot outside its buffer");
      return false;
    }
    buffer_[slot] = box;
    ++push_count_;
    return true;
  }

  // Consumer: one try; false when the producer holds the lock or the ring is full.
  bool try_push(T* box) noexcept {
    if (!try_lock()) return false;
    const bool stored = push_locked(box);
    unlock();
    return stored;
  }

  // Producer: frees every returned box, each outside the lock; stops at once while the
  // consumer holds the lock (the rest go on a later call).
  void reclaim_all() {
    for (;;) {
      if (!try_lock()) return;
      if (push_count_ == pop_count_) {
        unlock();
        return;
      }
      T*& slot = buffer_[pop_count_ & mask_];
      T* box = slot;
      slot = nullptr;
      ++pop_count_;
      unlock();
      delete box;
    }
  }

  // Boxes waiting for the producer, or -1 while either side holds the lock.
  std::int64_t returned_count() noexcept {
    if (!try_lock()) return -1;
    const auto n = static_cast<std::int64_t>(push_count_ - pop_count_);
    unlock();
    return n;
  }

  T* exchange_latest(T* box) noexcept { return latest_.exchange(box); }

  bool pending() const noexcept { return pending_.load(std::memory_order_relaxed) != 0; }
  void set_pending(bool parked) noexcept { pending_.store(parked ? 1 : 0, std::memory_order_relaxed); }

private:
  const std::uint64_t capacity_;
  const std::uint64_t mask_;
  std::unique_ptr<T*[]> buffer_;
  std::uint64_t push_count_ = 0;  // guarded by lock_
  std::uint64_t pop_count_ = 0;   // guarded by lock_
  std::atomic<std::uint8_t> lock_{0};
  std::atomic<T*> latest_{nullptr};
  std::atomic<std::uint8_t> pending_{0};
};

}  // namespace sync_core
