#include "tolvane_app_core/snapshot_reserve.hpp"

#include <exception>
#include <system_error>
#include <utility>

namespace tolvane_app_core {
namespace {

using Storage = std::vector<score_core::DrumScoreEvent>;

// Room for hits added after the storage was made (add, paste, duplicate) without starting over.
std::size_t storage_size_for(std::size_t events) { return events + events / 32 + 16; }

bool fits(std::size_t storage, std::size_t events) { return storage >= events && storage <= storage_size_for(events) * 2; }

}  // namespace

void SnapshotReserve::prepare(std::size_t events) {
  {
    std::lock_guard hold(lock_);
    if (off_ || (target_ != 0 && fits(target_, events))) return;
    if (!filler_.joinable()) {
      try {
        filler_ = std::jthread([this](std::stop_token stop) { fill(std::move(stop)); });
      } catch (const std::system_error&) {
        off_ = true;
        return;
      }
    }
    target_ = storage_size_for(events);
    discard_ready();
  }
  wake_.notify_one();
}

Storage SnapshotReserve::take(std::size_t events) {
  Storage storage;
  {
    std::lock_guard hold(lock_);
    if (ready_.empty() || ready_.back().size() < events) return storage;
    storage = std::move(ready_.back());
    ready_.pop_back();
  }
  wake_.notify_one();
  return storage;
}

void SnapshotReserve::release() {
  {
    std::lock_guard hold(lock_);
    if (target_ == 0 && ready_.empty()) return;
    target_ = 0;
    discard_ready();
  }
  wake_.notify_one();
}

bool SnapshotReserve::is_off() const {
  std::lock_guard hold(lock_);
  return off_;
}

std::size_t SnapshotReserve::ready_count() const {
  std::lock_guard hold(lock_);
  return ready_.size();
}

void SnapshotReserve::discard_ready() {
  for (auto& storage : ready_) discarded_.push_back(std::move(storage));
  ready_.clear();
}

void SnapshotReserve::fill(std::stop_token stop) {
  std::unique_lock hold(lock_);
  for (;;) {
    wake_.wait(hold, stop, [&] { return !discarded_.empty() || (target_ != 0 && ready_.size() < kAhead); });
    if (stop.stop_requested()) return;
    if (!discarded_.empty()) {
      // Freed here, so the GUI thread never pays for giving the memory back.
      std::vector<Storage> freed = std::exchange(discarded_, {});
      hold.unlock();
      freed.clear();
      hold.lock();
      continue;
    }
    const std::size_t size = target_;
    hold.unlock();
    // Default hits written over the whole storage: the copy later assigns over them, so every
    // page is already faulted in when the edit runs.
    Storage storage;
    try {
      storage.resize(size);
    } catch (const std::exception&) {  // no memory for it: stop making storage ahead
      hold.lock();
      off_ = true;
      target_ = 0;
      discard_ready();
      continue;
    }
    hold.lock();
    if (target_ == size) {
      ready_.push_back(std::move(storage));
    } else {
      discarded_.push_back(std::move(storage));
    }
  }
}

}  // namespace tolvane_app_core
