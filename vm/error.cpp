// Raising errors and protected runs.
#include "vm/error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "vm/call.h"
#include "vm/debug.h"
#include "vm/gc.h"

// The jump record lives on this call's stack and is linked as the thread's innermost. It is
// unlinked on both the normal and the caught path, so the outer run's record is current again
// before returning.
int32_t VmRunProtected(VmThread* L, VmProtectedBody body, void* data) {
  VmErrorJump jump;
  jump.previous = L->errorJump;
  jump.status = 0;
  L->errorJump = &jump;
  try {
    body(L, data);
  } catch (const VmErrorThrow& e) {
    jump.status = e.code;
  }
  L->errorJump = jump.previous;
  return jump.status;
}

int32_t VmPCallCore(VmThread* L, VmProtectedBody body, void* data, ptrdiff_t savedTop, ptrdiff_t handler) {
  uint16_t oldNesting = L->nativeNesting;
  // The frame is kept as an index, since the frame array may be reallocated while the body runs.
  ptrdiff_t oldFrame = L->frame - L->frames;
  uint8_t oldHooksAllowed = L->hooksAllowed;
  int32_t oldHandler = L->errorHandler;
  L->errorHandler = int32_t(handler);
  int32_t status = VmRunProtected(L, body, data);
  if (status != 0) {
    // Gosub entries of the frames the error unwound (index oldFrame + 1 and up) are dropped; those
    // of the restored frame and older stay.
    VmEndGosubEntries(int(oldFrame) + 1);
    VmCloseUpvalues(L, reinterpret_cast<VmValue*>(reinterpret_cast<char*>(L->stack) + savedTop));
    L->nativeNesting = oldNesting;
    L->frame = L->frames + oldFrame;
    L->base = L->frame->base;
    L->hooksAllowed = oldHooksAllowed;
    // Keep the invariant: five spare slots above the last usable one.
    L->stackLast = L->stack + L->stackSize - 6;
    // A frame array grown past 4096 entries shrinks back to 4096 once the restored frame lies
    // below index 4095.
    if (L->frameCount > 4096 && (L->frame - L->frames) < 4095) VmReallocFrames(L, 4096);
  }
  L->errorHandler = oldHandler;
  return status;
}

void ThrowError(VmThread* L, int32_t code) {
  if (L->errorJump != nullptr) throw VmErrorThrow{code};
  if (L->global != nullptr && L->global->panic != nullptr) L->global->panic(L);
  std::exit(20);
}

int32_t VmCurrentLine(VmThread* L, VmCallFrame* frame) {
  VmScriptClosure* cl = VmFrameScriptClosure(frame);
  if (cl == nullptr) return -1;
  int pc = VmFrameCurrentPc(L, frame);
  if (pc < 0) return -1;
  const VmProto* p = cl->proto;
  // A pc at or beyond the end of the line table also gives 0.
  if (p->lineInfoCount == 0 || pc >= p->lineInfoCount) return 0;
  return p->lineInfo[pc];
}

void VmRaiseError(VmThread* L, int32_t code) {
  vmEngine.CurrentLine = VmCurrentLine(L, L->frame);
  if (vmHostHooks.LocateCurrentCommand != nullptr) vmHostHooks.LocateCurrentCommand(L);
  ThrowError(L, code);
}

void VmSetErrorText(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(vmEngine.ErrorArgText, sizeof vmEngine.ErrorArgText, format, ap);
  va_end(ap);
}

void RaiseTypeError(VmThread* L, const VmValue* slot, int32_t code, const char* suffix) {
  const char* name = nullptr;
  const char* kind = nullptr;
  VmCallFrame* frame = L->frame;
  if (VmFrameScriptClosure(frame) != nullptr && slot >= frame->base && slot < frame->top)
    name = VmVariableName(L, frame, int(slot - frame->base), &kind);
  VmSetErrorText("%s%s", name != nullptr ? name : "??", suffix);
  VmRaiseError(L, code);
}
