// Large pages for large blocks: a block of 2 MB or more that is offered them
// takes a page fault every 2 MB when it is first written, rather than every
// 4 KB. Advice only: where it cannot be taken nothing changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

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

// Only a large page that lies wholly inside a mapping can be taken, so a
// large block from malloc still faults page by page at its two ends: up to
// 4 MB in small pages, which where a fault is dear costs more than the rest.
// A large block of its own mapping, aligned to and padded out to whole large
// pages, has none. Under AddressSanitizer blocks stay on the heap, where
// their bounds are watched.
#if defined(__SANITIZE_ADDRESS__)
#define ZV_LARGE_BLOCKS_MAPPED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZV_LARGE_BLOCKS_MAPPED 0
#endif
#endif
#if !defined(ZV_LARGE_BLOCKS_MAPPED) && defined(__linux__) && defined(MADV_HUGEPAGE)
#define ZV_LARGE_BLOCKS_MAPPED 1
#endif
#if !defined(ZV_LARGE_BLOCKS_MAPPED)
#define ZV_LARGE_BLOCKS_MAPPED 0
#endif

inline size_t LargeBlockMapped(size_t size) {
  return (size + ZV_LARGE_BLOCK - 1) & ~(ZV_LARGE_BLOCK - 1);
}

// A zeroed mapping of its own for a large block, aligned to and padded out to
// whole large pages, that are offered to it; NULL when there is none.
inline void* MapLargeBlock(size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (size == 0 || size > (SIZE_MAX >> 2)) return nullptr;
  const size_t mapped = LargeBlockMapped(size);
  void* area = mmap(nullptr, mapped + ZV_LARGE_BLOCK, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return nullptr;
  // Keep the aligned part and give back what lies before and after it.
  const uintptr_t start = reinterpret_cast<uintptr_t>(area);
  const uintptr_t aligned = (start + ZV_LARGE_BLOCK - 1) & ~(uintptr_t(ZV_LARGE_BLOCK) - 1);
  const uintptr_t end = start + mapped + ZV_LARGE_BLOCK;
  if (aligned > start) munmap(area, aligned - start);
  if (end > aligned + mapped) munmap(reinterpret_cast<void*>(aligned + mapped), end - (aligned + mapped));
  madvise(reinterpret_cast<void*>(aligned), mapped, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
#else
  (void)size;
  return nullptr;
#endif
}

inline void UnmapLargeBlock(void* block, size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (block != nullptr) munmap(block, LargeBlockMapped(size));
#else
  (void)block, (void)size;
#endif
}

// Whether a block of this size gets a mapping of its own.
inline bool LargeBlockIsMapped(size_t size) {
  return ZV_LARGE_BLOCKS_MAPPED && size >= ZV_LARGE_BLOCK && size <= (SIZE_MAX >> 2);
}

// A zeroed block of `size` bytes (NULL when there is no memory for it); it is
// given back with FreeLargeBlock and the same size.
inline void* AllocLargeBlock(size_t size) {
  if (LargeBlockIsMapped(size)) return MapLargeBlock(size);
  void* block = std::calloc(1, size > 0 ? size : 1);
  AdviseLargeBlock(block, size);
  return block;
}

inline void FreeLargeBlock(void* block, size_t size) {
  if (block == nullptr) return;
  if (LargeBlockIsMapped(size)) UnmapLargeBlock(block, size);
  else std::free(block);
}
