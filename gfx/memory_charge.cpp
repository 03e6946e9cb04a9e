// The account pictures are charged to.
#include "gfx/memory_charge.h"

#include <cstdlib>
#include <cstring>

static zvMemoryAccount account = nullptr;
static void* accountContext = nullptr;

void SetMemoryAccount(zvMemoryAccount newAccount, void* context) {
  account = newAccount;
  accountContext = context;
}

bool ChargeMemory(uint64_t bytes) { return account == nullptr || bytes == 0 || account(accountContext, bytes, 0); }

void ReleaseMemory(uint64_t bytes) {
  if (account != nullptr && bytes != 0) account(accountContext, bytes, 1);
}

// Each block is preceded by the bytes it was charged for, in a prefix that
// keeps what follows 16-byte aligned.
enum : size_t { CHARGE_PREFIX = 16 };

void* AllocCharged(uint64_t bytes) {
  if (bytes > SIZE_MAX - CHARGE_PREFIX || !ChargeMemory(bytes)) return nullptr;
  uint8_t* block = (uint8_t*)malloc(CHARGE_PREFIX + (size_t)(bytes != 0 ? bytes : 1));
  if (!block) {
    ReleaseMemory(bytes);
    return nullptr;
  }
  memcpy(block, &bytes, sizeof bytes);
  return block + CHARGE_PREFIX;
}

void FreeCharged(void* pointer) {
  if (!pointer) return;
  uint8_t* block = (uint8_t*)pointer - CHARGE_PREFIX;
  uint64_t bytes;
  memcpy(&bytes, block, sizeof bytes);
  free(block);
  ReleaseMemory(bytes);
}
