// The bytecode verifier: a symbolic execution of a prototype's code that
// proves every register, constant, upvalue, nested prototype and jump target
// the interpreter will touch lies inside its arrays. Stopped early and
// watching one register, the same walk finds the instruction that last wrote
// that register (for variable names in error messages).
#pragma once

#include "vm/object.h"

// Non-zero when the code is acceptable: the walk over the whole code with no
// register watched.
int VerifyCode(const VmProto* p);

// Walks the instructions before lastPc (0 <= lastPc <= code count) and returns
// the instruction that last wrote register `reg` (the final OpReturn when none
// did), or 0 when a check fails. reg = VM_NO_REGISTER (255) watches none.
VmInstruction VmSymbolicExecute(const VmProto* p, int lastPc, int reg);
