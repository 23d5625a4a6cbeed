#include <algorithm>
#include <bit>

#include "sync_core/return_ring.hpp"

namespace sync_core {

std::uint64_t ring_capacity(std::uint64_t requested) {
  // A ring of 2^32 box pointers is already far beyond any use; the cap keeps bit_ceil defined.
  return std::bit_ceil(std::clamp<std::uint64_t>(requested, 4, std::uint64_t{1} << 32));
}

}  // namespace sync_core
