#pragma once
// Latest-value channel from a control thread to the real-time callback. Every value travels in
// its own heap box; the consumer copies the value out and hands the box back through the
// ReturnRing, so only the producer allocates and frees while both ends live.
#include <memory>
#include <utility>

#include "sync_core/return_ring.hpp"

namespace sync_core {

template <class T>
class OwnedMailboxProducer {
public:
  explicit OwnedMailboxProducer(std::shared_ptr<ReturnRing<T>> ring) : ring_(std::move(ring)) {}

  // Boxes the value, frees the boxes the consumer returned, and replaces the slot; a value
  // the consumer never took is freed here.
  void publish(T value) {
    T* box = new T(std::move(value));
    ring_->reclaim_all();
    delete ring_->exchange_latest(box);
  }

  ReturnRing<T>& ring() { return *ring_; }

private:
  std::shared_ptr<ReturnRing<T>> ring_;
};

template <class T>
class OwnedMailboxConsumer {
public:
  explicit OwnedMailboxConsumer(std::shared_ptr<ReturnRing<T>> ring) : ring_(std::move(ring)) {}
  OwnedMailboxConsumer(OwnedMailboxConsumer&& other) noexcept
      : ring_(std::move(other.ring_)), pending_(std::exchange(other.pending_, nullptr)) {}
  OwnedMailboxConsumer& operator=(OwnedMailboxConsumer&& other) noexcept {
    if (this != &other) {
      flush_pending();
      ring_ = std::move(other.ring_);
      pending_ = std::exchange(other.pending_, nullptr);
    }
    return *this;
  }
  // Runs after the stream has stopped, so a box that cannot go back may be freed here.
  ~OwnedMailboxConsumer() { flush_pending(); }

  // Callback side: applies the newest value, if any, and hands its box back. While a parked
  // box cannot be returned nothing new is taken, so at most one box is ever held.
  template <class Apply>
  bool take_latest(Apply&& apply) noexcept {
    if (!ring_) return false;
    if (pending_ != nullptr) {
      if (!ring_->try_push(pending_)) return false;
      pending_ = nullptr;
      ring_->set_pending(false);
    }
    T* box = ring_->exchange_latest(nullptr);
    if (box == nullptr) return false;
    apply(*box);
    push_or_park(box);
    return true;
  }

  // Hands a box back, or keeps it as the pending box when the ring is busy or full.
  void push_or_park(T* box) noexcept {
    if (ring_->try_push(box)) return;
    pending_ = box;
    ring_->set_pending(true);
  }

  // Drop path: returns the pending box if the ring takes it, else frees it on this thread.
  // Releases only a lock this call took itself.
  void flush_pending() {
    if (pending_ == nullptr || !ring_) return;
    const bool locked = ring_->try_lock();
    if (locked && ring_->push_locked(pending_)) {
      ring_->unlock();
      pending_ = nullptr;
      ring_->set_pending(false);
      return;
    }
    if (locked) ring_->unlock();
    ring_->set_pending(false);
    delete std::exchange(pending_, nullptr);
  }

  bool has_pending() const { return pending_ != nullptr; }
  ReturnRing<T>& ring() { return *ring_; }

private:
  std::shared_ptr<ReturnRing<T>> ring_;
  T* pending_ = nullptr;
};

template <class T>
struct OwnedMailbox {
  OwnedMailboxProducer<T> producer;
  OwnedMailboxConsumer<T> consumer;

  // A fresh pair: empty slot, empty ring of ring_capacity(capacity) slots, nothing pending.
  static OwnedMailbox create(std::uint64_t capacity) {
    auto ring = std::make_shared<ReturnRing<T>>(capacity);
    return OwnedMailbox{OwnedMailboxProducer<T>(ring), OwnedMailboxConsumer<T>(ring)};
  }
};

}  // namespace sync_core
