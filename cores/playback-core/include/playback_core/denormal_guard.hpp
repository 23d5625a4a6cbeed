#pragma once
// Flushes denormal results and inputs to zero for the lifetime of the guard. Decaying filter and
// reverb tails would otherwise fall into denormals, which cost many times a normal operation.
#if defined(__x86_64__) || defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace playback_core {

class ScopedDenormalsOff {
public:
#if defined(__x86_64__) || defined(__SSE__)
  ScopedDenormalsOff() noexcept : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero); }
  ~ScopedDenormalsOff() { _mm_setcsr(saved_); }

private:
  static constexpr unsigned kFlushToZero = 0x8000;
  static constexpr unsigned kDenormalsAreZero = 0x0040;
  unsigned saved_;
#else
  ScopedDenormalsOff() noexcept = default;
#endif
  ScopedDenormalsOff(const ScopedDenormalsOff&) = delete;
  ScopedDenormalsOff& operator=(const ScopedDenormalsOff&) = delete;
};

}  // namespace playback_core
