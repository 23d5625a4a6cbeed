#pragma once
// Threads that end on their own (a short task, a worker let go after a time-out), owned instead
// of detached: an ended one is joined when the next is taken in, and join_all() waits for the
// rest. GUI or control thread only, except that a thread may drop the owner's last reference.
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace base_core {

class OwnedThreads {
public:
  // Set by a thread's body as its very last step, so that the owner can tell it has ended.
  using EndFlag = std::shared_ptr<std::atomic<bool>>;
  static EndFlag make_end_flag() { return std::make_shared<std::atomic<bool>>(false); }

  OwnedThreads() = default;
  OwnedThreads(const OwnedThreads&) = delete;
  OwnedThreads& operator=(const OwnedThreads&) = delete;
  ~OwnedThreads() { join_all(); }

  // Takes a running thread whose body sets `ended` last; the ones that ended before are joined.
  void adopt(std::thread thread, EndFlag ended);
  void join_ended();
  // Waits for every thread. One that runs this itself (it held the last reference to the
  // owner's holder) is let go instead: it is in its last step and cannot join itself.
  void join_all();
  // Threads taken in and not joined yet.
  std::size_t size() const;

private:
  struct Owned {
    std::thread thread;
    EndFlag ended;
  };
  mutable std::mutex mutex_;
  std::vector<Owned> threads_;
};

}  // namespace base_core
