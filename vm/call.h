// Calls of any value, the native command protocol and protected calls.
#pragma once

#include "vm/error.h"
#include "vm/state.h"

enum { VM_MAX_FRAMES = 4096, VM_MAX_NATIVE_NESTING = 200, VM_NATIVE_STACK_MIN = 20, VM_MAX_NATIVE_STACK = 2048 };

// Starts a call of the value at func with the values above it as arguments.
// Returns null for a script function (the caller runs it), the first result
// of a native function, or a jump marker cast to a pointer; stores an error
// code a native function returned in *errorCode.
VmValue* VmPreCall(VmThread* L, VmValue* func, uint32_t* errorCode);
// Runs a call to its end; results go to func onward. Returns the error code a
// native function returned (0 otherwise).
uint32_t VmCallValue(VmThread* L, VmValue* func, int wanted);
void VmPostCall(VmThread* L, int wanted, VmValue* firstResult);
uint32_t VmCall(VmThread* L, int nargs, int nresults);
int32_t VmProtectedCall(VmThread* L, int nargs, int nresults, int handler);

// Marker values returned by VmPreCall for the jump markers.
VmValue* VmMarkerPointer(VmCommandResult marker);
int VmIsMarkerPointer(const VmValue* p);

// Runs the script function whose frame VmPreCall pushed (the interpreter).
VmValue* ExecuteFunction(VmThread* L);
// The frames from firstFrame (a position in the frame array) up are ending:
// their gosub entries can no longer be returned to, so that a later frame in
// the same position meets 1040 instead of resuming the ended one's code.
void VmEndGosubEntries(int firstFrame);
