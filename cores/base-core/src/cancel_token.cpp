/*
 * Runs registered callbacks when a shared token is cancelled. on_cancel files a callback in the
 * shared state under a fresh id and returns a registration, whose release or destruction takes it
 * out again. cancel() sets the flag, empties the map and runs what it took. A token cancelled
 * earlier makes on_cancel run the callback at once, on the calling thread.
 */
#include "base_core/cancel_token.hpp"

#include <utility>

namespace base_core {

CancelRegistration::CancelRegistration(std::uint64_t id, std::weak_ptr<detail::CancelState> state)
    : live_(true), id_(id), state_(std::move(state)) {}

CancelRegistration::CancelRegistration(CancelRegistration&& other) noexcept
    : live_(std::exchange(other.live_, false)), id_(other.id_), state_(std::move(other.state_)) {}

CancelRegistration& CancelRegistration::operator=(CancelRegistration&& other) noexcept {
  if (this != &other) {
    release();
    live_ = std::exchange(other.live_, false);
    id_ = other.id_;
    state_ = std::move(other.state_);
  }
  return *this;
}

CancelRegistration::~CancelRegistration() { release(); }

void CancelRegistration::release() {
  if (!live_) return;
  live_ = false;
  std::shared_ptr<std::function<void()>> removed;
  // The registration holds the state weakly; once the last token is gone there is nothing to take
  // out.
  if (auto state = state_.lock()) {
    std::lock_guard lock(state->mutex);
    auto it = state->callbacks.find(id_);
    if (it != state->callbacks.end()) {
      removed = std::move(it->second);
      state->callbacks.erase(it);
    }
  }
  state_.reset();
  // `removed` is released here, outside the lock.
}

CancelToken::CancelToken() : state_(std::make_shared<detail::CancelState>()) {}

bool CancelToken::is_cancelled() const { return state_->cancelled.load(std::memory_order_acquire); }

void CancelToken::cancel() const {
  // Only the first caller gets past this; later ones return at once, even while the callbacks are
  // still running.
  if (state_->cancelled.exchange(true, std::memory_order_acq_rel)) return;
  std::map<std::uint64_t, std::shared_ptr<std::function<void()>>> taken;
  {
    std::lock_guard lock(state_->mutex);
    // Callbacks run from this private map without the lock. A release() from now on finds no entry
    // and does not wait for a running callback.
    taken.swap(state_->callbacks);
  }
  for (auto& [id, callback] : taken) {
    (*callback)();
    callback.reset();
  }
}

CancelRegistration CancelToken::on_cancel(std::function<void()> callback) const {
  auto holder = std::make_shared<std::function<void()>>(std::move(callback));
  const std::uint64_t id = state_->next_id.fetch_add(1, std::memory_order_relaxed);
  {
    std::unique_lock lock(state_->mutex);
    // Checked under the lock: cancel() sets the flag before it takes the same lock, so either the
    // flag is seen here or the swap there picks up the new entry.
    if (!state_->cancelled.load(std::memory_order_acquire)) {
      state_->callbacks.emplace(id, std::move(holder));
      return CancelRegistration(id, state_);
    }
  }
  (*holder)();
  return CancelRegistration();
}

}  // namespace base_core
