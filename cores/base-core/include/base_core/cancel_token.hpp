#pragma once
// Once-only cancellation signal shared by a background job and whoever posted it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace base_core {

namespace detail {
struct CancelState {
  std::atomic<std::uint64_t> next_id{1};
  std::mutex mutex;
  std::map<std::uint64_t, std::shared_ptr<std::function<void()>>> callbacks;
  std::atomic<bool> cancelled{false};
};
}  // namespace detail

// Keeps a wake-up callback registered; ending it removes the callback if it has not run.
class CancelRegistration {
 public:
  CancelRegistration() = default;
  CancelRegistration(std::uint64_t id, std::weak_ptr<detail::CancelState> state);
  CancelRegistration(CancelRegistration&& other) noexcept;
  CancelRegistration& operator=(CancelRegistration&& other) noexcept;
  CancelRegistration(const CancelRegistration&) = delete;
  CancelRegistration& operator=(const CancelRegistration&) = delete;
  ~CancelRegistration();

  bool live() const { return live_; }
  std::uint64_t id() const { return id_; }

 private:
  void release();
  bool live_ = false;
  std::uint64_t id_ = 0;
  std::weak_ptr<detail::CancelState> state_;
};

// Copies share one state; cancelling through any copy is seen by all.
class CancelToken {
 public:
  CancelToken();

  // Lock-free read of the cancelled flag.
  bool is_cancelled() const;
  // Sets the flag once and runs every registered callback on this thread, outside the lock.
  void cancel() const;
  // Registers a callback, or runs it at once (and returns an empty registration) when cancelled.
  [[nodiscard]] CancelRegistration on_cancel(std::function<void()> callback) const;

 private:
  std::shared_ptr<detail::CancelState> state_;
};

}  // namespace base_core
