// Closures, upvalues, userdata, prototypes, tag methods and the collector.
#pragma once

#include <cstddef>

#include "vm/state.h"

// Tag methods, in event order.
enum VmTagMethod {
  VM_TM_INDEX, VM_TM_NEWINDEX, VM_TM_GC, VM_TM_MODE, VM_TM_EQ,
  VM_TM_ADD, VM_TM_SUB, VM_TM_MUL, VM_TM_DIV, VM_TM_DIVINT, VM_TM_MOD,
  VM_TM_LSH, VM_TM_RSH, VM_TM_OR, VM_TM_AND, VM_TM_XOR, VM_TM_POW,
  VM_TM_UNM, VM_TM_NOT, VM_TM_LT, VM_TM_LE, VM_TM_CONCAT, VM_TM_CALL,
  VM_TM_N
};
static_assert(int(VM_TM_N) == int(VM_TAG_METHOD_COUNT), "23 tag methods");

extern const char* const VmTagMethodNames[VM_TM_N];

// Interns the 23 names (fixed) into the global record.
void VmInitTagMethods(VmThread* L);
// Raw lookup of the event's name in a metatable, using and updating its
// known-absent cache (events 0 to 4). Null when absent.
const VmValue* VmFastTagMethod(VmThread* L, VmTable* mt, int event);
// The method of a value (tables and full userdata only); &VmNilObject when none.
const VmValue* VmTagMethodOf(VmThread* L, const VmValue* v, int event);

// Links a new object into the machine's object list.
void VmLinkObject(VmThread* L, VmObject* o, int type);

VmNativeClosure* VmNewNativeClosure(VmThread* L, int upvalueCount);
VmScriptClosure* VmNewScriptClosure(VmThread* L, int upvalueCount, const VmValue* globals);
void VmFreeClosure(VmThread* L, VmClosure* c);
VmUpvalue* VmFindUpvalue(VmThread* L, VmValue* slot);
void VmCloseUpvalues(VmThread* L, VmValue* level);

VmProto* VmNewProto(VmThread* L);
void VmFreeProto(VmThread* L, VmProto* p);

VmUserdata* VmNewUserdataBlock(VmThread* L, size_t size);

// One full collection.
void VmCollectGarbage(VmThread* L);
// Runs the finalizers of every userdata on the finalizer list.
void VmCallAllFinalizers(VmThread* L);
// Moves every userdata with a "__gc" method to the finalizer list (at close).
void VmSeparateAllUserdata(VmThread* L);
// Frees every object of the machine (at close).
void VmFreeAllObjects(VmThread* L);
