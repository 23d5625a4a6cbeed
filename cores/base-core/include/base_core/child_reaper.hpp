#pragma once
// Child processes that run on after the call that started them (a browser or file-manager
// opener), reaped on one joinable thread so that none is left a zombie. The thread looks every
// 50 ms and ends when no child is left; a reaper that goes stops looking at once, leaving a
// child still running to be reaped by init when this process ends.
#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace base_core {

class ChildReaper {
public:
  ChildReaper() = default;
  ChildReaper(const ChildReaper&) = delete;
  ChildReaper& operator=(const ChildReaper&) = delete;
  ~ChildReaper();

  // Reaps the child once it exits. Without a thread (none could be started) it is tried again
  // at the next call.
  void reap(pid_t child);
  // Children not reaped yet.
  std::size_t waiting() const;

private:
  void run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<pid_t> children_;
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

// The process's reaper; it stops with the process's static objects.
ChildReaper& child_reaper();

}  // namespace base_core
