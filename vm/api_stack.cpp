// The embedding interface: indices, the frame's top and moving values.
#include "vm/api_index.h"

#include "base/error_codes.h"
#include "vm/error.h"

// Growth beyond this many slots at once is refused as a stack overflow.
enum { VM_MAX_GROW_AT_ONCE = 1 << 20 };

// Resolves stack indices to slots and moves values within the frame and between threads.
// VmIndexSlot is the single resolver. Positive indices count up from the frame base and negative
// ones down from the top; then come the registry and the globals, and every index below those
// names an upvalue of the running native closure. The operations that read or write through an
// index get a null slot for a missing value and skip the access. Any growth goes through
// VmGrowFrameTop, which raises a stack overflow for more than 1 << 20 slots at once.
VmValue* VmIndexSlot(VmThread* L, int index) {
  if (index > 0) {
    VmValue* p = L->base + (index - 1);
    return p < L->top ? p : nullptr;
  }
  if (index > VM_REGISTRYINDEX) {
    // With 3 values, -1 is top - 1 and -3 is the base, while -4 is out of range.
    if (index == 0 || -index > L->top - L->base) return nullptr;
    return L->top + index;
  }
  if (index == VM_REGISTRYINDEX) return &L->global->registry;
  if (index == VM_GLOBALSINDEX) return &L->globals;
  // Upvalue of the running native closure.
  VmClosure* cl = L->frame->closure;
  if (cl == nullptr) return nullptr;
  // VmUpvalueIndex(i) is VM_GLOBALSINDEX - i, so this recovers i. For example, index -10003 gives
  // n = 2, which is read from upvalues()[1]. n is at least 1 here because index lies below
  // VM_GLOBALSINDEX.
  int n = VM_GLOBALSINDEX - index;
  if (!cl->isNative || n > cl->upvalueCount) return nullptr;
  return &AsNative(cl)->upvalues()[n - 1];
}

const VmValue* VmIndexValue(VmThread* L, int index) {
  const VmValue* p = VmIndexSlot(L, index);
  return p != nullptr ? p : &VmNilObject;
}

int VmAbsIndex(VmThread* L, int index) {
  if (index > 0 || index <= VM_REGISTRYINDEX) return index;
  // With 5 values, -1 becomes 5 and -5 becomes 1.
  return int(L->top - L->base) + index + 1;
}

void VmGrowFrameTop(VmThread* L, int n) {
  if (n <= 0) return;
  if (n > VM_MAX_GROW_AT_ONCE) VmRaiseError(L, ZV_ERR_STACK_OVERFLOW);
  VmEnsureStack(L, n);
  if (L->frame->top < L->top + n) L->frame->top = L->top + n;
}

int VmGetTop(VmThread* L) { return int(L->top - L->base); }

void VmSetTop(VmThread* L, int index) {
  if (index >= 0) {
    int missing = index - VmGetTop(L);
    if (missing > 0) {
      VmGrowFrameTop(L, missing);
      while (missing-- > 0) VmSetNil(L->top++);
    } else {
      // Here missing is zero or negative, so shrinking simply drops the values above the new top.
      L->top += missing;
    }
    return;
  }
  int pop = -index - 1;
  // Popping more than the frame holds empties it instead of going below the base.
  if (pop > VmGetTop(L)) pop = VmGetTop(L);
  L->top -= pop;
}

void VmPushValue(VmThread* L, int index) {
  VmValue v = *VmIndexValue(L, index);
  *VmPushSlot(L) = v;
}

// A slot of the frame proper (not a pseudo-index), or null.
static VmValue* StackSlot(VmThread* L, int index) {
  if (index <= VM_REGISTRYINDEX) return nullptr;
  return VmIndexSlot(L, index);
}

void VmRemove(VmThread* L, int index) {
  VmValue* p = StackSlot(L, index);
  if (p == nullptr) return;
  for (VmValue* q = p + 1; q < L->top; q++) q[-1] = *q;
  L->top--;
}

void VmInsert(VmThread* L, int index) {
  VmValue* p = StackSlot(L, index);
  if (p == nullptr) return;
  VmValue v = L->top[-1];
  for (VmValue* q = L->top - 1; q > p; q--) *q = q[-1];
  *p = v;
}

void VmReplace(VmThread* L, int index) {
  if (VmGetTop(L) == 0) return;
  VmValue v = L->top[-1];
  VmValue* p = VmIndexSlot(L, index);
  bool tableOnly = index == VM_REGISTRYINDEX || index == VM_GLOBALSINDEX;
  // The registry and globals slots accept only tables. The top value is popped even when its write
  // is dropped.
  if (p != nullptr && (!tableOnly || v.tag == VM_TTABLE)) *p = v;
  L->top--;
}

int VmCheckStack(VmThread* L, int n) {
  if (n < 0) n = 0;
  if (VmGetTop(L) + int64_t(n) > VM_MAX_NATIVE_STACK) return 0;
  VmGrowFrameTop(L, n);
  return 1;
}

void VmXMove(VmThread* from, VmThread* to, int n) {
  // A move onto the same thread, or to a thread of another machine, is ignored.
  if (from == to || n <= 0 || from->global != to->global) return;
  // Asking for more values than the source holds moves all of them.
  if (n > VmGetTop(from)) n = VmGetTop(from);
  VmGrowFrameTop(to, n);
  from->top -= n;
  for (int i = 0; i < n; i++) *to->top++ = from->top[i];
}
