// The tag methods (metamethods): their names and their lookup, with the
// known-absent cache that every metatable keeps for the first events.
#include "vm/gc.h"
#include "vm/string.h"
#include "vm/table.h"

const char* const VmTagMethodNames[VM_TM_N] = {
  "__index", "__newindex", "__gc", "__mode", "__eq",
  "__add", "__sub", "__mul", "__div", "__divint", "__mod",
  "__lsh", "__rsh", "__or", "__and", "__xor", "__pow",
  "__unm", "__not", "__lt", "__le", "__concat", "__call"
};

void VmInitTagMethods(VmThread* L) {
  for (int i = 0; i < VM_TM_N; i++) {
    VmString* s = VmInternText(L, VmTagMethodNames[i]);
    s->mark |= VM_MARK_FIXED;
    L->global->tagMethodNames[i] = s;
  }
}

const VmValue* VmFastTagMethod(VmThread* L, VmTable* mt, int event) {
  if (mt == nullptr) return nullptr;
  int cached = event <= VM_TM_EQ;
  if (cached && (mt->flags & (1u << event))) return nullptr;
  const VmValue* tm = VmTableGetString(mt, L->global->tagMethodNames[event]);
  if (tm->tag != VM_TNIL) return tm;
  if (cached) mt->flags |= uint8_t(1u << event);  // until the next store into mt
  return nullptr;
}

const VmValue* VmTagMethodOf(VmThread* L, const VmValue* v, int event) {
  VmTable* mt;
  switch (v->tag) {
    case VM_TTABLE: mt = VmValueTable(v)->metatable; break;
    case VM_TUSERDATA: mt = VmValueUserdata(v)->metatable; break;
    default: return &VmNilObject;  // strings and numbers have no methods
  }
  if (mt == nullptr) return &VmNilObject;
  return VmTableGetString(mt, L->global->tagMethodNames[event]);
}
