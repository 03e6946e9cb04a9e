// Calls of any value: starting and ending calls, the native command
// protocol with its jump markers, protected calls and the call tracer.
#include "vm/call.h"

#include <cstring>

#include "base/error_codes.h"
#include "vm/debug.h"
#include "vm/gc.h"
#include "vm/string.h"
#include "vm/table.h"

// Only these slots' addresses are used here, as markers compared by pointer.
static VmValue markerSlots[2];

VmValue* VmMarkerPointer(VmCommandResult marker) {
  // GosubRequest maps to the first slot; every other marker maps to the second.
  return &markerSlots[marker == GosubRequest ? 0 : 1];
}

int VmIsMarkerPointer(const VmValue* p) { return p == &markerSlots[0] || p == &markerSlots[1]; }

// Stack positions are kept as byte offsets around calls that can grow the stack, so they find the
// same slot afterwards.
static inline ptrdiff_t SaveStack(VmThread* L, const VmValue* p) {
  return reinterpret_cast<const char*>(p) - reinterpret_cast<const char*>(L->stack);
}
static inline VmValue* RestoreStack(VmThread* L, ptrdiff_t n) {
  return reinterpret_cast<VmValue*>(reinterpret_cast<char*>(L->stack) + n);
}

// A non-function is called through its "__call" method, which takes the
// function slot; the called value becomes the first argument.
static VmValue* TryCallMetamethod(VmThread* L, VmValue* func) {
  const VmValue* tm = VmTagMethodOf(L, func, VM_TM_CALL);
  if (tm->tag != VM_TFUNCTION) RaiseTypeError(L, func, ZV_ERR_FUNCTION_NOT_FOUND, "()");
  ptrdiff_t funcr = SaveStack(L, func);
  VmValue method = *tm;
  VmEnsureStack(L, 1);
  func = RestoreStack(L, funcr);
  // Shifts the called value and its arguments up one slot, so the old value becomes the first
  // argument.
  for (VmValue* p = L->top; p > func; p--) *p = *(p - 1);
  L->top++;
  *func = method;
  return func;
}

// Moves the extra arguments of a vararg function into a table numbered from
// 0 with the field "n", which takes their place after the fixed parameters.
static void AdjustVarargs(VmThread* L, int fixedCount, VmValue* base) {
  int actual = int(L->top - base);
  if (actual < fixedCount) {
    VmEnsureStack(L, fixedCount - actual);
    // Missing fixed parameters are filled with nil before the extras are counted.
    for (; actual < fixedCount; ++actual) VmSetNil(L->top++);
  }
  actual -= fixedCount;
  VmTable* t = VmCreateTable(L, actual, 0);
  VmValue tv;
  VmSetTable(&tv, t);
  // Keep the table reachable while it is filled.
  VmValue* extras = L->top - actual;
  // E.g. two fixed parameters and five arguments give {[0]=a3, [1]=a4, [2]=a5, n=3}.
  for (int i = 0; i < actual; i++) *VmTableSetInt(L, t, i) = extras[i];
  VmValue key;
  VmSetString(&key, VmInternText(L, "n"));
  VmSetNumber(VmTableSet(L, t, &key), actual);
  // The extras are dropped and the table takes their first slot.
  L->top -= actual;
  *L->top++ = tv;
}

static void TraceNativeCall(VmThread* L) {
  void (*print)(const char*, ...) = vmHostHooks.PrintFormatted;
  if (print == nullptr) return;
  VmDebugInfo ar;
  const char* name = nullptr;
  // Level 0 is the native being called; its name is shown when the debug info has one, else "?".
  if (VmGetStack(L, 0, &ar) && VmGetInfo(L, "n", &ar)) name = ar.name;
  print("Now calling %s()", name != nullptr ? name : "?");
  int n = int(L->top - L->base);
  if (n == 0) {
    print("\n");
    return;
  }
  print(" with arguments ");
  for (int i = 0; i < n; i++) {
    const VmValue* v = L->base + i;
    switch (v->tag) {
      case VM_TNIL: print("#%d=(NIL) ", i + 1); break;
      case VM_TNUMBER: print("#%d=(NUMBER)%g ", i + 1, v->n); break;
      case VM_TSTRING: print("#%d=(STRING)\"%s\" ", i + 1, VmValueString(v)->bytes()); break;
      case VM_TTABLE:
      case VM_TFUNCTION:
        print(v->tag == VM_TTABLE ? "#%d=(TABLE)%p " : "#%d=(FUNCPTR)%p ", i + 1, static_cast<void*>(v->gc));
        break;
      default: print("#%d=(INTERNAL)%d ", i + 1, v->tag); break;
    }
  }
  print("\n");
}

// The native half of VmPreCall, kept out of line so that calls of script
// functions stay short.
[[gnu::noinline]] static VmValue* CallNative(VmThread* L, ptrdiff_t funcr, VmClosure* cl, uint32_t* errorCode) {
  // Every native starts with at least VM_NATIVE_STACK_MIN free slots, and the frame top is set
  // just as far above the arguments.
  VmEnsureStack(L, VM_NATIVE_STACK_MIN);
  VmCallFrame* frame = ++L->frame;
  L->base = frame->base = RestoreStack(L, funcr) + 1;
  frame->top = L->top + VM_NATIVE_STACK_MIN;
  frame->state = VM_FRAME_NATIVE;
  frame->savedPc = nullptr;
  frame->pcPointer = nullptr;
  frame->lostTailCalls = 0;
  frame->closure = cl;
  if ((L->hookMask & VM_MASK_CALL) && L->hooksAllowed) VmCallHook(L, VM_HOOK_CALL, -1);
  // The tracer shows the script's calls of natives: the host's own calls
  // (an error report's protected reads) come from a native frame.
  if (vmEngine.TraceEnabled && !vmEngine.QuitFlag && !(frame[-1].state & VM_FRAME_NATIVE)) TraceNativeCall(L);
  VmNativeFunction f = AsNative(cl)->f;
  // LastError is cleared before each native except the host's last-error command, which must still
  // see the previous value.
  if (f != vmHostHooks.GetLastErrorCommand || f == nullptr) vmEngine.LastError = 0;
  VmCommandResult r = f(L);
  // Results up to 999 are result counts; larger values are jump markers or error codes.
  if (r <= 999) {
    // Never more results than were pushed.
    ptrdiff_t pushed = L->top - L->base;
    // E.g. a native that returns 3 but pushed only 1 yields a single result.
    ptrdiff_t n = ptrdiff_t(r) < pushed ? ptrdiff_t(r) : pushed;
    return L->top - n;
  }
  if (r == GosubRequest || r == GosubRepeatRequest) return VmMarkerPointer(r);
  *errorCode = r;
  return L->top;
}

VmValue* VmPreCall(VmThread* L, VmValue* func, uint32_t* errorCode) {
  if (func->tag != VM_TFUNCTION) func = TryCallMetamethod(L, func);
  ptrdiff_t funcr = SaveStack(L, func);
  // The frame array grows before a new frame is taken from it.
  if (L->frame == L->framesEnd - 1) VmGrowFrames(L);
  VmClosure* cl = static_cast<VmClosure*>(func->gc);
  if (cl->isNative) return CallNative(L, funcr, cl, errorCode);
  VmProto* p = AsScript(cl)->proto;
  if (p->isVararg) AdjustVarargs(L, p->paramCount, func + 1);
  VmEnsureStack(L, p->registerCount);
  func = RestoreStack(L, funcr);
  VmCallFrame* frame = ++L->frame;
  L->base = frame->base = func + 1;
  frame->top = L->base + p->registerCount;
  frame->savedPc = p->code;
  frame->pcPointer = nullptr;
  frame->lostTailCalls = 0;
  frame->state = VM_FRAME_SAVEDPC;
  frame->closure = cl;
  while (L->top < frame->top) VmSetNil(L->top++);
  L->top = frame->top;
  // Null tells the caller to run the function with ExecuteFunction.
  return nullptr;
}

void VmPostCall(VmThread* L, int wanted, VmValue* firstResult) {
  if (L->hookMask & VM_MASK_RET) {
    // The hooks can move the stack, so the first result is kept as an offset.
    ptrdiff_t fr = SaveStack(L, firstResult);
    VmCallHook(L, VM_HOOK_RET, -1);
    for (int lost = L->frame->lostTailCalls; lost > 0; lost--) VmCallHook(L, VM_HOOK_TAILRET, -1);
    firstResult = RestoreStack(L, fr);
  }
  // Results are copied down into the called value's slot onward.
  VmValue* res = L->base - 1;
  L->frame--;
  L->base = L->frame->base;
  // A negative wanted never reaches 0 here, so all results are kept and none are padded.
  while (wanted != 0 && firstResult < L->top) {
    *res++ = *firstResult++;
    wanted--;
  }
  while (wanted-- > 0) VmSetNil(res++);
  L->top = res;
}

uint32_t VmCallValue(VmThread* L, VmValue* func, int wanted) {
  // At exactly VM_MAX_NATIVE_NESTING (200) VmRaiseError is used. From 225 (200 plus an eighth)
  // ThrowError is used. Levels 201 to 224 proceed.
  if (++L->nativeNesting >= VM_MAX_NATIVE_NESTING) {
    if (L->nativeNesting == VM_MAX_NATIVE_NESTING)
      VmRaiseError(L, ZV_ERR_STACK_OVERFLOW);
    else if (L->nativeNesting >= VM_MAX_NATIVE_NESTING + (VM_MAX_NATIVE_NESTING >> 3))
      ThrowError(L, ZV_ERR_STACK_OVERFLOW);
  }
  uint32_t error = 0;
  VmValue* first = VmPreCall(L, func, &error);
  if (first == nullptr) first = ExecuteFunction(L);
  // A jump marker or a null counts as no results, so VmPostCall pads every wanted result with nil.
  if (first == nullptr || VmIsMarkerPointer(first)) first = L->top;
  VmPostCall(L, wanted, first);
  L->nativeNesting--;
  // A collection step follows every call once its results are in place.
  VmCollectionStep(L);
  return error;
}

uint32_t VmCall(VmThread* L, int nargs, int nresults) {
  // Nested calls can change CurrentCallPc, so it is restored for the caller.
  int32_t savedCallPc = vmEngine.CurrentCallPc;
  uint32_t error = VmCallValue(L, L->top - (nargs + 1), nresults);
  vmEngine.CurrentCallPc = savedCallPc;
  return error;
}

struct ProtectedCallData {
  VmValue* func;
  int wanted;
};

static void ProtectedCallBody(VmThread* L, void* data) {
  ProtectedCallData* c = static_cast<ProtectedCallData*>(data);
  VmCallValue(L, c->func, c->wanted);
}

int32_t VmProtectedCall(VmThread* L, int nargs, int nresults, int handler) {
  ProtectedCallData c;
  c.func = L->top - (nargs + 1);
  c.wanted = nresults;
  int32_t savedCallPc = vmEngine.CurrentCallPc;
  // The called value's position is passed as an offset, which stays valid if the stack moves.
  int32_t status = VmPCallCore(L, ProtectedCallBody, &c, SaveStack(L, c.func), handler);
  vmEngine.CurrentCallPc = savedCallPc;
  return status;
}
