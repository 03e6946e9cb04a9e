// Lower-cased names and the registry's named tables.
#include "vm/aux_names.h"

#include <cstring>
#include <string>

// Latin-1: A-Z and the accented capitals 0xC0..0xDE except the sign 0xD7.
static void LatinLowerCase(char* text) {
  for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p != 0; p++) {
    // Adding 32 gives the lower-case letter in both ranges, e.g. 'A' 0x41 becomes 0x61 and 0xC9
    // becomes 0xE9.
    if ((*p >= 'A' && *p <= 'Z') || (*p >= 0xC0 && *p <= 0xDE && *p != 0xD7)) *p = static_cast<unsigned char>(*p + 32);
  }
}

void AuxLowerCase(char* text) {
  // A host conversion, when set, replaces the Latin-1 rule entirely.
  if (vmHostHooks.LowerCaseInPlace != nullptr)
    vmHostHooks.LowerCaseInPlace(text);
  else
    LatinLowerCase(text);
}

void AuxPushLowerCase(VmThread* L, const char* name) {
  // A null name is pushed as an empty string.
  std::string copy(name != nullptr ? name : "");
  AuxLowerCase(copy.data());
  // The length is measured after lowering, so the pushed text ends at the lowered copy's first
  // zero byte.
  VmPushStringLen(L, copy.data(), std::strlen(copy.data()));
}

int AuxPushRegistryTable(VmThread* L, const char* key, bool create) {
  VmPushStringNoCollect(L, key);
  VmGetTable(L, VM_REGISTRYINDEX);
  if (VmType(L, -1) == VM_TTABLE) return 1;
  VmPop(L, 1);
  if (!create) return 0;
  VmNewTableNoCollect(L);
  VmPushStringNoCollect(L, key);
  // A second copy is pushed because the set consumes one, leaving the table on the stack as
  // promised.
  VmPushValue(L, -2);
  VmSetTable(L, VM_REGISTRYINDEX);
  return 1;
}
