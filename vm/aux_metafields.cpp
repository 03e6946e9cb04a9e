// Fields of a value's own metatable.
#include "vm/aux.h"

int GetMetaField(VmThread* L, int index, const char* event) {
  if (!VmGetMetatable(L, index)) return 0;
  VmPushString(L, event);
  VmRawGet(L, -2);
  // A nil field counts as absent: the metatable and the nil are popped, leaving the stack as it
  // was.
  if (VmType(L, -1) == VM_TNIL) {
    VmPop(L, 2);
    return 0;
  }
  VmRemove(L, -2);
  return 1;
}

int CallMetaField(VmThread* L, int index, const char* event) {
  // Made absolute because GetMetaField pushes, which would shift a relative index.
  index = VmAbsIndex(L, index);
  if (!GetMetaField(L, index, event)) return 0;
  VmPushValue(L, index);
  VmCall(L, 1, 1);
  return 1;
}
