// Closures with their upvalue cells, function prototypes and full userdata.
#include <cstring>

#include "base/error_codes.h"
#include "vm/error.h"
#include "vm/gc.h"

// Pushes the object onto the front of the global object list with its mark cleared; the closures,
// protos and closed upvalues made in this file reach that list only through here.
void VmLinkObject(VmThread* L, VmObject* o, int type) {
  VmGlobal* g = L->global;
  o->type = uint8_t(type);
  o->mark = 0;
  o->next = g->objects;
  g->objects = o;
}

// A closure of either kind with its common fields set, not yet linked.
static VmClosure* NewClosure(VmThread* L, size_t size, int isNative, int upvalueCount) {
  if (upvalueCount < 0 || upvalueCount > 255) VmRaiseError(L, ZV_ERR_INTERNAL_LIMIT);  // the count has 8 bits
  // Only the fields both kinds share are set here; each constructor fills the rest and links the
  // closure last, so the object list never holds one half built.
  VmClosure* c = static_cast<VmClosure*>(VmRealloc(L, nullptr, 0, size));
  c->isNative = uint8_t(isNative);
  c->upvalueCount = uint8_t(upvalueCount);
  c->gclist = nullptr;
  return c;
}

VmNativeClosure* VmNewNativeClosure(VmThread* L, int upvalueCount) {
  VmNativeClosure* c = AsNative(NewClosure(L, VmNativeClosureSize(upvalueCount), 1, upvalueCount));
  c->f = nullptr;
  for (int i = 0; i < upvalueCount; i++) VmSetNil(&c->upvalues()[i]);
  VmLinkObject(L, c, VM_TFUNCTION);
  return c;
}

VmScriptClosure* VmNewScriptClosure(VmThread* L, int upvalueCount, const VmValue* globals) {
  VmScriptClosure* c = AsScript(NewClosure(L, VmScriptClosureSize(upvalueCount), 0, upvalueCount));
  c->proto = nullptr;
  c->globals = *globals;
  // A script closure's upvalues are pointers to cells, left null here, while a native closure
  // keeps its upvalues as values, set to nil above.
  for (int i = 0; i < upvalueCount; i++) c->upvalues()[i] = nullptr;
  VmLinkObject(L, c, VM_TFUNCTION);
  return c;
}

void VmFreeClosure(VmThread* L, VmClosure* c) {
  size_t size = c->isNative ? VmNativeClosureSize(c->upvalueCount) : VmScriptClosureSize(c->upvalueCount);
  VmFree(L, c, size);
}

// Open upvalues are kept highest slot first, so each slot has at most one.
VmUpvalue* VmFindUpvalue(VmThread* L, VmValue* slot) {
  VmObject** pp = &L->openUpvalues;
  while (*pp != nullptr) {
    VmUpvalue* p = static_cast<VmUpvalue*>(*pp);
    // The list runs from high slot addresses to low, so the first cell below the slot is where a
    // new one goes: with open cells at slots 30, 20 and 10, a search for 15 stops at 10 and
    // inserts between 20 and 10.
    if (p->v < slot) break;
    if (p->v == slot) return p;
    pp = &p->next;
  }
  // A new open upvalue goes only into the thread's open list; it joins the global object list once
  // it is closed.
  VmUpvalue* u = static_cast<VmUpvalue*>(VmRealloc(L, nullptr, 0, sizeof(VmUpvalue)));
  u->type = VM_TUPVALUE;
  u->mark = 0;
  u->v = slot;
  VmSetNil(&u->value);
  u->next = *pp;
  *pp = u;
  return u;
}

void VmCloseUpvalues(VmThread* L, VmValue* level) {
  while (L->openUpvalues != nullptr) {
    VmUpvalue* u = static_cast<VmUpvalue*>(L->openUpvalues);
    // Cells at or above level are closed highest first; the first cell below level ends the loop,
    // since every later one is lower still.
    if (u->v < level) break;
    // The value moves into the cell itself and v points there, so the cell keeps its value once
    // the stack slot is reused.
    u->value = *u->v;
    u->v = &u->value;
    L->openUpvalues = u->next;
    VmLinkObject(L, u, VM_TUPVALUE);
  }
}

VmProto* VmNewProto(VmThread* L) {
  VmProto* p = static_cast<VmProto*>(VmRealloc(L, nullptr, 0, sizeof(VmProto)));
  // Zeroed so every array is null and every count 0, which lets VmFreeProto free a proto whose
  // load stopped part way.
  std::memset(static_cast<void*>(p), 0, sizeof(VmProto));
  VmLinkObject(L, p, VM_TPROTO);
  return p;
}

// Each array is freed with the size its count gives, so the loader fills a
// count only once its array is allocated.
void VmFreeProto(VmThread* L, VmProto* p) {
  VmFree(L, p->constants, size_t(p->constantCount) * sizeof(VmValue));
  if (p->quickDivisors != nullptr) VmFree(L, p->quickDivisors, size_t(p->constantCount) * sizeof(VmQuickDivisor));
  VmFree(L, p->code, size_t(p->codeCount) * sizeof(VmInstruction));
  VmFree(L, p->nested, size_t(p->nestedCount) * sizeof(VmProto*));
  VmFree(L, p->lineInfo, size_t(p->lineInfoCount) * sizeof(int32_t));
  VmFree(L, p->locals, size_t(p->localCount) * sizeof(VmLocalVar));
  VmFree(L, p->upvalueNames, size_t(p->upvalueNameCount) * sizeof(VmString*));
  VmFree(L, p, sizeof(VmProto));
}

VmUserdata* VmNewUserdataBlock(VmThread* L, size_t size) {
  // The length field holds 32 bits, so larger sizes are refused as out of memory.
  if (uint64_t(size) > UINT32_MAX) VmRaiseError(L, ZV_ERR_OUT_OF_MEMORY);
  VmGlobal* g = L->global;
  VmUserdata* u = static_cast<VmUserdata*>(VmRealloc(L, nullptr, 0, VmUserdataSize(size)));
  u->type = VM_TUSERDATA;
  u->mark = VM_MARK_FINALIZE;  // its finalizer has not run
  u->metatable = VmValueTable(&g->defaultMetatable);
  u->length = uint32_t(size);
  if (size > 0) std::memset(u->data(), 0, size);
  // Userdata go on their own list, not on the object list that VmLinkObject fills.
  u->next = g->userdata;
  g->userdata = u;
  return u;
}
