// The machine's state: creation and destruction, the allocator with its byte
// accounting, the value stack and the call-frame array, the text buffer.
#include "vm/state.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "base/large_pages.h"
#include "vm/call.h"
#include "vm/error.h"
#include "vm/gc.h"
#include "vm/string.h"
#include "vm/table.h"

int64_t vmAllocFailAfter = -1;
int64_t vmAllocBytesLeft = -1;

enum {
  VM_BASIC_STACK_SIZE = 45,  // slots of a new thread
  VM_EXTRA_STACK = 5,        // spare slots above the last usable one
  VM_BASIC_FRAMES = 8,
  VM_MIN_STRING_TABLE = 32,
  VM_MIN_TEXT_BUFFER = 32
};

// Requests of this many bytes or more are refused outright.
constexpr uint64_t VM_MAX_BLOCK = 4294967293u;
// What the budget grows by once it has refused, for reporting the error.
constexpr uint64_t VM_BUDGET_RESERVE = 1u << 20;

// realloc/free of the runtime, with the test seams that let allocations fail.
static void* RawRealloc(void* block, size_t newSize) {
  if (vmAllocFailAfter == 0) return nullptr;
  if (vmAllocFailAfter > 0) vmAllocFailAfter--;
  if (vmAllocBytesLeft >= 0) {
    if (uint64_t(vmAllocBytesLeft) < newSize) return nullptr;
    vmAllocBytesLeft -= int64_t(newSize);
  }
  void* p = std::realloc(block, newSize);
  // A big table's array part, say: filling it then takes a page fault every
  // 2 MB rather than every 4 KB.
  if (p != nullptr) AdviseLargeBlock(p, newSize);
  return p;
}

static void Account(VmThread* L, void* block, size_t oldSize, size_t newSize) {
  if (L == nullptr || L->global == nullptr) return;
  uint64_t& count = L->global->allocatedBytes;
  count = count - (block != nullptr ? oldSize : 0) + newSize;
}

// What the budget leaves: the bytes that n more would need to stay within.
static bool BudgetFits(const VmGlobal* g, uint64_t n) {
  if (g->memoryBudget == 0) return true;
  uint64_t held = g->allocatedBytes + g->chargedBytes;
  return held <= g->memoryBudget && n <= g->memoryBudget - held;
}

// Whether growing a block from oldSize (0 for a new one) to newSize bytes
// keeps the machine within its budget.
static bool WithinBudget(const VmThread* L, const void* block, size_t oldSize, size_t newSize) {
  if (L == nullptr || L->global == nullptr) return true;
  uint64_t held = block != nullptr ? oldSize : 0;
  return newSize <= held || BudgetFits(L->global, newSize - held);
}

void VmSetMemoryBudget(VmThread* L, uint64_t bytes) {
  L->global->memoryBudget = bytes;
  L->global->budgetReserveUsed = 0;
  L->global->budgetRefused = 0;
  L->global->gcThreshold = VmBudgetedThreshold(L->global, L->global->gcThreshold);
}

bool VmMemoryFits(VmThread* L, uint64_t n) {
  if (n >= VM_MAX_BLOCK) return false;
  if (BudgetFits(L->global, n)) return true;
  L->global->budgetRefused = 1;
  return false;
}

bool VmChargeMemory(VmThread* L, uint64_t n) {
  VmGlobal* g = L->global;
  if (!BudgetFits(g, n)) {
    g->budgetRefused = 1;
    return false;
  }
  g->chargedBytes += n;
  // Less room for the machine: the collector runs sooner.
  g->gcThreshold = VmBudgetedThreshold(g, g->gcThreshold);
  return true;
}

void VmReleaseMemory(VmThread* L, uint64_t n) {
  VmGlobal* g = L->global;
  g->chargedBytes -= n < g->chargedBytes ? n : g->chargedBytes;
}

uint64_t VmRefusingBudget(const VmThread* L) {
  const VmGlobal* g = L->global;
  if (g == nullptr || g->memoryBudget == 0 || !g->budgetRefused) return 0;
  return g->budgetReserveUsed ? g->memoryBudget - VM_BUDGET_RESERVE : g->memoryBudget;
}

uint64_t VmBudgetedThreshold(const VmGlobal* g, uint64_t wanted) {
  uint64_t held = g->allocatedBytes + g->chargedBytes;
  if (g->memoryBudget == 0 || held >= g->memoryBudget) return wanted;
  uint64_t halfway = g->allocatedBytes + (g->memoryBudget - held) / 2;
  return wanted < halfway ? wanted : halfway;
}

void* VmTryRealloc(VmThread* L, void* block, size_t oldSize, size_t newSize) {
  if (newSize == 0) {
    Account(L, block, oldSize, 0);
    std::free(block);
    return nullptr;
  }
  if (uint64_t(newSize) >= VM_MAX_BLOCK) return nullptr;
  if (!WithinBudget(L, block, oldSize, newSize)) {
    L->global->budgetRefused = 1;
    return nullptr;
  }
  void* p = RawRealloc(block, newSize);
  if (p != nullptr) Account(L, block, oldSize, newSize);
  return p;
}

void* VmRealloc(VmThread* L, void* block, size_t oldSize, size_t newSize) {
  if (newSize != 0 && uint64_t(newSize) >= VM_MAX_BLOCK) {
    if (L != nullptr) VmRaiseError(L, ZV_ERR_OUT_OF_MEMORY);
    return nullptr;
  }
  void* p = VmTryRealloc(L, block, oldSize, newSize);
  if (p != nullptr || newSize == 0 || L == nullptr) return p;
  VmRaiseOutOfMemory(L, block, oldSize, newSize);
}

void VmRaiseOutOfMemory(VmThread* L, const void* block, size_t oldSize, size_t newSize) {
  VmGlobal* g = L->global;
  if (g != nullptr && g->memoryBudget != 0 && !WithinBudget(L, block, oldSize, newSize) && !g->budgetReserveUsed) {
    // The budget, not the host, refused. The error is raised like any
    // other, naming the line and the command; a reserve granted once lets
    // the unwinding and the report allocate what they need.
    g->budgetReserveUsed = 1;
    g->memoryBudget += VM_BUDGET_RESERVE;
    VmRaiseError(L, ZV_ERR_OUT_OF_MEMORY);
  }
  // Out of host memory: raised as it is, without looking for the line or
  // the command (nothing that allocates may run before the unwind).
  ThrowError(L, ZV_ERR_OUT_OF_MEMORY);
}

// n * elemSize, or raises 1000 when it does not fit in a size_t.
static size_t ArrayBytes(VmThread* L, size_t n, size_t elemSize) {
  if (elemSize != 0 && n > SIZE_MAX / elemSize) VmRaiseError(L, ZV_ERR_OUT_OF_MEMORY);
  return n * elemSize;
}

void* VmAllocArray(VmThread* L, size_t n, size_t elemSize) {
  size_t bytes = ArrayBytes(L, n, elemSize);
  if (bytes == 0) return nullptr;
  void* p = VmRealloc(L, nullptr, 0, bytes);
  std::memset(p, 0, bytes);
  return p;
}

void* VmReallocArray(VmThread* L, void* block, size_t oldN, size_t newN, size_t elemSize) {
  size_t oldBytes = ArrayBytes(L, oldN, elemSize);
  size_t newBytes = ArrayBytes(L, newN, elemSize);
  char* p = static_cast<char*>(VmRealloc(L, block, oldBytes, newBytes));
  if (newBytes > oldBytes) std::memset(p + oldBytes, 0, newBytes - oldBytes);
  return p;
}

// ---- The value stack ---------------------------------------------------------

// Moves the stack to a new block of newSize slots and corrects every pointer
// into it. With mayRaise 0 a failed allocation leaves everything as it was
// and returns 0.
static int ResizeStack(VmThread* L, int newSize, int mayRaise) {
  size_t bytes = size_t(newSize) * sizeof(VmValue);
  VmValue* fresh = static_cast<VmValue*>(mayRaise ? VmRealloc(L, nullptr, 0, bytes)
                                                  : VmTryRealloc(L, nullptr, 0, bytes));
  if (fresh == nullptr) return 0;
  VmValue* old = L->stack;
  int keep = L->stackSize < newSize ? L->stackSize : newSize;
  if (keep > 0) std::memcpy(fresh, old, size_t(keep) * sizeof(VmValue));
  for (int i = keep; i < newSize; i++) VmSetNil(&fresh[i]);
  if (old != nullptr) {
    L->top = fresh + (L->top - old);
    L->base = fresh + (L->base - old);
    for (VmCallFrame* f = L->frames; f != nullptr && f <= L->frame; f++) {
      f->base = fresh + (f->base - old);
      f->top = fresh + (f->top - old);
    }
    for (VmObject* o = L->openUpvalues; o != nullptr; o = o->next) {
      VmUpvalue* u = static_cast<VmUpvalue*>(o);
      u->v = fresh + (u->v - old);
    }
    VmFree(L, old, size_t(L->stackSize) * sizeof(VmValue));
  } else {
    L->top = L->base = fresh;
  }
  L->stack = fresh;
  L->stackSize = newSize;
  L->stackLast = fresh + newSize - (VM_EXTRA_STACK + 1);
  return 1;
}

void VmReallocStack(VmThread* L, int newSize) { ResizeStack(L, newSize, 1); }
int VmTryReallocStack(VmThread* L, int newSize) { return ResizeStack(L, newSize, 0); }

void VmGrowStack(VmThread* L, int n) {
  int64_t size = L->stackSize;
  int64_t newSize = (n <= size) ? 2 * size : size + int64_t(n) + VM_EXTRA_STACK;
  if (n < 0 || newSize > INT32_MAX) VmRaiseError(L, ZV_ERR_OUT_OF_MEMORY);
  VmReallocStack(L, int(newSize));
}

// ---- Call frames ---------------------------------------------------------------

static int ResizeFrames(VmThread* L, int newCount, int mayRaise) {
  size_t bytes = size_t(newCount) * sizeof(VmCallFrame);
  VmCallFrame* fresh = static_cast<VmCallFrame*>(mayRaise ? VmRealloc(L, nullptr, 0, bytes)
                                                          : VmTryRealloc(L, nullptr, 0, bytes));
  if (fresh == nullptr) return 0;
  std::memset(fresh, 0, bytes);
  ptrdiff_t current = L->frames != nullptr ? L->frame - L->frames : 0;
  int keep = L->frameCount < newCount ? L->frameCount : newCount;
  if (keep > 0) std::memcpy(fresh, L->frames, size_t(keep) * sizeof(VmCallFrame));
  VmFree(L, L->frames, size_t(L->frameCount) * sizeof(VmCallFrame));
  L->frames = fresh;
  L->frame = fresh + current;
  L->frameCount = newCount;
  L->framesEnd = fresh + newCount;
  return 1;
}

void VmReallocFrames(VmThread* L, int newCount) { ResizeFrames(L, newCount, 1); }
int VmTryReallocFrames(VmThread* L, int newCount) { return ResizeFrames(L, newCount, 0); }

void VmGrowFrames(VmThread* L) {
  if (L->frame + 1 < L->framesEnd) return;
  // An overflow while the doubled array still handles the first one ends the run.
  if (L->frameCount > VM_MAX_FRAMES) ThrowError(L, ZV_ERR_STACK_OVERFLOW);
  VmReallocFrames(L, 2 * L->frameCount);
  if (L->frameCount > VM_MAX_FRAMES) VmRaiseError(L, ZV_ERR_STACK_OVERFLOW);
}

// ---- Threads -------------------------------------------------------------------

// The stack with its function slot 0 and the native frame 0 above it.
static void InitStack(VmThread* L) {
  VmReallocStack(L, VM_BASIC_STACK_SIZE);
  VmReallocFrames(L, VM_BASIC_FRAMES);
  VmCallFrame* f = L->frames;
  L->frame = f;
  f->state = VM_FRAME_NATIVE;
  f->closure = nullptr;
  VmSetNil(L->top++);  // function slot of frame 0
  L->base = f->base = L->top;
  f->top = L->top + VM_NATIVE_STACK_MIN;
}

static void PreInitThread(VmThread* L) {
  std::memset(static_cast<void*>(L), 0, sizeof(VmThread));
  L->type = VM_TTHREAD;
  L->hooksAllowed = 1;
  VmSetNil(&L->globals);
}

VmThread* VmNewThreadObject(VmThread* L) {
  VmThread* th = static_cast<VmThread*>(VmRealloc(L, nullptr, 0, sizeof(VmThread)));
  PreInitThread(th);
  th->global = L->global;
  th->globals = L->globals;
  VmLinkObject(L, th, VM_TTHREAD);
  InitStack(th);  // a failure leaves a valid empty thread for the collector
  return th;
}

void VmFreeThread(VmThread* L, VmThread* th) {
  VmCloseUpvalues(th, th->stack);
  // The upvalues just closed joined the object list; they are swept later.
  VmFree(L, th->frames, size_t(th->frameCount) * sizeof(VmCallFrame));
  VmFree(L, th->stack, size_t(th->stackSize) * sizeof(VmValue));
  VmFree(L, th, sizeof(VmThread));
}

// ---- Opening and closing the machine --------------------------------------------

static int DefaultPanic(VmThread*) { return 0; }

static void OpenBody(VmThread* L, void*) {
  VmGlobal* g = static_cast<VmGlobal*>(VmRealloc(L, nullptr, 0, sizeof(VmGlobal)));
  std::memset(static_cast<void*>(g), 0, sizeof(VmGlobal));
  VmSetNil(&g->registry);
  VmSetNil(&g->defaultMetatable);
  VmSetNil(&g->emptyNode.key);
  VmSetNil(&g->emptyNode.value);
  VmSetNodeNext(&g->emptyNode, nullptr);
  g->panic = DefaultPanic;
  g->mainThread = L;
  L->global = g;
  g->allocatedBytes = sizeof(VmThread) + sizeof(VmGlobal);
  g->gcThreshold = 0;
  InitStack(L);
  VmTable* meta = VmCreateTable(L, 0, 0);  // its own metatable
  VmSetTable(&g->defaultMetatable, meta);
  VmSetTable(&L->globals, VmCreateTable(L, 0, 4));
  VmSetTable(&g->registry, VmCreateTable(L, 4, 4));
  VmResizeStringTable(L, VM_MIN_STRING_TABLE);
  VmInitTagMethods(L);
  VmInternText(L, "not enough memory")->mark |= VM_MARK_FIXED;
  g->gcThreshold = 4 * g->allocatedBytes;
}

// Frees whatever exists of the machine, also a half-built one.
static void FreeState(VmThread* L) {
  VmGlobal* g = L->global;
  if (g != nullptr) {
    VmFreeAllObjects(L);
    VmFreeAllStrings(L);
    VmFree(L, g->textBuffer, g->textBufferSize);
    g->textBuffer = nullptr;
    g->textBufferSize = 0;
  }
  VmFree(L, L->frames, size_t(L->frameCount) * sizeof(VmCallFrame));
  VmFree(L, L->stack, size_t(L->stackSize) * sizeof(VmValue));
  L->global = nullptr;
  std::free(g);
  std::free(L);
}

VmThread* VmOpen() {
  VmResetEngineGlobals();
  VmThread* L = static_cast<VmThread*>(VmRealloc(nullptr, nullptr, 0, sizeof(VmThread)));
  if (L == nullptr) return nullptr;
  PreInitThread(L);
  if (VmRunProtected(L, OpenBody, nullptr) != 0) {
    FreeState(L);
    return nullptr;
  }
  return L;
}

static void CallFinalizersBody(VmThread* L, void*) { VmCallAllFinalizers(L); }

void VmClose(VmThread* L) {
  if (L == nullptr) return;
  L = L->global->mainThread;
  VmCloseUpvalues(L, L->stack);
  VmSeparateAllUserdata(L);
  L->errorHandler = 0;
  uint8_t hooksAllowed = L->hooksAllowed;
  // A failing finalizer leaves the list; the rest run on a clean stack.
  do {
    L->frame = L->frames;
    L->base = L->top = L->frame->base;
    L->nativeNesting = 0;
    L->hooksAllowed = hooksAllowed;
  } while (VmRunProtected(L, CallFinalizersBody, nullptr) != 0);
  L->hooksAllowed = hooksAllowed;
  FreeState(L);
}

// ---- Text buffer and collection trigger ------------------------------------------

char* VmTextBuffer(VmThread* L, size_t n) {
  VmGlobal* g = L->global;
  if (g->textBuffer == nullptr || n > g->textBufferSize) {
    size_t newSize = n < VM_MIN_TEXT_BUFFER ? size_t(VM_MIN_TEXT_BUFFER) : n;
    g->textBuffer = static_cast<char*>(VmRealloc(L, g->textBuffer, g->textBufferSize, newSize));
    g->textBufferSize = newSize;
  }
  return g->textBuffer;
}

void VmCollectionStep(VmThread* L) {
  if (L->global->allocatedBytes >= L->global->gcThreshold) VmCollectGarbage(L);
}
