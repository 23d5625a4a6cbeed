/*
 * Returns a history buffer to silence, resetting samples, nonzero count and position together.
 */
#include <algorithm>

#include "fx_core/reverb.hpp"

namespace fx_core {

void HistoryBuffer::clear() noexcept {
  std::fill(samples_.begin(), samples_.end(), 0.0f);
  nonzero_ = 0;
  position_ = 0;
}

}  // namespace fx_core
