// The embedding interface: tables, metatables, traversal, and the globals
// and upvalues of closures.
#include "base/error_codes.h"
#include "vm/api_index.h"
#include "vm/error.h"
#include "vm/field_access.h"
#include "vm/gc.h"
#include "vm/table.h"

// The table at index; any other value raises 1131 as indexing it would.
static VmTable* TableAt(VmThread* L, int index) {
  // Implements the table, metatable, traversal, closure-globals and upvalue operations. Keys and
  // values are taken from the top of the stack. NeedValues raises 1131 first when the frame holds
  // too few of them. The raw operations require a real table through TableAt. VmGetTable and
  // VmSetTable instead pass any value to the field-access code. Metatables of tables and full
  // userdata are reached through one slot pointer, and VmDefaultMetatable stands for having none
  // of their own.
  const VmValue* t = VmIndexValue(L, index);
  if (t->tag != VM_TTABLE) RaiseTypeError(L, t, ZV_ERR_TABLE_NOT_FOUND, "{}");
  return VmValueTable(t);
}

// Raises 1131 when fewer than n values are on the frame (a key or value missing).
static void NeedValues(VmThread* L, int n) {
  if (VmGetTop(L) < n) {
    VmSetErrorText("??{}");
    VmRaiseError(L, ZV_ERR_TABLE_NOT_FOUND);
  }
}

void VmNewTable(VmThread* L) {
  VmCollectionStep(L);
  VmNewTableNoCollect(L);
}

void VmNewTableSized(VmThread* L, int arraySize, int fields) {
  VmCollectionStep(L);
  int bits = 0;
  while (bits < VM_MAX_TABLE_BITS && (1 << bits) < fields) bits++;
  // A negative arraySize is treated as 0.
  VmTable* t = VmCreateTable(L, arraySize < 0 ? 0 : arraySize, bits);
  VmSetTable(VmPushSlot(L), t);
}

void VmNewTableNoCollect(VmThread* L) {
  VmTable* t = VmCreateTable(L, 0, 0);
  VmSetTable(VmPushSlot(L), t);
}

void VmGetTable(VmThread* L, int index) {
  NeedValues(L, 1);
  const VmValue* t = VmIndexValue(L, index);
  // The key's slot doubles as the result slot: the value overwrites the key, so the stack height
  // stays the same.
  VmGetTableValue(L, t, L->top - 1, L->top - 1);
}

void VmRawGet(VmThread* L, int index) {
  NeedValues(L, 1);
  VmTable* t = TableAt(L, index);
  // As in VmGetTable, the key is replaced in place, but without following "__index".
  L->top[-1] = *VmTableGet(t, L->top - 1);
}

void VmRawGetInt(VmThread* L, int index, int n) {
  VmTable* t = TableAt(L, index);
  VmValue v = *VmTableGetInt(t, n);
  *VmPushSlot(L) = v;
}

void VmSetTable(VmThread* L, int index) {
  NeedValues(L, 2);
  const VmValue* t = VmIndexValue(L, index);
  VmSetTableValue(L, t, L->top - 2, L->top - 1);
  // Both key and value are popped only after the store, so a raise inside it leaves them on the
  // stack.
  L->top -= 2;
}

void VmRawSet(VmThread* L, int index) {
  NeedValues(L, 2);
  VmTable* t = TableAt(L, index);
  *VmTableSet(L, t, L->top - 2) = L->top[-1];
  L->top -= 2;
}

void VmRawSetInt(VmThread* L, int index, int n) {
  NeedValues(L, 1);
  VmTable* t = TableAt(L, index);
  *VmTableSetInt(L, t, n) = L->top[-1];
  L->top--;
}

// The metatable slot of a table or full userdata, null for other values.
static VmTable** MetatableOf(const VmValue* v) {
  if (v->tag == VM_TTABLE) return &VmValueTable(v)->metatable;
  if (v->tag == VM_TUSERDATA) return &VmValueUserdata(v)->metatable;
  return nullptr;
}

int VmGetMetatable(VmThread* L, int index) {
  VmTable** mt = MetatableOf(VmIndexValue(L, index));
  // A metatable equal to the default one counts as none. A userdata fresh from VmNewUserdata
  // therefore reports no metatable until one is set.
  if (mt == nullptr || *mt == nullptr || *mt == VmDefaultMetatable(L)) return 0;
  VmSetTable(VmPushSlot(L), *mt);
  return 1;
}

int VmSetMetatable(VmThread* L, int index) {
  NeedValues(L, 1);
  VmTable** mt = MetatableOf(VmIndexValue(L, index));
  const VmValue* v = L->top - 1;
  int done = 0;
  if (mt != nullptr && (v->tag == VM_TTABLE || v->tag == VM_TNIL)) {
    *mt = v->tag == VM_TTABLE ? VmValueTable(v) : VmDefaultMetatable(L);
    done = 1;
  }
  // The table or nil is popped whether or not it was taken.
  L->top--;
  return done;
}

int VmNext(VmThread* L, int index) {
  NeedValues(L, 1);
  VmTable* t = TableAt(L, index);
  // The frame must already cover the slot above the key. After a successful VmTableNext, the top
  // rises by one to take the key and value left from the key's slot upward.
  VmGrowFrameTop(L, 1);
  if (VmTableNext(L, t, L->top - 1)) {
    L->top++;
    return 1;
  }
  // At the end the key is popped and nothing is pushed.
  L->top--;
  return 0;
}

// ---- Globals and upvalues of closures ---------------------------------------

static VmClosure* ClosureAt(VmThread* L, int index) {
  const VmValue* f = VmIndexValue(L, index);
  return f->tag == VM_TFUNCTION ? VmValueClosure(f) : nullptr;
}

void VmGetGlobalsOf(VmThread* L, int index) {
  VmClosure* cl = ClosureAt(L, index);
  // Native closures and non-functions fall back to the thread's own globals table.
  VmValue g = cl != nullptr && !cl->isNative ? AsScript(cl)->globals : L->globals;
  *VmPushSlot(L) = g;
}

int VmSetGlobalsOf(VmThread* L, int index) {
  NeedValues(L, 1);
  VmClosure* cl = ClosureAt(L, index);
  const VmValue* g = L->top - 1;
  int done = 0;
  // Only a table replaces a script closure's globals; anything else is popped and ignored.
  if (cl != nullptr && !cl->isNative && g->tag == VM_TTABLE) {
    AsScript(cl)->globals = *g;
    done = 1;
  }
  L->top--;
  return done;
}

// Upvalue n of a closure and its name, or null.
static VmValue* UpvalueSlot(VmClosure* cl, int n, const char** name) {
  if (cl == nullptr || n < 1 || n > cl->upvalueCount) return nullptr;
  if (cl->isNative) {
    *name = "";
    return &AsNative(cl)->upvalues()[n - 1];
  }
  VmScriptClosure* sc = AsScript(cl);
  const VmProto* p = sc->proto;
  *name = n <= p->upvalueNameCount && p->upvalueNames[n - 1] != nullptr ? p->upvalueNames[n - 1]->bytes() : "";
  // A script closure's value lives wherever its upvalue object's v points, so reads and writes go
  // through that pointer.
  return sc->upvalues()[n - 1]->v;
}

const char* VmGetUpvalue(VmThread* L, int index, int n) {
  const char* name = nullptr;
  VmValue* slot = UpvalueSlot(ClosureAt(L, index), n, &name);
  if (slot == nullptr) return nullptr;
  VmValue v = *slot;
  *VmPushSlot(L) = v;
  return name;
}

const char* VmSetUpvalue(VmThread* L, int index, int n) {
  // With no value to pop, nothing is written and null is returned, even if the upvalue exists.
  if (VmGetTop(L) < 1) return nullptr;
  const char* name = nullptr;
  VmValue* slot = UpvalueSlot(ClosureAt(L, index), n, &name);
  if (slot == nullptr) return nullptr;
  *slot = L->top[-1];
  L->top--;
  return name;
}

int VmPushUpvalues(VmThread* L) {
  VmClosure* running = L->frame->closure;
  // A script closure, or a frame with no closure, pushes nothing and counts 0.
  if (running == nullptr || !running->isNative) return 0;
  int n = running->upvalueCount;
  VmGrowFrameTop(L, n);
  VmNativeClosure* cl = AsNative(running);
  for (int i = 0; i < n; i++) *L->top++ = cl->upvalues()[i];
  return n;
}
