// The embedding interface: the collector's threshold, the panic hook, new
// threads and the protected call of a bare native function.
#include "vm/api_index.h"
#include "vm/error.h"

// Converts the collector's byte counts to and from kilobytes, swaps the panic hook, creates
// threads and runs a bare native function under protection. The two getters shift the global byte
// counts down by 10 and clamp anything above UINT32_MAX. The setter shifts the wish back up, with
// VM_GC_NO_LIMIT_KB or more meaning UINT64_MAX. It passes that through VmBudgetedThreshold and
// then runs a collection step, so a threshold that has already been reached collects at once.
uint32_t VmGetGCThreshold(VmThread* L) {
  uint64_t kb = L->global->gcThreshold >> 10;
  return kb > UINT32_MAX ? UINT32_MAX : uint32_t(kb);
}

uint32_t VmGetGCCount(VmThread* L) {
  uint64_t kb = L->global->allocatedBytes >> 10;
  return kb > UINT32_MAX ? UINT32_MAX : uint32_t(kb);
}

void VmSetGCThreshold(VmThread* L, uint32_t kilobytes) {
  uint64_t wanted = kilobytes >= VM_GC_NO_LIMIT_KB ? UINT64_MAX : uint64_t(kilobytes) << 10;
  L->global->gcThreshold = VmBudgetedThreshold(L->global, wanted);
  VmCollectionStep(L);
}

VmPanicHook VmAtPanic(VmThread* L, VmPanicHook panic) {
  VmPanicHook old = L->global->panic;
  L->global->panic = panic;
  return old;
}

VmThread* VmNewThread(VmThread* L) {
  VmCollectionStep(L);
  VmThread* th = VmNewThreadObject(L);
  VmSetThread(VmPushSlot(L), th);
  return th;
}

struct CPCallData {
  VmNativeFunction f;
  void* ud;
  uint32_t returned;  // an error code f returned
};

static void CPCallBody(VmThread* L, void* data) {
  CPCallData* c = static_cast<CPCallData*>(data);
  VmPushNativeClosure(L, c->f, 0);
  VmPushLightUserdata(L, c->ud);
  c->returned = VmCallValue(L, L->top - 2, 0);
}

int32_t VmCPCall(VmThread* L, VmNativeFunction f, void* ud) {
  CPCallData c = {f, ud, 0};
  // The top is kept as a byte offset rather than a pointer, because the call may reallocate the
  // stack; the offset restores the same depth on whichever block the stack ends up in.
  ptrdiff_t top = reinterpret_cast<char*>(L->top) - reinterpret_cast<char*>(L->stack);
  int32_t savedCallPc = vmEngine.CurrentCallPc;
  int32_t status = VmPCallCore(L, CPCallBody, &c, top, 0);
  vmEngine.CurrentCallPc = savedCallPc;
  L->top = reinterpret_cast<VmValue*>(reinterpret_cast<char*>(L->stack) + top);
  // A raised error wins; only a clean run reports the code that f itself returned.
  if (status == 0 && c.returned != 0) status = int32_t(c.returned);
  return status;
}
