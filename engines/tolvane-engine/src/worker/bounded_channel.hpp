#pragma once
// A bounded queue with a sending and a receiving side. Releasing every sender lets the receiver
// drain what is queued and then see the end; releasing the receiver makes every send fail at
// once, also a send that is waiting for room.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace tolvane_engine::worker_detail {

enum class SendStatus { sent, full, disconnected };

template <class T>
struct ChannelState {
  explicit ChannelState(std::size_t cap) : capacity(cap) {}
  std::mutex mutex;
  std::condition_variable readable;
  std::condition_variable writable;
  std::deque<T> items;
  std::size_t capacity;
  std::size_t senders = 0;
  bool receiver_alive = true;
};

template <class T>
class ChannelSender {
 public:
  explicit ChannelSender(std::shared_ptr<ChannelState<T>> state) : state_(std::move(state)) { attach(); }
  ChannelSender(const ChannelSender& other) : state_(other.state_) { attach(); }
  ChannelSender(ChannelSender&& other) noexcept = default;
  ChannelSender& operator=(const ChannelSender&) = delete;
  ChannelSender& operator=(ChannelSender&&) = delete;
  ~ChannelSender() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    if (--state_->senders == 0) state_->readable.notify_all();
  }

  // Never waits; on failure the value is released.
  SendStatus try_send(T value) const {
    std::lock_guard lock(state_->mutex);
    if (!state_->receiver_alive) return SendStatus::disconnected;
    if (state_->items.size() >= state_->capacity) return SendStatus::full;
    state_->items.push_back(std::move(value));
    state_->readable.notify_one();
    return SendStatus::sent;
  }
  // Waits for room; fails only when the receiver is gone.
  SendStatus send(T value) const {
    std::unique_lock lock(state_->mutex);
    state_->writable.wait(lock, [&] { return !state_->receiver_alive || state_->items.size() < state_->capacity; });
    if (!state_->receiver_alive) return SendStatus::disconnected;
    state_->items.push_back(std::move(value));
    state_->readable.notify_one();
    return SendStatus::sent;
  }

 private:
  void attach() {
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  std::shared_ptr<ChannelState<T>> state_;
};

template <class T>
class ChannelReceiver {
 public:
  explicit ChannelReceiver(std::shared_ptr<ChannelState<T>> state) : state_(std::move(state)) {}
  ChannelReceiver(ChannelReceiver&&) noexcept = default;
  ChannelReceiver& operator=(ChannelReceiver&&) = delete;
  ~ChannelReceiver() {
    if (!state_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      dropped.swap(state_->items);
      state_->writable.notify_all();
    }
    // Queued values are released here, outside the lock.
  }

  // Waits for a value; none once every sender is gone and the queue is empty.
  std::optional<T> recv() const {
    std::unique_lock lock(state_->mutex);
    state_->readable.wait(lock, [&] { return !state_->items.empty() || state_->senders == 0; });
    return pop(lock);
  }
  // Never waits.
  std::optional<T> try_recv() const {
    std::unique_lock lock(state_->mutex);
    return pop(lock);
  }

 private:
  std::optional<T> pop(std::unique_lock<std::mutex>&) const {
    if (state_->items.empty()) return std::nullopt;
    std::optional<T> value(std::move(state_->items.front()));
    state_->items.pop_front();
    state_->writable.notify_one();
    return value;
  }
  std::shared_ptr<ChannelState<T>> state_;
};

template <class T>
struct Channel {
  ChannelSender<T> sender;
  ChannelReceiver<T> receiver;
};

template <class T>
Channel<T> make_channel(std::size_t capacity) {
  auto state = std::make_shared<ChannelState<T>>(capacity);
  return Channel<T>{ChannelSender<T>(state), ChannelReceiver<T>(state)};
}

}  // namespace tolvane_engine::worker_detail
