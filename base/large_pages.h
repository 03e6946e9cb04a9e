// Large pages for large blocks: a block of 2 MB or more that is offered them
// takes a page fault every 2 MB when it is first written, rather than every
// 4 KB. Advice only: where it cannot be taken nothing changes.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

constexpr size_t ZV_LARGE_BLOCK = size_t(2) << 20;

// Offers large pages to the whole pages around the block, when it is large.
inline void AdviseLargeBlock(void* block, size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (block == nullptr || size < ZV_LARGE_BLOCK) return;
  // The advice covers whole pages around the block: a mapping of its own
  // then keeps one set of flags, so that realloc can still grow it in place.
  static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  uintptr_t start = reinterpret_cast<uintptr_t>(block) & ~(page - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size + page - 1) & ~(page - 1);
  madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)block, (void)size;
#endif
}
