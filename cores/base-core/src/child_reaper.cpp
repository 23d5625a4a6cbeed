#include "base_core/child_reaper.hpp"

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

namespace base_core {
namespace {

constexpr std::chrono::milliseconds kLookEvery{50};

// True once the child is gone: reaped now, or not ours to wait for.
bool reaped(pid_t child) {
  for (;;) {
    const pid_t r = ::waitpid(child, nullptr, WNOHANG);
    if (r == 0) return false;
    if (r == child) return true;
    if (errno != EINTR) return true;
  }
}

}  // namespace

ChildReaper::~ChildReaper() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ChildReaper::reap(pid_t child) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  children_.push_back(child);
  if (running_) return;
  // The last thread set running_ to false under this lock and takes it no more: it has ended or
  // is returning, so the join is short.
  if (thread_.joinable()) thread_.join();
  try {
    thread_ = std::thread(&ChildReaper::run, this);
    running_ = true;
  } catch (const std::system_error&) {
  }
}

std::size_t ChildReaper::waiting() const {
  std::lock_guard lock(mutex_);
  return children_.size();
}

void ChildReaper::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    std::erase_if(children_, reaped);
    if (children_.empty() || stopping_) {
      running_ = false;
      return;
    }
    wake_.wait_for(lock, kLookEvery, [this] { return stopping_; });
  }
}

ChildReaper& child_reaper() {
  static ChildReaper reaper;
  return reaper;
}

}  // namespace base_core
