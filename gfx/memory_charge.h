// What pictures cost: every bitmap, plane, coverage mask, ARGB array and
// decoder buffer a script causes is charged to one account before it is
// allocated, and given back when it is freed. The player makes the script's
// memory budget that account; without one nothing is refused.
#pragma once

#include <cstdint>

// Asks for bytes (true: granted and counted) or, with release set, gives them back.
typedef bool (*zvMemoryAccount)(void* context, uint64_t bytes, int release);

// Installs the account (NULL: none).
void SetMemoryAccount(zvMemoryAccount account, void* context);
// True when the bytes fit and are now counted; false with nothing counted.
bool ChargeMemory(uint64_t bytes);
void ReleaseMemory(uint64_t bytes);

// A block of bytes charged to the account (uncleared; 16-byte aligned);
// NULL when the account or the host refuses. Free it with FreeCharged only.
void* AllocCharged(uint64_t bytes);
void FreeCharged(void* block);
