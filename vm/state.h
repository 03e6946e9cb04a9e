// The machine's state: threads with their value stack and call frames, the
// global record shared by all threads, and the process-wide engine globals.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "vm/object.h"

struct VmErrorJump;
struct VmDebugRecord;
typedef void (*VmHook)(VmThread* L, VmDebugRecord* ar);
typedef int (*VmPanicHook)(VmThread* L);

// Frame state bits.
enum : int32_t {
  VM_FRAME_NATIVE = 1,
  VM_FRAME_RUNNING = 2,   // an interpreter loop runs this frame
  VM_FRAME_CALLING = 4,   // calling another script function
  VM_FRAME_SAVEDPC = 8,   // savedPc is valid
  VM_FRAME_SUSPENDED = 16
};

// Hook mask bits. VM_MASK_ON_REQUEST makes the line hook one that is
// called only on request (see VmRequestHookCall in debug.h).
enum : uint8_t { VM_MASK_CALL = 1, VM_MASK_RET = 2, VM_MASK_LINE = 4, VM_MASK_COUNT = 8, VM_MASK_ON_REQUEST = 16 };

struct VmCallFrame {
  VmValue* base;  // first argument or register 0
  VmValue* top;   // highest slot the function may use
  int32_t state;
  const VmInstruction* savedPc;          // next instruction when not running
  const VmInstruction** pcPointer;       // the interpreter's live position
  int32_t lostTailCalls;
  // The running function. The collector keeps it alive from here, since
  // hostile code may overwrite the function's stack slot while it runs.
  VmClosure* closure;
};

struct VmThread : VmObject {
  VmValue* top;
  VmValue* base;
  struct VmGlobal* global;
  VmCallFrame* frame;
  VmValue* stackLast;  // stack + stackSize - 6
  VmValue* stack;
  int32_t stackSize;
  VmCallFrame* framesEnd;
  VmCallFrame* frames;
  int32_t frameCount;  // frames allocated
  uint16_t nativeNesting;
  uint8_t hookMask;
  uint8_t hooksAllowed;
  uint8_t hooksInitialised;
  int32_t hookCountBase;
  int32_t hookCount;
  VmHook hook;
  VmValue globals;
  VmObject* openUpvalues;  // VmUpvalue list, highest slot first
  VmObject* gclist;
  VmErrorJump* errorJump;
  int32_t errorHandler;
};

inline void VmSetThread(VmValue* v, VmThread* th) { VmSetObject(v, VM_TTHREAD, th); }
inline VmThread* VmValueThread(const VmValue* v) { return static_cast<VmThread*>(v->gc); }

struct VmStringTable {
  VmObject** buckets;
  uint32_t count;  // strings in use
  int32_t size;    // buckets, a power of two
};

enum { VM_TAG_METHOD_COUNT = 23 };

struct VmGlobal {
  VmStringTable strings;
  VmObject* objects;     // all collectable objects but userdata and strings
  VmObject* userdata;    // all full userdata
  VmObject* finalizers;  // userdata waiting for their "__gc" call
  char* textBuffer;
  size_t textBufferSize;
  uint64_t gcThreshold;     // bytes; a collection runs when allocatedBytes reaches it
  uint64_t allocatedBytes;  // bytes held by the machine
  uint64_t memoryBudget;    // bytes the machine may hold at most; 0: no budget
  int32_t budgetReserveUsed;  // 1 once the budget has refused and grown by its reserve
  int32_t budgetRefused;      // 1 once the budget has refused an allocation or a charge
  uint64_t chargedBytes;    // bytes outside the machine charged to its budget (pictures, decoders)
  VmPanicHook panic;
  VmValue registry;
  VmValue defaultMetatable;
  VmThread* mainThread;
  VmTableNode emptyNode;
  VmString* tagMethodNames[VM_TAG_METHOD_COUNT];
};

// ---- Process-wide globals of the engine -----------------------------------
// One record, reset by VmOpen, so that every machine starts clean.

enum { VM_GOSUB_STACK_SIZE = 4096, VM_ERROR_TEXT_SIZE = 1024, VM_COMMAND_NAME_SIZE = 256 };

struct VmGosubEntry {
  const VmInstruction* pc;  // return position
  int32_t frameIndex;       // frame that pushed it (position in the frame array)
  const VmProto* proto;     // the function whose code pc points into
};

// Bits of HookTrap.
enum : int32_t {
  VM_TRAP_HOOKS = 1,    // a thread has a line or count hook that traces every step
  VM_TRAP_REQUEST = 2,  // a call of the on-request line hooks is due
};

// QuitFlag and HookTrap are written by other threads and signal handlers:
// every access to them is atomic.
struct VmEngineGlobals {
  std::atomic<int32_t> QuitFlag;
  // Non-zero when the next step must look at the hooks; the interpreter
  // reads it together with QuitFlag as one word before each instruction, so
  // that neither costs a test of its own while both are 0. VM_TRAP_HOOKS is
  // set once a tracing hook has been installed on any thread and never
  // cleared (another thread may still have its hook); VM_TRAP_REQUEST is set
  // by VmRequestHookCall from any thread or signal handler and cleared by
  // the step that serves it. It survives VmResetEngineGlobals.
  std::atomic<int32_t> HookTrap;
  int32_t CurrentLine;
  int32_t LastError;
  char ErrorArgText[VM_ERROR_TEXT_SIZE];
  int32_t ErrorArgNumber;
  int32_t JumpOffset;
  int32_t CurrentCallPc;
  int32_t TraceEnabled;
  int32_t GosubDepth;
  VmGosubEntry GosubStack[VM_GOSUB_STACK_SIZE];
  char CurrentCommandName[VM_COMMAND_NAME_SIZE];
};

extern VmEngineGlobals vmEngine;

// Resets every field of vmEngine (CurrentLine becomes -1) but HookTrap.
void VmResetEngineGlobals();

// Services of the player that the engine calls. Any of them may be null.
struct VmHostHooks {
  // A native function returned an error code (1000 and up).
  void (*RaiseCommandError)(VmThread* L, uint32_t code);
  // Names the failing command and fills CurrentLine before an error unwinds.
  void (*LocateCurrentCommand)(VmThread* L);
  // Formatted output to standard output (the call tracer).
  void (*PrintFormatted)(const char* format, ...);
  // Lower-cases a NUL-terminated text in place.
  void (*LowerCaseInPlace)(char* text);
  // The one command before whose call LastError is not cleared.
  VmNativeFunction GetLastErrorCommand;
};

extern VmHostHooks vmHostHooks;

// ---- Machine creation and memory ------------------------------------------

VmThread* VmOpen();
void VmClose(VmThread* L);

// The machine's only allocator. newSize 0 frees. Failure raises 1000 when L is
// given, returns null otherwise. Keeps allocatedBytes up to date.
void* VmRealloc(VmThread* L, void* block, size_t oldSize, size_t newSize);
inline void VmFree(VmThread* L, void* block, size_t size) { VmRealloc(L, block, size, 0); }
// Raises 1000 for a failed growth of block from oldSize to newSize bytes
// (VmTryRealloc's refusal), at the line that asked for it.
[[noreturn]] void VmRaiseOutOfMemory(VmThread* L, const void* block, size_t oldSize, size_t newSize);
// Allocates n elements of T (zeroed), raising 1000 on failure or overflow.
void* VmAllocArray(VmThread* L, size_t n, size_t elemSize);
// Resizes an array of elements, raising 1000 on failure or overflow.
void* VmReallocArray(VmThread* L, void* block, size_t oldN, size_t newN, size_t elemSize);

// Makes room for n more stack slots, moving the stack if needed.
void VmGrowStack(VmThread* L, int n);
inline void VmEnsureStack(VmThread* L, int n) {
  if ((char*)L->stackLast - (char*)L->top <= (ptrdiff_t)(n * (int)sizeof(VmValue))) VmGrowStack(L, n);
}
void VmReallocStack(VmThread* L, int newSize);
void VmReallocFrames(VmThread* L, int newCount);
// Grows the frame array when the last frame is in use (4096-frame limit).
void VmGrowFrames(VmThread* L);

// Non-raising forms for the collector's shrinking and for cleanups: they
// return null (or 0) when the memory is not available and change nothing.
void* VmTryRealloc(VmThread* L, void* block, size_t oldSize, size_t newSize);
int VmTryReallocStack(VmThread* L, int newSize);
int VmTryReallocFrames(VmThread* L, int newCount);

// The script's memory budget: growth of the machine's memory past bytes is
// refused as if memory had run out (1000). 0 removes the budget. The
// collector runs often enough near the budget that garbage rarely counts.
void VmSetMemoryBudget(VmThread* L, uint64_t bytes);
// Whether n more bytes stay within the budget (and within the largest
// block); for commands that know a result's size before they build it.
bool VmMemoryFits(VmThread* L, uint64_t n);
// Charges n bytes held outside the machine (a picture, a decoder's buffer)
// to its budget: false, with nothing charged, when they do not fit.
bool VmChargeMemory(VmThread* L, uint64_t n);
// Gives back bytes charged before.
void VmReleaseMemory(VmThread* L, uint64_t n);
// The budget the script was given (its reserve left out), when it has
// refused memory since it was set; else 0. For the report of an
// "Out of memory!" that the budget, not the host, caused.
uint64_t VmRefusingBudget(const VmThread* L);
// The collection threshold to use instead of wanted: with a budget, at
// most halfway from the bytes held now to the budget.
uint64_t VmBudgetedThreshold(const VmGlobal* g, uint64_t wanted);

// Test seam: when 0 or more, the number of allocations that still succeed
// before every further one fails as if memory had run out. -1 (the default)
// turns it off.
extern int64_t vmAllocFailAfter;
// Test seam: when 0 or more, the bytes that allocations may still take, all
// together (a block's whole new size counts at every growth); past them every
// allocation fails as if memory had run out. -1 (the default) turns it off.
// It charges a run by the memory it allocates and clears, which one
// instruction can make large.
extern int64_t vmAllocBytesLeft;

// A further thread sharing L's globals, linked into the object list.
VmThread* VmNewThreadObject(VmThread* L);
// Frees a thread other than the main one (the collector's sweep).
void VmFreeThread(VmThread* L, VmThread* th);

// Makes sure the shared text buffer holds at least n bytes; returns it.
char* VmTextBuffer(VmThread* L, size_t n);

// Runs a full collection when allocatedBytes has reached the threshold.
void VmCollectionStep(VmThread* L);

inline VmTable* VmRegistry(VmThread* L) { return VmValueTable(&L->global->registry); }
inline VmTable* VmDefaultMetatable(VmThread* L) { return VmValueTable(&L->global->defaultMetatable); }

// Position of a frame in the thread's frame array.
inline int VmFrameIndex(VmThread* L, const VmCallFrame* f) { return int(f - L->frames); }
