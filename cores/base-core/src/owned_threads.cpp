/*
 * Keeps threads in a list under one mutex and waits for them only after taking them out of it, so
 * size() and adopt() are not held up by a slow join. adopt() sweeps out ended threads before it
 * adds the new one.
 */
#include "base_core/owned_threads.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace base_core {
namespace {

void finish(std::thread& thread) {
  if (!thread.joinable()) return;
  // A thread that joined itself would wait for its own end, which std::thread reports as an error.
  if (thread.get_id() == std::this_thread::get_id()) {
    thread.detach();
  } else {
    thread.join();
  }
}

}  // namespace

void OwnedThreads::adopt(std::thread thread, EndFlag ended) {
  join_ended();
  std::lock_guard lock(mutex_);
  threads_.push_back({std::move(thread), std::move(ended)});
}

void OwnedThreads::join_ended() {
  std::vector<Owned> ended;
  {
    std::lock_guard lock(mutex_);
    // Running threads move to the front in their old order. One without a flag counts as running
    // and stays until join_all().
    const auto first_ended = std::stable_partition(threads_.begin(), threads_.end(),
                                                   [](const Owned& o) { return !o.ended || !o.ended->load(); });
    std::move(first_ended, threads_.end(), std::back_inserter(ended));
    threads_.erase(first_ended, threads_.end());
  }
  // Outside the lock: an ended thread may still be destroying what its body captured.
  for (Owned& o : ended) finish(o.thread);
}

void OwnedThreads::join_all() {
  std::vector<Owned> all;
  {
    std::lock_guard lock(mutex_);
    // A thread adopted during the wait lands in the emptied list and is not waited for by this
    // call.
    all.swap(threads_);
  }
  for (Owned& o : all) finish(o.thread);
}

std::size_t OwnedThreads::size() const {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

}  // namespace base_core
