// Script labels in the registry: "labels" (lower-case name -> instruction
// index) and "labelrefs" (the label references of a compiled script).
#include "base/error_codes.h"
#include "vm/aux_names.h"
#include "vm/error.h"

int32_t LookupLabel(VmThread* L, const char* name) {
  // A missing table gives -1 without creating one, so a lookup never writes to the registry.
  if (!AuxPushRegistryTable(L, "labels", false)) return -1;
  AuxPushLowerCase(L, name);
  VmGetTable(L, -2);
  // An entry that is not a number reads as -1, the same as a missing label.
  int32_t index = VmType(L, -1) == VM_TNUMBER ? VmToInt32(VmToNumber(L, -1)) : -1;
  VmPop(L, 2);
  return index;
}

void DefineLabel(VmThread* L, const char* name, int32_t index) {
  AuxPushRegistryTable(L, "labels", true);
  AuxPushLowerCase(L, name);
  VmPushNumber(L, index);
  VmSetTable(L, -3);
  VmPop(L, 1);
}

int32_t AddLabelRef(VmThread* L, const char* name, int32_t index) {
  AuxPushRegistryTable(L, "labelrefs", true);
  VmPushStringNoCollect(L, "n");
  VmGetTable(L, -2);
  // "n" holds the next free entry number; a missing or non-numeric count starts at 0.
  int32_t n = VmType(L, -1) == VM_TNUMBER ? VmToInt32(VmToNumber(L, -1)) : 0;
  VmPop(L, 1);
  if (n < 0) n = 0;
  // n + 1 is stored as the new count below and must still fit in int32.
  if (n == INT32_MAX) VmRaiseError(L, ZV_ERR_INTERNAL_LIMIT);
  VmNewTable(L);
  VmPushStringNoCollect(L, "name");
  AuxPushLowerCase(L, name);
  VmSetTable(L, -3);
  VmPushStringNoCollect(L, "pc");
  VmPushNumber(L, index);
  VmSetTable(L, -3);
  VmPushNumber(L, n);
  // Moves the key below the new entry, so the set at -3 stores labelrefs[n] = entry.
  VmInsert(L, -2);
  VmSetTable(L, -3);
  VmPushStringNoCollect(L, "n");
  VmPushNumber(L, n + 1);
  VmSetTable(L, -3);
  VmPop(L, 1);
  return n;
}
