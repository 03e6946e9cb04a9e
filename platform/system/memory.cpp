// The player's memory allocator over the C runtime's.
#include "platform/system/memory.h"

#include <cstdlib>

void* AllocateMemory(size_t n) { return std::malloc(n != 0 ? n : 1); }

void* AllocateZeroedMemory(size_t n) { return std::calloc(n != 0 ? n : 1, 1); }

void FreeMemory(void* p) { std::free(p); }
