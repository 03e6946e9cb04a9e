// The debug interface: frame levels, function information, variable names
// and the debug hook.
#pragma once

#include "vm/state.h"

enum VmHookEvent { VM_HOOK_CALL = 0, VM_HOOK_RET = 1, VM_HOOK_LINE = 2, VM_HOOK_COUNT = 3, VM_HOOK_TAILRET = 4 };

enum { VM_SHORT_SOURCE_SIZE = 60 };

struct VmDebugInfo {
  int32_t event;
  const char* name;      // option n
  const char* nameKind;  // "global", "local", "field", "method" or ""
  const char* what;      // "C", "main", "Zorvane" or "tail"
  const char* source;
  int32_t currentLine;
  int32_t upvalueCount;
  int32_t lineDefined;
  char shortSource[VM_SHORT_SOURCE_SIZE];
  int32_t frameNumber;   // position in the frame array, 0 for a lost tail call
};
// The hook record type named in state.h.
struct VmDebugRecord : VmDebugInfo {};

// Installs the hook for the events of mask (VM_MASK_*). A line hook with
// VM_MASK_ON_REQUEST is not traced step by step: it is called with a line
// event before the first instruction that a thread with such a hook runs
// after VmRequestHookCall, once per request (requests made meanwhile are
// served by the next call). A host whose line hook does nothing unless it
// has work uses it so, and requests a call whenever it has work.
int VmSetHook(VmThread* L, VmHook hook, int mask, int count);
// Asks for a call of the on-request line hooks. Any thread and signal
// handlers may call it. A thread that runs script code without any line or
// count hook drops the request.
void VmRequestHookCall();
VmHook VmGetHook(VmThread* L);
int VmGetHookMask(VmThread* L);
int VmGetHookCount(VmThread* L);
int VmGetStack(VmThread* L, int level, VmDebugInfo* ar);
int VmGetInfo(VmThread* L, const char* options, VmDebugInfo* ar);
// Name of the value in register `reg` of a script frame at its current
// instruction; null when none is found. *kind receives the name kind.
const char* VmVariableName(VmThread* L, VmCallFrame* frame, int reg, const char** kind);
// Local variable n (from 1) of the frame that VmGetStack put into ar, as it
// stands at the frame's current instruction: pushes its value and returns
// its name, or returns null and pushes nothing when the frame is no script
// frame or has no such local active.
const char* VmGetLocal(VmThread* L, const VmDebugInfo* ar, int n);
// Pops the top value and stores it into that local, returning its name; null
// (the value is still popped) when there is none, or when it is one of the
// compiler's own locals, whose names start with "(".
const char* VmSetLocal(VmThread* L, const VmDebugInfo* ar, int n);
void VmCallHook(VmThread* L, int event, int line);
// VmCallHook for a line event, when a hook is installed.
void VmCallLineHook(VmThread* L, int line);
void VmInitHooks(VmThread* L);

// The script closure of a frame (null for a native frame).
VmScriptClosure* VmFrameScriptClosure(const VmCallFrame* frame);
// Index of the instruction a script frame is executing (-1 before the first).
int VmFrameCurrentPc(VmThread* L, VmCallFrame* frame);
