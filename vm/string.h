// Interned strings and the string table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vm/state.h"

// Walks of the whole string table ask for the first string of the bucket
// this far ahead, so that its memory is on its way when the walk gets there.
enum { VM_STRING_PREFETCH_DISTANCE = 8 };
inline void VmPrefetchBucket(const VmStringTable* tb, int i) {
  if (i + VM_STRING_PREFETCH_DISTANCE < tb->size) __builtin_prefetch(tb->buckets[i + VM_STRING_PREFETCH_DISTANCE]);
}

// Hash of the bytes (unsigned bytes, 32-bit arithmetic).
uint32_t VmHashBytes(const char* bytes, size_t length);
// The interned string of those bytes, created if new. Raises 1000.
VmString* VmInternString(VmThread* L, const char* bytes, size_t length);
VmString* VmInternText(VmThread* L, const char* text);  // NUL-terminated
// Resizes the string table to newSize buckets (a power of two).
void VmResizeStringTable(VmThread* L, int newSize);
// As VmResizeStringTable, but returns 0 and changes nothing when the memory
// is not available (the collector's shrinking).
int VmTryResizeStringTable(VmThread* L, int newSize);
// Frees one string that has left the string table.
void VmFreeString(VmThread* L, VmString* s);
// Frees every string (machine close).
void VmFreeAllStrings(VmThread* L);
