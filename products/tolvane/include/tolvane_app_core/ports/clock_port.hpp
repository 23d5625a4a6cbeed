#pragma once
// The monotonic clock the application reads for toasts and job timing.
#include <chrono>

namespace tolvane_app_core {

using Instant = std::chrono::steady_clock::time_point;

class ClockPort {
 public:
  virtual ~ClockPort() = default;
  virtual Instant now() = 0;
};

// The steady clock of the machine.
class SteadyClock final : public ClockPort {
 public:
  Instant now() override { return std::chrono::steady_clock::now(); }
};

}  // namespace tolvane_app_core
