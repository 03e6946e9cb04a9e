// The player's memory allocator. Every record of the player is allocated
// zero-filled; a request for 0 bytes still gives a pointer of its own, so
// that NULL always means out of memory.
#pragma once

#include <cstddef>

void* AllocateMemory(size_t n);
void* AllocateZeroedMemory(size_t n);
// NULL is allowed.
void FreeMemory(void* p);
