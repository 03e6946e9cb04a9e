// The instruction set: the 43 opcodes, the fields of a 32-bit instruction,
// register-or-constant operands and the operand modes the verifier checks.
//
// Instruction layout (bit 0 is the lowest):
//   bits  0-5   opcode        bits  6-14  C        bits 15-23  B
//   bits 24-31  A             bits  6-23  Bx (unsigned), sBx = Bx - 131071
//   bits  6-29  jump field, offset = field - 8388607 (OpJump only)
//   bits 30-31  gosub flag (OpJump only; 2 makes the jump a gosub)
#pragma once

#include <cstdint>

#include "vm/object.h"

enum VmOpcode : int {
  OpMove,          // R[A] = R[B]
  OpLoadConstant,  // R[A] = K[Bx]
  OpLoadBoolean,   // R[A] = the number B; if C, skip next
  OpLoadNil,       // R[A] .. R[B] = nil
  OpGetUpvalue,    // R[A] = U[B]
  OpGetGlobal,     // R[A] = globals[K[Bx]]
  OpGetTable,      // R[A] = R[B][RK[C]]
  OpSetGlobal,     // globals[K[Bx]] = R[A]
  OpSetUpvalue,    // U[B] = R[A]
  OpSetTable,      // R[A][RK[B]] = RK[C]
  OpNewTable,      // R[A] = {} with array part (B & 7) << (B >> 3), hash part 2^C
  OpAdd,           // R[A] = RK[B] + RK[C]
  OpSubtract,      // R[A] = RK[B] - RK[C]
  OpMultiply,      // R[A] = RK[B] * RK[C]
  OpDivide,        // R[A] = RK[B] / RK[C]
  OpIntDivide,     // R[A] = integer quotient of RK[B] by RK[C]
  OpModulo,        // R[A] = integer remainder of RK[B] by RK[C]
  OpShiftLeft,     // R[A] = RK[B] << RK[C]
  OpShiftRight,    // R[A] = RK[B] >> RK[C]
  OpBitOr,         // R[A] = RK[B] | RK[C]
  OpBitAnd,        // R[A] = RK[B] & RK[C]
  OpBitXor,        // R[A] = RK[B] ^ RK[C]
  OpPower,         // R[A] = RK[B] ^ RK[C] (power)
  OpNegate,        // R[A] = -R[B]
  OpNot,           // R[A] = not R[B]
  OpBitNot,        // R[A] = ~R[B]
  OpConcat,        // R[A] = R[B] .. ... .. R[C]
  OpJump,          // pc += offset; gosub flag 2 pushes the return position
  OpEqual,         // if (RK[B] == RK[C]) ~= A then skip next, else take it
  OpLess,          // if (RK[B] <  RK[C]) ~= A then skip next, else take it
  OpLessEqual,     // if (RK[B] <= RK[C]) ~= A then skip next, else take it
  OpTest,          // if R[B] false == C then skip next, else R[A] = R[B] and take it
  OpCall,          // R[A] .. R[A+C-2] = R[A](R[A+1] .. R[A+B-1])
  OpTailCall,      // return R[A](R[A+1] .. R[A+B-1])
  OpReturn,        // C = 1: gosub return; else return R[A] .. R[A+B-2]
  OpForLoop,       // numeric for step over R[A], R[A+1], R[A+2]; pc += sBx
  OpTableForLoop,  // generic for step; results to R[A+2] .. R[A+C+2]
  OpTableForPrep,  // prepares a generic for over a table; pc += sBx
  OpSetList,       // R[A][base + i] = R[A+1+i], i < (Bx & 31) + 1
  OpSetListOpen,   // the same for every value up to the top
  OpClose,         // closes the upvalues at R[A] and above
  OpClosure,       // R[A] = closure of nested prototype Bx
  OpSelf           // R[A+1] = R[B]; R[A] = R[B][RK[C]]
};

enum {
  VM_OPCODE_COUNT = 43,   // opcodes 43 to 63 are skipped at run time
  VM_OPCODE_LIMIT = 64,

  VM_SIZE_OP = 6,
  VM_SIZE_A = 8,
  VM_SIZE_B = 9,
  VM_SIZE_C = 9,
  VM_SIZE_BX = 18,
  VM_SIZE_JUMP = 24,

  VM_POS_OP = 0,
  VM_POS_C = 6,
  VM_POS_B = 15,
  VM_POS_A = 24,
  VM_POS_BX = 6,
  VM_POS_JUMP = 6,
  VM_POS_GOSUB = 30,

  VM_MAXARG_A = 255,
  VM_MAXARG_B = 511,
  VM_MAXARG_C = 511,
  VM_MAXARG_BX = 262143,
  VM_MAXARG_SBX = 131071,        // sBx = Bx - VM_MAXARG_SBX
  VM_MAXARG_JUMP = 16777215,
  VM_JUMP_BIAS = 8388607,        // offset = jump field - VM_JUMP_BIAS

  VM_GOSUB_FLAG = 2,             // the only flag value that makes a gosub
  VM_MAX_REGISTERS = 250,        // a register count above this is refused
  VM_RK_CONSTANT = 250,          // RK operands from 250 up name constants
  VM_NO_REGISTER = 255,          // "no register watched" for the verifier
  VM_SETLIST_BATCH = 32          // values one OpSetList stores at most
};

// ---- Reading fields ---------------------------------------------------------

inline int GetOpcode(VmInstruction i) { return int(i & 0x3Fu); }
inline int GetArgA(VmInstruction i) { return int(i >> VM_POS_A); }
inline int GetArgB(VmInstruction i) { return int((i >> VM_POS_B) & 0x1FFu); }
inline int GetArgC(VmInstruction i) { return int((i >> VM_POS_C) & 0x1FFu); }
inline int GetArgBx(VmInstruction i) { return int((i >> VM_POS_BX) & 0x3FFFFu); }
inline int GetArgSBx(VmInstruction i) { return GetArgBx(i) - VM_MAXARG_SBX; }
inline int GetJumpField(VmInstruction i) { return int((i >> VM_POS_JUMP) & 0xFFFFFFu); }
inline int GetJumpOffset(VmInstruction i) { return GetJumpField(i) - VM_JUMP_BIAS; }
inline int GetGosubFlag(VmInstruction i) { return int(i >> VM_POS_GOSUB); }
inline bool IsGosubJump(VmInstruction i) { return GetGosubFlag(i) == VM_GOSUB_FLAG; }

// ---- Building instructions ----------------------------------------------------
// Every value is cut to the width of its field.

inline VmInstruction CreateABC(int op, int a, int b, int c) {
  return (uint32_t(op) & 0x3Fu) | ((uint32_t(c) & 0x1FFu) << VM_POS_C) |
         ((uint32_t(b) & 0x1FFu) << VM_POS_B) | ((uint32_t(a) & 0xFFu) << VM_POS_A);
}
inline VmInstruction CreateABx(int op, int a, int bx) {
  return (uint32_t(op) & 0x3Fu) | ((uint32_t(bx) & 0x3FFFFu) << VM_POS_BX) |
         ((uint32_t(a) & 0xFFu) << VM_POS_A);
}
inline VmInstruction CreateAsBx(int op, int a, int sbx) { return CreateABx(op, a, sbx + VM_MAXARG_SBX); }
// OpJump with an offset counted from the instruction after it.
inline VmInstruction CreateJump(int offset, int gosubFlag = 0) {
  return uint32_t(OpJump) | ((uint32_t(offset + VM_JUMP_BIAS) & 0xFFFFFFu) << VM_POS_JUMP) |
         ((uint32_t(gosubFlag) & 3u) << VM_POS_GOSUB);
}

inline VmInstruction SetOpcode(VmInstruction i, int op) { return (i & ~0x3Fu) | (uint32_t(op) & 0x3Fu); }
inline VmInstruction SetArgA(VmInstruction i, int a) {
  return (i & ~(0xFFu << VM_POS_A)) | ((uint32_t(a) & 0xFFu) << VM_POS_A);
}
inline VmInstruction SetArgB(VmInstruction i, int b) {
  return (i & ~(0x1FFu << VM_POS_B)) | ((uint32_t(b) & 0x1FFu) << VM_POS_B);
}
inline VmInstruction SetArgC(VmInstruction i, int c) {
  return (i & ~(0x1FFu << VM_POS_C)) | ((uint32_t(c) & 0x1FFu) << VM_POS_C);
}
inline VmInstruction SetArgBx(VmInstruction i, int bx) {
  return (i & ~(0x3FFFFu << VM_POS_BX)) | ((uint32_t(bx) & 0x3FFFFu) << VM_POS_BX);
}
inline VmInstruction SetArgSBx(VmInstruction i, int sbx) { return SetArgBx(i, sbx + VM_MAXARG_SBX); }
inline VmInstruction SetJumpOffset(VmInstruction i, int offset) {
  return (i & ~(0xFFFFFFu << VM_POS_JUMP)) | ((uint32_t(offset + VM_JUMP_BIAS) & 0xFFFFFFu) << VM_POS_JUMP);
}

// ---- Register-or-constant operands (RK) -------------------------------------

inline bool IsConstantOperand(int x) { return x >= VM_RK_CONSTANT; }
inline int ConstantIndexOf(int x) { return x - VM_RK_CONSTANT; }
inline int ConstantOperand(int k) { return k + VM_RK_CONSTANT; }

// Array part of OpNewTable's B operand: (B & 7) << (B >> 3), in 64 bits so
// that every 9-bit B has a value (the table code refuses sizes above 2^24).
inline uint64_t NewTableArraySize(int b) { return uint64_t(b & 7) << ((b >> 3) & 63); }

// ---- Operand modes --------------------------------------------------------------

enum VmOpFormat { VM_FORMAT_ABC = 0, VM_FORMAT_ABX = 1, VM_FORMAT_ASBX = 2, VM_FORMAT_JUMP = 3 };

enum : uint8_t {
  VM_MODE_FORMAT = 3,        // the VmOpFormat
  VM_MODE_B_REGISTER = 4,    // B is a register
  VM_MODE_B_RK = 8,          // B is a register or constant
  VM_MODE_C_RK = 16,         // C is a register or constant
  VM_MODE_SETS_A = 32,       // the instruction writes R[A]
  VM_MODE_BX_CONSTANT = 64,  // Bx is a constant index
  VM_MODE_TEST = 128         // a test: the next instruction is an OpJump
};

// One mode byte and one name per opcode 0 to 42.
extern const uint8_t VmOpcodeModes[VM_OPCODE_COUNT];
extern const char* const VmOpcodeNames[VM_OPCODE_COUNT];

// Mode of any 6-bit opcode: opcodes 43 to 63 have mode 0 (A B C, no operands).
inline int VmOpcodeMode(int op) { return op >= 0 && op < VM_OPCODE_COUNT ? VmOpcodeModes[op] : 0; }
inline int VmOpcodeFormat(int op) { return VmOpcodeMode(op) & VM_MODE_FORMAT; }
inline bool VmOpcodeTestsMode(int op, int bit) { return (VmOpcodeMode(op) & bit) != 0; }
// "OpMove" ... "OpSelf"; null for opcodes 43 to 63.
const char* VmOpcodeName(int op);
