// The collector: stop-the-world mark and sweep with weak tables and userdata
// finalizers, then the shrinking of the string table, stacks, frame arrays
// and text buffer, and the new threshold.
#include "vm/gc.h"

#include <cstring>

#include "vm/call.h"
#include "vm/error.h"
#include "vm/string.h"
#include "vm/table.h"

enum {
  VM_MIN_STRING_TABLE = 32,
  VM_MIN_TEXT_BUFFER = 32,
  VM_BASIC_STACK_SIZE = 45,
  VM_BASIC_FRAMES = 8
};

struct GCState {
  VmThread* L;
  VmObject* gray;  // marked objects whose children are still to be marked
  VmTable* weak;   // weak tables met while marking
};

static void MarkObject(GCState* st, VmObject* o);

// The link that chains an object with children into the gray list.
static VmObject** GrayLink(VmObject* o) {
  switch (o->type) {
    case VM_TTABLE: return &static_cast<VmTable*>(o)->gclist;
    case VM_TFUNCTION: return &static_cast<VmClosure*>(o)->gclist;
    case VM_TPROTO: return &static_cast<VmProto*>(o)->gclist;
    default: return &static_cast<VmThread*>(o)->gclist;
  }
}

static inline void MarkValue(GCState* st, const VmValue* v) {
  if (VmIsCollectable(v)) MarkObject(st, v->gc);
}

static void MarkObject(GCState* st, VmObject* o) {
  if (o->mark & VM_MARK_MARKED) return;
  o->mark |= VM_MARK_MARKED;
  switch (o->type) {
    case VM_TSTRING: break;
    case VM_TUSERDATA: {
      VmTable* mt = static_cast<VmUserdata*>(o)->metatable;
      if (mt != nullptr) MarkObject(st, mt);
      break;
    }
    case VM_TTABLE:
    case VM_TFUNCTION:
    case VM_TPROTO:
    case VM_TTHREAD:
      *GrayLink(o) = st->gray;
      st->gray = o;
      break;
    case VM_TUPVALUE: {
      // Reached only when closed: an open cell's slot is marked with its stack.
      VmUpvalue* u = static_cast<VmUpvalue*>(o);
      MarkValue(st, &u->value);
      break;
    }
    default: break;
  }
}

// An entry that leaves a table keeps its key in the chain as a dead key, which
// no lookup matches and which no longer refers to the object.
static inline void RemoveEntry(VmTableNode* n) {
  VmSetNil(&n->value);
  if (VmIsCollectable(&n->key)) {
    n->key.tag = VM_TNONE;
    n->key.p = nullptr;
  }
}

static void TraverseTable(GCState* st, VmTable* t) {
  VmThread* L = st->L;
  if (t->metatable != nullptr) MarkObject(st, t->metatable);
  t->mark &= uint8_t(~(VM_MARK_WEAKKEY | VM_MARK_WEAKVALUE));
  int weakKeys = 0, weakValues = 0;
  const VmValue* mode = t->metatable != nullptr ? VmFastTagMethod(L, t->metatable, VM_TM_MODE) : nullptr;
  if (mode != nullptr && mode->tag == VM_TSTRING) {
    const VmString* s = VmValueString(mode);
    weakKeys = std::memchr(s->bytes(), 'k', s->length) != nullptr;
    weakValues = std::memchr(s->bytes(), 'v', s->length) != nullptr;
  }
  if (weakKeys || weakValues) {
    t->mark |= uint8_t((weakKeys ? VM_MARK_WEAKKEY : 0) | (weakValues ? VM_MARK_WEAKVALUE : 0));
    t->gclist = st->weak;
    st->weak = t;
  }
  if (!weakValues)
    for (int32_t i = 0; i < t->arraySize; i++) MarkValue(st, &t->array[i]);
  if (t->hash == &L->global->emptyNode) return;
  for (int i = VmTableNodeCount(t) - 1; i >= 0; i--) {
    VmTableNode* n = &t->hash[i];
    if (n->value.tag == VM_TNIL) {
      RemoveEntry(n);
      continue;
    }
    if (!weakKeys) MarkValue(st, &n->key);
    if (!weakValues) MarkValue(st, &n->value);
  }
}

static void TraverseClosure(GCState* st, VmClosure* c) {
  if (c->isNative) {
    VmNativeClosure* nc = AsNative(c);
    for (int i = 0; i < c->upvalueCount; i++) MarkValue(st, &nc->upvalues()[i]);
    return;
  }
  VmScriptClosure* sc = AsScript(c);
  if (sc->proto != nullptr) MarkObject(st, sc->proto);
  MarkValue(st, &sc->globals);
  for (int i = 0; i < c->upvalueCount; i++) {
    VmUpvalue* u = sc->upvalues()[i];
    if (u != nullptr && u->v == &u->value) MarkObject(st, u);
  }
}

static void TraverseProto(GCState* st, VmProto* p) {
  if (p->source != nullptr) MarkObject(st, p->source);
  if (p->constants != nullptr)
    for (int i = 0; i < p->constantCount; i++) MarkValue(st, &p->constants[i]);
  if (p->upvalueNames != nullptr)
    for (int i = 0; i < p->upvalueNameCount; i++)
      if (p->upvalueNames[i] != nullptr) MarkObject(st, p->upvalueNames[i]);
  if (p->locals != nullptr)
    for (int i = 0; i < p->localCount; i++)
      if (p->locals[i].name != nullptr) MarkObject(st, p->locals[i].name);
  if (p->nested != nullptr)
    for (int i = 0; i < p->nestedCount; i++)
      if (p->nested[i] != nullptr) MarkObject(st, p->nested[i]);
}

// Halves the frame array and the stack of a thread that uses little of them.
static void CheckStackSizes(VmThread* th, VmValue* highest) {
  int64_t framesUsed = th->frame - th->frames;
  if (4 * framesUsed < th->frameCount && th->frameCount > 2 * VM_BASIC_FRAMES)
    VmTryReallocFrames(th, th->frameCount / 2);
  int64_t slotsUsed = highest - th->stack;
  if (4 * slotsUsed < th->stackSize && th->stackSize > 2 * VM_BASIC_STACK_SIZE)
    VmTryReallocStack(th, th->stackSize / 2);
}

static void TraverseThread(GCState* st, VmThread* th) {
  MarkValue(st, &th->globals);
  if (th->stack == nullptr) return;
  VmValue* highest = th->top;
  for (VmCallFrame* f = th->frames; f != nullptr && f <= th->frame; f++)
    if (f->top > highest) highest = f->top;
  VmValue* end = th->stack + th->stackSize - 1;
  if (highest > end) highest = end;
  VmValue* o = th->stack;
  for (; o < th->top; o++) MarkValue(st, o);
  for (VmCallFrame* f = th->frames; f != nullptr && f <= th->frame; f++)
    if (f->closure != nullptr) MarkObject(st, f->closure);
  for (; o <= highest; o++) VmSetNil(o);  // dead slots must not keep objects
  CheckStackSizes(th, highest);
}

static void PropagateMarks(GCState* st) {
  while (st->gray != nullptr) {
    VmObject* o = st->gray;
    st->gray = *GrayLink(o);
    switch (o->type) {
      case VM_TTABLE: TraverseTable(st, static_cast<VmTable*>(o)); break;
      case VM_TFUNCTION: TraverseClosure(st, static_cast<VmClosure*>(o)); break;
      case VM_TPROTO: TraverseProto(st, static_cast<VmProto*>(o)); break;
      default: TraverseThread(st, static_cast<VmThread*>(o)); break;
    }
  }
}

// ---- Weak tables -------------------------------------------------------------------------

// Whether a weak reference to the value is to be cleared. Strings are values,
// not references: they count as marked.
static bool IsCleared(const VmValue* v) {
  if (!VmIsCollectable(v)) return false;
  if (v->tag == VM_TSTRING) {
    v->gc->mark |= VM_MARK_MARKED;
    return false;
  }
  return !(v->gc->mark & VM_MARK_MARKED);
}

static void ClearWeakValues(VmThread* L, VmTable* list) {
  for (VmTable* t = list; t != nullptr; t = static_cast<VmTable*>(t->gclist)) {
    if (!(t->mark & VM_MARK_WEAKVALUE)) continue;
    for (int32_t i = 0; i < t->arraySize; i++)
      if (IsCleared(&t->array[i])) VmSetNil(&t->array[i]);
    if (t->hash == &L->global->emptyNode) continue;
    for (int i = VmTableNodeCount(t) - 1; i >= 0; i--) {
      VmTableNode* n = &t->hash[i];
      if (n->value.tag != VM_TNIL && IsCleared(&n->value)) RemoveEntry(n);
    }
  }
}

static void ClearWeakKeys(VmThread* L, VmTable* list) {
  for (VmTable* t = list; t != nullptr; t = static_cast<VmTable*>(t->gclist)) {
    if (!(t->mark & VM_MARK_WEAKKEY) || t->hash == &L->global->emptyNode) continue;
    for (int i = VmTableNodeCount(t) - 1; i >= 0; i--) {
      VmTableNode* n = &t->hash[i];
      if (n->value.tag != VM_TNIL && IsCleared(&n->key)) RemoveEntry(n);
    }
  }
}

// ---- Finalizers ------------------------------------------------------------------------

// Moves the userdata whose "__gc" is still to run to the end of the finalizer
// list (all of them, or only the unmarked ones); the others are flagged as
// finalized. Returns the bytes of those moved.
static uint64_t SeparateUserdata(VmThread* L, int all) {
  VmGlobal* g = L->global;
  uint64_t bytes = 0;
  VmObject* moved = nullptr;
  VmObject** last = &moved;
  VmObject** p = &g->userdata;
  while (*p != nullptr) {
    VmObject* o = *p;
    VmUserdata* u = static_cast<VmUserdata*>(o);
    if ((!all && (o->mark & VM_MARK_MARKED)) || !(o->mark & VM_MARK_FINALIZE)) {
      p = &o->next;
      continue;
    }
    o->mark &= uint8_t(~VM_MARK_FINALIZE);
    if (VmFastTagMethod(L, u->metatable, VM_TM_GC) == nullptr) {
      p = &o->next;
      continue;
    }
    bytes += VmUserdataSize(u->length);
    *p = o->next;
    o->next = nullptr;
    *last = o;
    last = &o->next;
  }
  *last = g->finalizers;
  g->finalizers = moved;
  return bytes;
}

void VmSeparateAllUserdata(VmThread* L) { SeparateUserdata(L, 1); }

void VmCallAllFinalizers(VmThread* L) {
  VmGlobal* g = L->global;
  uint8_t hooksAllowed = L->hooksAllowed;
  L->hooksAllowed = 0;
  while (g->finalizers != nullptr) {
    VmObject* o = g->finalizers;
    VmUserdata* u = static_cast<VmUserdata*>(o);
    g->finalizers = o->next;
    o->next = g->userdata;  // back among the living, finalized
    g->userdata = o;
    o->mark &= uint8_t(~VM_MARK_MARKED);
    const VmValue* tm = VmFastTagMethod(L, u->metatable, VM_TM_GC);
    if (tm == nullptr) continue;
    VmEnsureStack(L, 2);
    VmValue* func = L->top;
    func[0] = *tm;
    VmSetUserdata(&func[1], u);
    L->top += 2;
    VmCallValue(L, func, 0);
  }
  L->hooksAllowed = hooksAllowed;
}

// ---- Mark ---------------------------------------------------------------------------------

// Marks everything reachable, preserves the userdata to be finalized and
// clears the weak tables; returns the bytes of the preserved userdata.
static uint64_t Mark(VmThread* L) {
  VmGlobal* g = L->global;
  GCState st = {L, nullptr, nullptr};
  MarkValue(&st, &g->defaultMetatable);
  MarkValue(&st, &g->registry);
  MarkObject(&st, g->mainThread);
  MarkObject(&st, L);
  PropagateMarks(&st);
  // Weak values go before the userdata are preserved, so a weak table never
  // hands out a userdata whose finalizer has run; weak keys stay until
  // after, so a finalizer still finds what its userdata keys.
  ClearWeakValues(L, st.weak);
  VmTable* firstWeak = st.weak;
  st.weak = nullptr;
  uint64_t preserved = SeparateUserdata(L, 0);
  for (VmObject* o = g->finalizers; o != nullptr; o = o->next) {
    o->mark &= uint8_t(~VM_MARK_MARKED);  // may be left marked by an earlier collection
    MarkObject(&st, o);
  }
  PropagateMarks(&st);
  ClearWeakKeys(L, firstWeak);
  ClearWeakKeys(L, st.weak);  // weak tables reached only from preserved userdata
  ClearWeakValues(L, st.weak);
  return preserved;
}

// ---- Sweep --------------------------------------------------------------------------------

static void FreeObject(VmThread* L, VmObject* o) {
  switch (o->type) {
    case VM_TSTRING: VmFreeString(L, static_cast<VmString*>(o)); break;
    case VM_TTABLE: VmFreeTable(L, static_cast<VmTable*>(o)); break;
    case VM_TFUNCTION: VmFreeClosure(L, static_cast<VmClosure*>(o)); break;
    case VM_TPROTO: VmFreeProto(L, static_cast<VmProto*>(o)); break;
    case VM_TUPVALUE: VmFree(L, o, sizeof(VmUpvalue)); break;
    case VM_TUSERDATA: VmFree(L, o, VmUserdataSize(static_cast<VmUserdata*>(o)->length)); break;
    case VM_TTHREAD: VmFreeThread(L, static_cast<VmThread*>(o)); break;
    default: break;
  }
}

// Frees the unmarked objects of a list that are not fixed; unmarks the rest.
// Returns the number freed.
static uint32_t SweepList(VmThread* L, VmObject** p, uint8_t clearBits) {
  uint32_t freed = 0;
  while (*p != nullptr) {
    VmObject* o = *p;
    if (o->mark & (VM_MARK_MARKED | VM_MARK_FIXED)) {
      o->mark &= uint8_t(~clearBits);
      p = &o->next;
    } else {
      *p = o->next;
      FreeObject(L, o);
      freed++;
    }
  }
  return freed;
}

static void Sweep(VmThread* L) {
  VmGlobal* g = L->global;
  // A userdata keeps its "finalizer not run yet" bit.
  SweepList(L, &g->userdata, VM_MARK_MARKED);
  for (int i = 0; i < g->strings.size; i++) {
    VmPrefetchBucket(&g->strings, i);
    g->strings.count -= SweepList(L, &g->strings.buckets[i], VM_MARK_MARKED);
  }
  SweepList(L, &g->objects, VM_MARK_MARKED | VM_MARK_WEAKKEY | VM_MARK_WEAKVALUE);
  g->mainThread->mark &= uint8_t(~VM_MARK_MARKED);  // in no list
}

static void CheckSizes(VmThread* L) {
  VmGlobal* g = L->global;
  if (g->strings.count < uint32_t(g->strings.size / 4) && g->strings.size > 2 * VM_MIN_STRING_TABLE)
    VmTryResizeStringTable(L, g->strings.size / 2);
  if (g->textBufferSize > 2 * VM_MIN_TEXT_BUFFER) {
    size_t newSize = g->textBufferSize / 2;
    void* p = VmTryRealloc(L, g->textBuffer, g->textBufferSize, newSize);
    if (p != nullptr) {
      g->textBuffer = static_cast<char*>(p);
      g->textBufferSize = newSize;
    }
  }
}

void VmCollectGarbage(VmThread* L) {
  VmGlobal* g = L->global;
  uint64_t preserved = Mark(L);
  Sweep(L);
  CheckSizes(L);
  g->gcThreshold = VmBudgetedThreshold(g, 2 * g->allocatedBytes - preserved);
  VmCallAllFinalizers(L);
}

void VmFreeAllObjects(VmThread* L) {
  VmGlobal* g = L->global;
  VmObject** lists[] = {&g->objects, &g->userdata, &g->finalizers};
  for (VmObject** list : lists) {
    while (*list != nullptr) {
      VmObject* o = *list;
      *list = o->next;
      FreeObject(L, o);
    }
  }
}
