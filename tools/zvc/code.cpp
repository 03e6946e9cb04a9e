// The code generator of the test compiler (Lua 5.0's design).
#include "tools/zvc/code.h"

#include <cstdlib>

namespace zvc {

namespace {

// The error is reported at the lexer's last line, which is the line of the token being compiled.
[[noreturn]] void CodeError(FuncState* fs, const std::string& message) {
  ZvcErrorAt(fs->ls, fs->ls->lastLine, message);
}

bool IsJumpLike(int op) { return op == OpJump || op == OpForLoop || op == OpTableForPrep; }

// A list stores the link to its next jump in the jump's own offset, counted from pc+1. A jump at 5
// with offset 3 links to 9, and kNoJump as the offset ends the list.
int GetJump(FuncState* fs, int pc) {
  VmInstruction i = fs->f->code[size_t(pc)];
  int offset = GetOpcode(i) == OpJump ? GetJumpOffset(i) : GetArgSBx(i);
  return offset == kNoJump ? kNoJump : pc + 1 + offset;
}

// The instruction that decides a jump: the test before it, or the jump itself.
VmInstruction* GetJumpControl(FuncState* fs, int pc) {
  VmInstruction* pi = &fs->f->code[size_t(pc)];
  // When a jump directly follows a test-mode instruction (a comparison or OpTest), that
  // instruction decides the jump, so patching and inverting work on it instead.
  if (pc >= 1 && VmOpcodeTestsMode(GetOpcode(*(pi - 1)), VM_MODE_TEST)) return pi - 1;
  return pi;
}

// Whether the list has a jump that does not carry its own value (or carries an inverted one).
bool NeedValue(FuncState* fs, int list, int cond) {
  // A jump controlled by a comparison, or by an OpTest whose C differs from cond, leaves no value
  // in a register. For such a jump Exp2Reg must load 1 or 0 itself.
  for (; list != kNoJump; list = GetJump(fs, list)) {
    VmInstruction i = *GetJumpControl(fs, list);
    if (GetOpcode(i) != OpTest || GetArgC(i) != cond) return true;
  }
  return false;
}

void PatchTestReg(VmInstruction* i, int reg) {
  // With no target register given, the test's A takes its tested register B.
  if (reg == kNoReg) reg = GetArgB(*i);
  *i = SetArgA(*i, reg);
}

void PatchListAux(FuncState* fs, int list, int ttarget, int treg, int ftarget, int freg, int dtarget) {
  while (list != kNoJump) {
    // The next link has to be read before FixJump, because FixJump overwrites it with the real
    // target.
    int next = GetJump(fs, list);
    VmInstruction* i = GetJumpControl(fs, list);
    // A plain jump goes to dtarget. An OpTest with C set goes to ttarget with A = treg, and one
    // with C clear goes to ftarget with A = freg.
    if (GetOpcode(*i) != OpTest) {
      FixJump(fs, list, dtarget);
    } else if (GetArgC(*i)) {
      PatchTestReg(i, treg);
      FixJump(fs, list, ttarget);
    } else {
      PatchTestReg(i, freg);
      FixJump(fs, list, ftarget);
    }
    list = next;
  }
}

// Runs before every emission, so jumps waiting on "here" land on the instruction about to be
// placed at Pc.
void DischargeJpc(FuncState* fs) {
  PatchListAux(fs, fs->jpc, Pc(fs), kNoReg, Pc(fs), kNoReg, Pc(fs));
  fs->jpc = kNoJump;
}

int CondJump(FuncState* fs, int op, int a, int b, int c) {
  CodeABC(fs, op, a, b, c);
  return Jump(fs);
}

void FreeReg(FuncState* fs, int reg) {
  // Locals below nactvar and values at or above kMaxRegisters are not temporaries and are left
  // alone. Temporaries must be freed in reverse order of reservation, so reg has to be the top
  // one.
  if (reg >= fs->nactvar && reg < kMaxRegisters) {
    fs->freereg--;
    if (reg != fs->freereg) CodeError(fs, "internal error: registers freed out of order");
  }
}

int CodeLabel(FuncState* fs, int a, int b, int jump) {
  // Marking the position as a target stops Nil from merging a later OpLoadNil into an instruction
  // that a jump reaches.
  GetLabel(fs);  // these instructions may be jump targets
  return CodeABC(fs, OpLoadBoolean, a, b, jump);
}

// Afterwards the value is in reg and e is VNONRELOC. A VRELOCABLE only needs its A set, and a
// value already in reg needs no OpMove.
void Discharge2Reg(FuncState* fs, Exp* e, int reg) {
  DischargeVars(fs, e);
  switch (e->k) {
    case VNIL: Nil(fs, reg, 1); break;
    case VK: CodeABx(fs, OpLoadConstant, reg, e->info); break;
    case VRELOCABLE: {
      VmInstruction& pc = GetCode(fs, e);
      pc = SetArgA(pc, reg);
      break;
    }
    case VNONRELOC:
      if (reg != e->info) CodeABC(fs, OpMove, reg, e->info, 0);
      break;
    default: return;  // VVOID or VJMP: nothing to do
  }
  e->info = reg;
  e->k = VNONRELOC;
}

void Discharge2AnyReg(FuncState* fs, Exp* e) {
  if (e->k != VNONRELOC) {
    ReserveRegs(fs, 1);
    Discharge2Reg(fs, e, fs->freereg - 1);
  }
}

void Exp2Reg(FuncState* fs, Exp* e, int reg) {
  Discharge2Reg(fs, e, reg);
  if (e->k == VJMP) Concat(fs, &e->t, e->info);
  // HasJumps compares t and f, so an expression whose two lists are both empty is just its
  // register value.
  if (HasJumps(e)) {
    int pF = kNoJump;  // position of a "load 0"
    int pT = kNoJump;  // position of a "load 1"
    if (NeedValue(fs, e->t, 1) || NeedValue(fs, e->f, 0)) {
      // A value computed into reg falls through to fj, which jumps over both loads. A VJMP has no
      // such value, so it needs no jump.
      int fj = e->k == VJMP ? kNoJump : Jump(fs);
      pF = CodeLabel(fs, reg, 0, 1);
      pT = CodeLabel(fs, reg, 1, 0);
      PatchToHere(fs, fj);
    }
    int final = GetLabel(fs);
    // On the false list, a test that jumps on false copies the value into reg and goes to final,
    // while every other jump goes to pF to load 0. The true list mirrors this, using pT to load 1.
    PatchListAux(fs, e->f, pF, kNoReg, final, reg, pF);
    PatchListAux(fs, e->t, final, reg, pT, kNoReg, pT);
  }
  e->f = e->t = kNoJump;
  e->info = reg;
  e->k = VNONRELOC;
}

void InvertJump(FuncState* fs, Exp* e) {
  // Flips A of the controlling comparison, which is the condition it jumps on.
  VmInstruction* pc = GetJumpControl(fs, e->info);
  *pc = SetArgA(*pc, !GetArgA(*pc));
}

int JumpOnCond(FuncState* fs, Exp* e, int cond) {
  if (e->k == VRELOCABLE) {
    VmInstruction ie = GetCode(fs, e);
    if (GetOpcode(ie) == OpNot) {
      // The OpNot was the last instruction emitted, so popping it and its line entry undoes it.
      // Testing its operand with the opposite condition gives the same jump.
      fs->f->code.pop_back();  // remove the OpNot and test its operand instead
      fs->f->lineInfo.pop_back();
      return CondJump(fs, OpTest, kNoReg, GetArgB(ie), !cond);
    }
  }
  Discharge2AnyReg(fs, e);
  FreeExp(fs, e);
  return CondJump(fs, OpTest, kNoReg, e->info, cond);
}

void CodeNot(FuncState* fs, Exp* e) {
  DischargeVars(fs, e);
  switch (e->k) {
    // Constants fold at compile time: nil and false constants become 1 and any true constant
    // becomes 0, matching the 1 and 0 that NOT produces.
    case VNIL: InitExp(e, VK, NumberK(fs, 1)); break;
    case VK: {
      int k = NumberK(fs, IsFalseConstant(fs, e->info) ? 1 : 0);
      e->info = k;
      break;
    }
    case VJMP: InvertJump(fs, e); break;
    case VRELOCABLE:
    case VNONRELOC:
      Discharge2AnyReg(fs, e);
      FreeExp(fs, e);
      e->info = CodeABC(fs, OpNot, 0, e->info, 0);
      e->k = VRELOCABLE;
      break;
    default: CodeError(fs, "internal error: cannot negate this expression");
  }
  // Negation swaps the meaning of the pending jumps, so the two lists trade places.
  int temp = e->f;  // interchange true and false lists
  e->f = e->t;
  e->t = temp;
}

void CodeUnary(FuncState* fs, int op, Exp* e) {
  Exp2AnyReg(fs, e);
  FreeExp(fs, e);
  e->info = CodeABC(fs, op, 0, e->info, 0);
  e->k = VRELOCABLE;
}

void CodeBinop(FuncState* fs, Exp* res, BinOpr op, int o1, int o2) {
  // Arithmetic operators map one-to-one onto consecutive opcodes starting at OpAdd, following the
  // BinOpr order.
  if (op <= OPR_POW) {
    res->info = CodeABC(fs, OpAdd + (op - OPR_ADD), 0, o1, o2);
    res->k = VRELOCABLE;
    return;
  }
  // The table is indexed by op - OPR_NE. NE and EQ both use OpEqual, with cond 0 for NE, and GT
  // and GE reuse OpLess and OpLessEqual with the operands swapped.
  static const int kOps[] = {OpEqual, OpEqual, OpLess, OpLessEqual, OpLess, OpLessEqual};
  int cond = 1;
  if (op >= OPR_GT) {  // a > b is b < a, a >= b is b <= a
    int temp = o1;
    o1 = o2;
    o2 = temp;
  } else if (op == OPR_NE) {
    cond = 0;
  }
  res->info = CondJump(fs, kOps[op - OPR_NE], cond, o1, o2);
  res->k = VJMP;
}

int AddConstant(FuncState* fs, int k) {
  // A constant index must fit in Bx.
  if (k > VM_MAXARG_BX) CodeError(fs, "too many constants in one function");
  return k;
}

// Halves x, rounding up, until it is below 8, counting the halvings in m. Rounding up keeps x·2^m
// at least the input: 20 becomes 10 and then 5 with m = 2, giving (2 << 3) | 5 = 21, and 5·4 = 20
// covers it.
int Int2Fb(unsigned x) {
  int m = 0;
  while (x >= 8) {
    x = (x + 1) >> 1;
    m++;
  }
  return (m << 3) | int(x);
}

}  // namespace

// ---- Emitting ----

int Code(FuncState* fs, VmInstruction i, int line) {
  // Jumps pending on the current position must target the new instruction, so they are patched
  // before it is emitted.
  DischargeJpc(fs);  // the position is about to change
  fs->f->SetLine(line);
  return fs->f->Emit(i);
}

int CodeABC(FuncState* fs, int op, int a, int b, int c) {
  return Code(fs, CreateABC(op, a, b, c), fs->ls->lastLine);
}

int CodeABx(FuncState* fs, int op, int a, int bx) {
  return Code(fs, CreateABx(op, a, bx), fs->ls->lastLine);
}

int CodeAsBx(FuncState* fs, int op, int a, int sbx) {
  return Code(fs, CreateAsBx(op, a, sbx), fs->ls->lastLine);
}

// Overwrites the line of the most recently emitted instruction.
void FixLine(FuncState* fs, int line) { fs->f->lineInfo.back() = line; }

// ---- Constants ----

int NumberK(FuncState* fs, double n) { return AddConstant(fs, fs->f->NumberConstant(n)); }
int StringK(FuncState* fs, const std::string& s) { return AddConstant(fs, fs->f->StringConstant(s)); }
int NilK(FuncState* fs) { return AddConstant(fs, fs->f->NilConstant()); }

bool IsFalseConstant(FuncState* fs, int k) {
  const ChunkConstant& c = fs->f->constants[size_t(k)];
  if (c.type == VM_CHUNK_CONST_NUMBER) return c.number == 0;
  // A string constant is false when it has no text or empty text, and nil is false. Every other
  // constant is true.
  if (c.type == VM_CHUNK_CONST_STRING) return !c.text || c.text->empty();
  return c.type == VM_CHUNK_CONST_NIL;
}

// ---- Jumps ----

int Jump(FuncState* fs) {
  // Pending jumps to here are chained onto the new jump instead of being patched to it, so they
  // end up wherever it goes. jpc is cleared first so that Code does not patch them onto the jump
  // itself.
  int jpc = fs->jpc;  // jumps to here wait on the new jump
  fs->jpc = kNoJump;
  int j = Code(fs, CreateJump(kNoJump), fs->ls->lastLine);
  Concat(fs, &j, jpc);
  return j;
}

void FixJump(FuncState* fs, int pc, int dest) {
  VmInstruction& jmp = fs->f->code[size_t(pc)];
  // Offsets count from pc+1, so a jump at 10 to 4 stores -7. OpJump has its own offset field
  // bounded by VM_JUMP_BIAS, and the other jump-like opcodes use sBx.
  int offset = dest - (pc + 1);
  if (GetOpcode(jmp) == OpJump) {
    if (std::abs(offset) > VM_JUMP_BIAS) CodeError(fs, "control structure too long");
    jmp = SetJumpOffset(jmp, offset);
  } else {
    if (!IsJumpLike(GetOpcode(jmp)) || std::abs(offset) > VM_MAXARG_SBX)
      CodeError(fs, "control structure too long");
    jmp = SetArgSBx(jmp, offset);
  }
}

int GetLabel(FuncState* fs) {
  // Recording the target stops Nil from merging across it.
  fs->lasttarget = Pc(fs);
  return Pc(fs);
}

void PatchList(FuncState* fs, int list, int target) {
  // Jumps to the current position are deferred through jpc, because the instruction there has not
  // been emitted yet.
  if (target == Pc(fs)) {
    PatchToHere(fs, list);
  } else {
    PatchListAux(fs, list, target, kNoReg, target, kNoReg, target);
  }
}

void PatchToHere(FuncState* fs, int list) {
  GetLabel(fs);
  Concat(fs, &fs->jpc, list);
}

void Concat(FuncState* fs, int* l1, int l2) {
  if (l2 == kNoJump) return;
  if (*l1 == kNoJump) {
    *l1 = l2;
    return;
  }
  // Walks to the last jump of l1 and links it to the head of l2. The link is written by FixJump,
  // so the offset limits apply to links as well.
  int list = *l1;
  int next;
  while ((next = GetJump(fs, list)) != kNoJump) list = next;
  FixJump(fs, list, l2);
}

// ---- Registers ----

void CheckStack(FuncState* fs, int n) {
  int newstack = fs->freereg + n;
  // maxstack only ever grows, tracking the largest register count needed so far.
  if (newstack > fs->maxstack) {
    if (newstack > kMaxRegisters) CodeError(fs, "function or expression too complex (more than 250 registers)");
    fs->maxstack = newstack;
  }
}

void ReserveRegs(FuncState* fs, int n) {
  CheckStack(fs, n);
  fs->freereg += n;
}

void Nil(FuncState* fs, int from, int n) {
  // Registers above the parameters are not assumed to be nil at the start of
  // a function: a caller may pass more arguments than there are parameters.
  if (Pc(fs) > fs->lasttarget && Pc(fs) > 0) {
    VmInstruction& previous = fs->f->code.back();
    if (GetOpcode(previous) == OpLoadNil) {
      int pfrom = GetArgA(previous);
      int pto = GetArgB(previous);
      if (pfrom <= from && from <= pto + 1) {
        if (from + n - 1 > pto) previous = SetArgB(previous, from + n - 1);
        return;
      }
    }
  }
  CodeABC(fs, OpLoadNil, from, from + n - 1, 0);
}

// ---- Expressions ----

void SetCallReturns(FuncState* fs, Exp* e, int nresults) {
  if (e->k != VCALL) return;
  VmInstruction& i = GetCode(fs, e);
  // C holds the result count plus one, so kMultRet (-1) gives C = 0. A single result is left in
  // the call's A register.
  i = SetArgC(i, nresults + 1);
  if (nresults == 1) {
    e->k = VNONRELOC;
    e->info = GetArgA(i);
  }
}

void DischargeVars(FuncState* fs, Exp* e) {
  switch (e->k) {
    case VLOCAL: e->k = VNONRELOC; break;
    case VUPVAL:
      e->info = CodeABC(fs, OpGetUpvalue, 0, e->info, 0);
      e->k = VRELOCABLE;
      break;
    case VGLOBAL:
      e->info = CodeABx(fs, OpGetGlobal, 0, e->info);
      e->k = VRELOCABLE;
      break;
    case VINDEXED:
      // The key register lies above the table register, so it is freed first to keep the reverse
      // order that FreeReg requires.
      FreeReg(fs, e->aux);
      FreeReg(fs, e->info);
      e->info = CodeABC(fs, OpGetTable, 0, e->info, e->aux);
      e->k = VRELOCABLE;
      break;
    case VCALL: SetCallReturns(fs, e, 1); break;
    default: break;  // the value is available somewhere
  }
}

void FreeExp(FuncState* fs, Exp* e) {
  if (e->k == VNONRELOC) FreeReg(fs, e->info);
}

void Exp2NextReg(FuncState* fs, Exp* e) {
  DischargeVars(fs, e);
  FreeExp(fs, e);
  ReserveRegs(fs, 1);
  Exp2Reg(fs, e, fs->freereg - 1);
}

int Exp2AnyReg(FuncState* fs, Exp* e) {
  DischargeVars(fs, e);
  if (e->k == VNONRELOC) {
    if (!HasJumps(e)) return e->info;
    // A temporary register can also receive the 1/0 result of the jumps. A local's register must
    // not be overwritten, so a local gets a new register.
    if (e->info >= fs->nactvar) {  // not a local: the value may go there
      Exp2Reg(fs, e, e->info);
      return e->info;
    }
  }
  Exp2NextReg(fs, e);
  return e->info;
}

void Exp2Val(FuncState* fs, Exp* e) {
  if (HasJumps(e)) {
    Exp2AnyReg(fs, e);
  } else {
    DischargeVars(fs, e);
  }
}

int Exp2RK(FuncState* fs, Exp* e) {
  Exp2Val(fs, e);
  switch (e->k) {
    case VNIL: {
      int k = NilK(fs);
      // A constant whose index is too large for an RK operand falls through to a register load.
      if (k + VM_RK_CONSTANT <= VM_MAXARG_C) {
        InitExp(e, VK, k);
        return ConstantOperand(k);
      }
      break;
    }
    case VK:
      if (e->info + VM_RK_CONSTANT <= VM_MAXARG_C) return ConstantOperand(e->info);
      break;
    default: break;
  }
  return Exp2AnyReg(fs, e);  // not a constant in range: into a register
}

void StoreVar(FuncState* fs, Exp* var, Exp* ex) {
  switch (var->k) {
    case VLOCAL:
      // The expression's temporary is freed before the value moves into the local, and the early
      // return skips the final FreeExp.
      FreeExp(fs, ex);
      Exp2Reg(fs, ex, var->info);
      return;
    case VUPVAL: {
      int e = Exp2AnyReg(fs, ex);
      CodeABC(fs, OpSetUpvalue, e, var->info, 0);
      break;
    }
    case VGLOBAL: {
      int e = Exp2AnyReg(fs, ex);
      CodeABx(fs, OpSetGlobal, e, var->info);
      break;
    }
    case VINDEXED: {
      int e = Exp2RK(fs, ex);
      CodeABC(fs, OpSetTable, var->info, var->aux, e);
      break;
    }
    default: CodeError(fs, "cannot assign to this expression");
  }
  FreeExp(fs, ex);
}

void Self(FuncState* fs, Exp* e, Exp* key) {
  Exp2AnyReg(fs, e);
  FreeExp(fs, e);
  // Two consecutive registers starting at func are reserved, and the result is described by func.
  int func = fs->freereg;
  ReserveRegs(fs, 2);
  CodeABC(fs, OpSelf, func, e->info, Exp2RK(fs, key));
  FreeExp(fs, key);
  e->info = func;
  e->k = VNONRELOC;
}

void Indexed(FuncState* fs, Exp* t, Exp* k) {
  t->aux = Exp2RK(fs, k);
  t->k = VINDEXED;
}

void GoIfTrue(FuncState* fs, Exp* e) {
  int pc;
  DischargeVars(fs, e);
  // The false list collects the jumps taken when the value is false. A true constant never jumps
  // on false, so it adds no jump, and a comparison is inverted so it jumps when false.
  if (e->k == VK && !IsFalseConstant(fs, e->info)) {
    pc = kNoJump;  // always true
  } else if (e->k == VJMP) {
    InvertJump(fs, e);
    pc = e->info;
  } else {
    pc = JumpOnCond(fs, e, 0);  // nil and false constants keep their value this way
  }
  Concat(fs, &e->f, pc);
}

void GoIfFalse(FuncState* fs, Exp* e) {
  int pc;
  DischargeVars(fs, e);
  // Nil and false constants never jump on true, and a comparison already jumps on true as it
  // stands.
  if (e->k == VNIL || (e->k == VK && IsFalseConstant(fs, e->info))) {
    pc = kNoJump;  // always false
  } else if (e->k == VJMP) {
    pc = e->info;
  } else {
    pc = JumpOnCond(fs, e, 1);
  }
  Concat(fs, &e->t, pc);
}

void Prefix(FuncState* fs, UnOpr op, Exp* e) {
  switch (op) {
    case OPR_MINUS:
      Exp2Val(fs, e);
      // Negating a numeric constant folds at compile time: -3 adds the constant -3 and emits no
      // instruction.
      if (e->k == VK && fs->f->constants[size_t(e->info)].type == VM_CHUNK_CONST_NUMBER) {
        e->info = NumberK(fs, -fs->f->constants[size_t(e->info)].number);
      } else {
        CodeUnary(fs, OpNegate, e);
      }
      break;
    case OPR_NOT: CodeNot(fs, e); break;
    case OPR_BNOT: CodeUnary(fs, OpBitNot, e); break;
    default: CodeError(fs, "internal error: unknown unary operator");
  }
}

void Infix(FuncState* fs, BinOpr op, Exp* v) {
  switch (op) {
    case OPR_AND:
      // The left operand's true jumps continue at the right operand, which is compiled next, so
      // only its false jumps stay pending.
      GoIfTrue(fs, v);
      PatchToHere(fs, v->t);
      v->t = kNoJump;
      break;
    case OPR_OR:
      GoIfFalse(fs, v);
      PatchToHere(fs, v->f);
      v->f = kNoJump;
      break;
    case OPR_CONCAT: Exp2NextReg(fs, v); break;  // operands must be consecutive
    // Other left operands become an RK operand before the right side is compiled, which keeps
    // their registers below the right side's.
    default: Exp2RK(fs, v); break;
  }
}

void Posfix(FuncState* fs, BinOpr op, Exp* e1, Exp* e2) {
  switch (op) {
    case OPR_AND:
      DischargeVars(fs, e2);
      // The left operand's false jumps join the right operand's false list, and the right operand
      // becomes the result.
      Concat(fs, &e2->f, e1->f);
      *e1 = *e2;
      break;
    case OPR_OR:
      DischargeVars(fs, e2);
      Concat(fs, &e2->t, e1->t);
      *e1 = *e2;
      break;
    case OPR_CONCAT:
      Exp2Val(fs, e2);
      // For a..b..c the right operand b..c is already an OpConcat over consecutive registers.
      // Lowering its B to a's register makes one OpConcat span all three.
      if (e2->k == VRELOCABLE && GetOpcode(GetCode(fs, e2)) == OpConcat) {
        FreeExp(fs, e1);
        VmInstruction& i = GetCode(fs, e2);
        i = SetArgB(i, e1->info);
        e1->k = e2->k;
        e1->info = e2->info;
      } else {
        Exp2NextReg(fs, e2);
        FreeExp(fs, e2);
        FreeExp(fs, e1);
        e1->info = CodeABC(fs, OpConcat, 0, e1->info, e2->info);
        e1->k = VRELOCABLE;
      }
      break;
    default: {
      // The operands are freed in reverse order, e2 before e1, as FreeReg requires.
      int o1 = Exp2RK(fs, e1);
      int o2 = Exp2RK(fs, e2);
      FreeExp(fs, e2);
      FreeExp(fs, e1);
      CodeBinop(fs, e1, op, o1, o2);
      break;
    }
  }
}

int TableSizeB(unsigned arrayItems) { return Int2Fb(arrayItems); }

}  // namespace zvc
