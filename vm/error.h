// Raising errors and protected runs. An error is a numeric code; it unwinds as
// a C++ exception to the innermost protected run of the thread.
#pragma once

#include <cstdint>

#include "vm/state.h"

// The exception that carries a raised code. Thrown only by ThrowError and
// caught only by VmRunProtected.
struct VmErrorThrow {
  int32_t code;
};

// One per active protected run.
struct VmErrorJump {
  VmErrorJump* previous;
  int32_t status;
};

typedef void (*VmProtectedBody)(VmThread* L, void* data);

// Runs body(L, data) with a new error jump; returns 0 or the raised code.
int32_t VmRunProtected(VmThread* L, VmProtectedBody body, void* data);
// VmRunProtected plus the restoration of frames, nesting, hooks and open
// upvalues after an error (savedTop and handler are stack offsets in bytes).
int32_t VmPCallCore(VmThread* L, VmProtectedBody body, void* data, ptrdiff_t savedTop, ptrdiff_t handler);

// Unwinds to the innermost protected run with the code. Without one, calls
// the panic hook and ends the program with exit code 20.
[[noreturn]] void ThrowError(VmThread* L, int32_t code);
// Records the current line and command, then ThrowError.
[[noreturn]] void VmRaiseError(VmThread* L, int32_t code);
// Line of the running instruction of the running frame: -1 for a native frame
// or before the first instruction, 0 without line info.
int32_t VmCurrentLine(VmThread* L, VmCallFrame* frame);
// Sets ErrorArgText from a printf-style format (truncated to fit).
void VmSetErrorText(const char* format, ...);
// As VmRaiseError, with the offending variable's name (or "??") followed by
// the suffix ("{}" for tables, "()" for functions) in ErrorArgText.
[[noreturn]] void RaiseTypeError(VmThread* L, const VmValue* slot, int32_t code, const char* suffix);
