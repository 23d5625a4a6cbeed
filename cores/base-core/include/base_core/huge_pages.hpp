#pragma once
// Whole songs are touched page by page; asking for large pages makes that far cheaper.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace base_core {

// Advises the kernel to back the 2 MiB-aligned middle of [data, data + bytes) with huge pages.
inline void advise_huge_pages(const void* data, std::size_t bytes) {
  constexpr std::uintptr_t kHuge = 2u << 20;
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace base_core
