// The free-memory query. The original platform tells fast and chip memory
// apart; the host has one kind, so every kind reports the memory the host
// has available for new programs ("MemAvailable" of /proc/meminfo, else the
// free physical pages).
#pragma once

#include <cstddef>
#include <cstdint>

enum zvMemoryKind { ZV_CHIP_MEMORY = 0, ZV_FAST_MEMORY = 1 };

// Free bytes of the kind: fast memory for 1, chip memory for every other
// kind; both are the host's available memory.
uint64_t GetAvailableMemory(int kind);

// The "MemAvailable:" value of a meminfo text (length bytes, need not be
// terminated) in bytes; false when the text has no such line or its number
// is malformed or does not fit.
bool ParseMemAvailable(const char* text, size_t length, uint64_t* bytes);
// Reads the meminfo text from path instead of /proc/meminfo (null: back to
// /proc/meminfo). For tests.
void SetMemoryInfoSource(const char* path);
