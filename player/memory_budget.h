// The script's memory budget: how many bytes the engine may hold before it
// refuses to grow and raises the out-of-memory error.
#pragma once

#include <cstdint>

// The budget's default share of the host's available memory at start-up.
enum { ZV_MEMORY_BUDGET_SHARE_PERCENT = 50 };

// The budget from the environment setting ZV_MEMORY_BUDGET (a whole number
// of MiB; 0 means no budget), else the default share of availableBytes. A
// setting that is no such number is ignored.
uint64_t ChooseMemoryBudget(const char* setting, uint64_t availableBytes);

struct VmThread;
// The memory account of the pictures (gfx/memory_charge.h) over the budget
// of the machine L: what pictures hold and what the script holds share it.
bool ChargeScriptMemory(void* L, uint64_t bytes, int release);
