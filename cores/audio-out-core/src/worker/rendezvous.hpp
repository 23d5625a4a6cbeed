#pragma once
// A channel of capacity 0 between one sender and one receiver: a send returns once the receiver
// took the message, or fails at once when the receiver has gone.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "audio_out_core/output_layer.hpp"
#include "base_core/expected.hpp"

namespace audio_out_core::detail {

enum class ReceiveError { TimedOut, Disconnected };

template <class T>
struct RendezvousState {
  std::mutex lock;
  std::condition_variable changed;
  std::optional<T> offered;
  bool sender_open = true;
  bool receiver_open = true;
};

template <class T>
class RendezvousSender {
public:
  explicit RendezvousSender(std::shared_ptr<RendezvousState<T>> state) : state_(std::move(state)) {}
  RendezvousSender(RendezvousSender&&) noexcept = default;
  RendezvousSender& operator=(RendezvousSender&&) = delete;
  ~RendezvousSender() {
    if (!state_) return;
    std::lock_guard guard(state_->lock);
    state_->sender_open = false;
    state_->changed.notify_all();
  }

  // True when the receiver took the message.
  bool send(T message) {
    std::unique_lock guard(state_->lock);
    if (!state_->receiver_open) return false;
    state_->offered = std::move(message);
    state_->changed.notify_all();
    state_->changed.wait(guard, [&] { return !state_->offered || !state_->receiver_open; });
    if (!state_->offered) return true;
    state_->offered.reset();
    return false;
  }

private:
  std::shared_ptr<RendezvousState<T>> state_;
};

template <class T>
class RendezvousReceiver {
public:
  explicit RendezvousReceiver(std::shared_ptr<RendezvousState<T>> state) : state_(std::move(state)) {}
  RendezvousReceiver(RendezvousReceiver&&) noexcept = default;
  RendezvousReceiver& operator=(RendezvousReceiver&&) = delete;
  ~RendezvousReceiver() { close(); }

  void close() {
    if (!state_) return;
    std::lock_guard guard(state_->lock);
    state_->receiver_open = false;
    state_->changed.notify_all();
  }

  // The next message; without a deadline it waits until one comes or the sender goes.
  base_core::expected<T, ReceiveError> receive(std::optional<Instant> deadline) {
    std::unique_lock guard(state_->lock);
    const auto ready = [&] { return state_->offered.has_value() || !state_->sender_open; };
    if (deadline) {
      state_->changed.wait_until(guard, *deadline, ready);
    } else {
      state_->changed.wait(guard, ready);
    }
    if (state_->offered) {
      T message = std::move(*state_->offered);
      state_->offered.reset();
      state_->changed.notify_all();
      return message;
    }
    return base_core::unexpected(state_->sender_open ? ReceiveError::TimedOut : ReceiveError::Disconnected);
  }

private:
  std::shared_ptr<RendezvousState<T>> state_;
};

template <class T>
std::pair<RendezvousSender<T>, RendezvousReceiver<T>> make_rendezvous() {
  auto state = std::make_shared<RendezvousState<T>>();
  return {RendezvousSender<T>(state), RendezvousReceiver<T>(state)};
}

// The stop channel: raised by a stop message or by its sender going away.
class StopSignal {
public:
  void raise() {
    std::lock_guard guard(lock_);
    raised_ = true;
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return raised_; });
  }

private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool raised_ = false;
};

}  // namespace audio_out_core::detail
