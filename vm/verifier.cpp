// The bytecode verifier: a symbolic execution over a prototype's code.
#include "vm/verifier.h"

#include "vm/opcodes.h"

namespace {

bool ValidRegister(const VmProto* p, int r) { return r >= 0 && r < p->registerCount; }

// A register below the register count, or a constant from 250 up.
bool ValidRk(const VmProto* p, int x) {
  if (IsConstantOperand(x)) return ConstantIndexOf(x) < p->constantCount;
  return ValidRegister(p, x);
}

bool InsideCode(const VmProto* p, int64_t position) { return position >= 0 && position < p->codeCount; }

// The checks made before the code is walked.
bool CheckPrototype(const VmProto* p) {
  if (p->registerCount > VM_MAX_REGISTERS) return false;
  if (p->codeCount <= 0 || p->code == nullptr) return false;
  if (p->lineInfoCount != 0 && p->lineInfoCount != p->codeCount) return false;
  return GetOpcode(p->code[p->codeCount - 1]) == OpReturn;
}

// After a call that keeps all its results (C = 0) the next instruction takes
// the values up to the top: another call, a tail call or a return with B = 0,
// or OpSetListOpen. Where its first value lies is not examined: the
// interpreter counts an open argument list that starts above the top as
// empty, and a return or list that starts there takes no values.
bool CheckOpenCallFollower(const VmProto* p, int pc) {
  if (pc + 1 >= p->codeCount) return false;
  VmInstruction next = p->code[pc + 1];
  switch (GetOpcode(next)) {
    case OpCall:
    case OpTailCall:
    case OpReturn:
      return GetArgB(next) == 0;
    case OpSetListOpen:
      return true;
    default:
      return false;
  }
}

// OpReturn: C = 1 returns from a gosub and touches no register, whatever A
// and B hold; C = 0 returns R[A] .. R[A+B-2], the values from R[A] up to the
// top (B = 0) or none (B = 1), and in every case A must be a register of the
// frame; anything else is refused, so that no return reads outside the frame.
bool CheckReturn(const VmProto* p, int a, int b, int c) {
  if (c == 1) return true;
  if (c != 0) return false;
  if (b >= 2) return ValidRegister(p, a + b - 2);
  return ValidRegister(p, a);
}

bool CheckClosure(const VmProto* p, int pc, int bx) {
  if (bx >= p->nestedCount || p->nested == nullptr || p->nested[bx] == nullptr) return false;
  int n = p->nested[bx]->upvalueCount;
  if (!InsideCode(p, int64_t(pc) + n)) return false;
  for (int j = 1; j <= n; j++) {
    int op = GetOpcode(p->code[pc + j]);
    if (op != OpGetUpvalue && op != OpMove) return false;
  }
  return true;
}

}  // namespace

VmInstruction VmSymbolicExecute(const VmProto* p, int lastPc, int reg) {
  if (!CheckPrototype(p)) return 0;
  if (lastPc < 0 || lastPc > p->codeCount) return 0;
  int last = p->codeCount - 1;  // the final OpReturn until something writes reg
  for (int pc = 0; pc < lastPc; pc++) {
    VmInstruction i = p->code[pc];
    int op = GetOpcode(i);
    int mode = VmOpcodeMode(op);
    int a = GetArgA(i);
    int b = 0, c = 0;
    if (op != OpJump && op != OpReturn && !ValidRegister(p, a)) return 0;
    switch (mode & VM_MODE_FORMAT) {
      case VM_FORMAT_ABC:
        b = GetArgB(i);
        c = GetArgC(i);
        if ((mode & VM_MODE_B_REGISTER) && !ValidRegister(p, b)) return 0;
        if ((mode & VM_MODE_B_RK) && !ValidRk(p, b)) return 0;
        if ((mode & VM_MODE_C_RK) && !ValidRk(p, c)) return 0;
        break;
      case VM_FORMAT_ABX:
        b = GetArgBx(i);
        if ((mode & VM_MODE_BX_CONSTANT) && b >= p->constantCount) return 0;
        break;
      case VM_FORMAT_ASBX:
        b = GetArgSBx(i);
        break;
      case VM_FORMAT_JUMP:
        b = GetJumpOffset(i);
        break;
    }
    if ((mode & VM_MODE_SETS_A) && a == reg) last = pc;
    if (mode & VM_MODE_TEST) {
      if (!InsideCode(p, int64_t(pc) + 2)) return 0;
      if (GetOpcode(p->code[pc + 1]) != OpJump) return 0;
    }
    switch (op) {
      case OpLoadBoolean:
        if (c != 0 && !InsideCode(p, int64_t(pc) + 2)) return 0;
        break;
      case OpLoadNil:
        if (a <= reg && reg <= b) last = pc;
        break;
      case OpGetUpvalue:
      case OpSetUpvalue:
        if (b >= p->upvalueCount) return 0;
        break;
      case OpGetGlobal:
      case OpSetGlobal:
        if (p->constants[b].tag != VM_TSTRING) return 0;
        break;
      case OpConcat:
        if (c >= VM_RK_CONSTANT || b >= c) return 0;
        break;
      case OpJump: {
        int64_t target = int64_t(pc) + 1 + b;
        if (!InsideCode(p, target)) return 0;
        // Following a forward jump skips the instructions it jumps over, so
        // the last writer is the one on this path.
        if (reg != VM_NO_REGISTER && pc < target && target <= lastPc) pc = int(target) - 1;
        break;
      }
      case OpCall:
      case OpTailCall:
        if (b != 0 && !ValidRegister(p, a + b - 1)) return 0;
        if (c == 0) {
          if (!CheckOpenCallFollower(p, pc)) return 0;
        } else if (c >= 2 && !ValidRegister(p, a + c - 2)) {
          return 0;
        }
        if (reg != VM_NO_REGISTER && reg >= a) last = pc;
        break;
      case OpReturn:
        if (!CheckReturn(p, a, b, c)) return 0;
        break;
      case OpForLoop:
        if (!ValidRegister(p, a + 2) || !InsideCode(p, int64_t(pc) + 1 + b)) return 0;
        break;
      case OpTableForPrep:
        if (!ValidRegister(p, a + 1) || !InsideCode(p, int64_t(pc) + 1 + b)) return 0;
        break;
      case OpTableForLoop:
        if (!ValidRegister(p, a + c + 5)) return 0;
        break;
      case OpSetList:
        if (!ValidRegister(p, a + (b & (VM_SETLIST_BATCH - 1)) + 1)) return 0;
        break;
      case OpClosure:
        if (!CheckClosure(p, pc, b)) return 0;
        break;
      case OpSelf:
        if (!ValidRegister(p, a + 1)) return 0;
        if (reg == a + 1) last = pc;
        break;
      default:
        break;
    }
  }
  return p->code[last];
}

int VerifyCode(const VmProto* p) { return VmSymbolicExecute(p, p->codeCount, VM_NO_REGISTER) != 0; }
