// The code generator of the test compiler: expression descriptors, register
// allocation and jump lists over one ChunkFunction per function being
// compiled. The design is Lua 5.0's code generator, adapted to this
// instruction set (24-bit jumps, integer and bit operators, comparisons and
// NOT that give the numbers 1 and 0, where 0 and "" are false).
#pragma once

#include <vector>

#include "tools/chunk_builder.h"
#include "tools/zvc/lexer.h"

namespace zvc {

constexpr int kNoJump = -1;
constexpr int kNoReg = VM_NO_REGISTER;  // A of an OpTest not yet given a target register
constexpr int kMultRet = -1;
constexpr int kMaxRegisters = VM_MAX_REGISTERS;
constexpr int kMaxVars = 200;      // active local variables of one function
constexpr int kMaxUpvalues = 255;  // the upvalue count is one byte

enum ExpKind {
  VVOID,       // no value (empty expression list)
  VNIL,
  VK,          // info = constant index
  VLOCAL,      // info = register
  VUPVAL,      // info = upvalue index
  VGLOBAL,     // info = constant index of the name
  VINDEXED,    // info = table register, aux = key as register or constant
  VJMP,        // info = position of the comparison's jump
  VRELOCABLE,  // info = position of an instruction whose A is still free
  VNONRELOC,   // info = register holding the value
  VCALL        // info = position of the OpCall
};

struct Exp {
  ExpKind k = VVOID;
  int info = 0;
  int aux = 0;
  int t = kNoJump;  // jumps taken when the value is true
  int f = kNoJump;  // jumps taken when the value is false
};

inline void InitExp(Exp* e, ExpKind k, int info) {
  e->k = k;
  e->info = info;
  e->aux = 0;
  e->t = e->f = kNoJump;
}

struct Block {
  Block* previous = nullptr;
  int breaklist = kNoJump;
  int nactvar = 0;        // active locals outside the block
  bool upval = false;     // some local of the block is captured by a closure
  bool isbreakable = false;
};

struct UpvalueDesc {
  ExpKind k;  // VLOCAL (a register of the enclosing function) or VUPVAL
  int info;
};

struct FuncState {
  ChunkFunction* f = nullptr;
  FuncState* prev = nullptr;
  ZvcLexer* ls = nullptr;
  Block* bl = nullptr;
  int lasttarget = -1;   // last position that is a jump target
  int jpc = kNoJump;     // jumps waiting for the next instruction
  int freereg = 0;       // first free register
  int nactvar = 0;       // active locals
  int maxstack = 2;      // registers needed
  std::vector<int> actvar;  // per active local: index into f->locals
  std::vector<UpvalueDesc> upvalues;
};

inline int Pc(const FuncState* fs) { return int(fs->f->code.size()); }
inline VmInstruction& GetCode(FuncState* fs, const Exp* e) { return fs->f->code[size_t(e->info)]; }
inline bool HasJumps(const Exp* e) { return e->t != e->f; }

// ---- Emitting ----
int Code(FuncState* fs, VmInstruction i, int line);
int CodeABC(FuncState* fs, int op, int a, int b, int c);
int CodeABx(FuncState* fs, int op, int a, int bx);
int CodeAsBx(FuncState* fs, int op, int a, int sbx);
void FixLine(FuncState* fs, int line);

// ---- Constants ----
int NumberK(FuncState* fs, double n);
int StringK(FuncState* fs, const std::string& s);
int NilK(FuncState* fs);
// Whether constant k is false by the truth rule (0, -0 or "").
bool IsFalseConstant(FuncState* fs, int k);

// ---- Jumps ----
int Jump(FuncState* fs);
int GetLabel(FuncState* fs);
void PatchList(FuncState* fs, int list, int target);
void PatchToHere(FuncState* fs, int list);
void Concat(FuncState* fs, int* l1, int l2);
// Sets the target of the jump-like instruction at pc (OpJump, OpForLoop, OpTableForPrep).
void FixJump(FuncState* fs, int pc, int dest);

// ---- Registers ----
void CheckStack(FuncState* fs, int n);
void ReserveRegs(FuncState* fs, int n);
void Nil(FuncState* fs, int from, int n);

// ---- Expressions ----
void SetCallReturns(FuncState* fs, Exp* e, int nresults);
void DischargeVars(FuncState* fs, Exp* e);
void Exp2NextReg(FuncState* fs, Exp* e);
int Exp2AnyReg(FuncState* fs, Exp* e);
void Exp2Val(FuncState* fs, Exp* e);
int Exp2RK(FuncState* fs, Exp* e);
void FreeExp(FuncState* fs, Exp* e);
void StoreVar(FuncState* fs, Exp* var, Exp* ex);
void Self(FuncState* fs, Exp* e, Exp* key);
void Indexed(FuncState* fs, Exp* t, Exp* k);
void GoIfTrue(FuncState* fs, Exp* e);
void GoIfFalse(FuncState* fs, Exp* e);

enum UnOpr { OPR_MINUS, OPR_NOT, OPR_BNOT, OPR_NOUNOPR };
enum BinOpr {
  // Arithmetic, in the order of the opcodes OpAdd ... OpPower.
  OPR_ADD, OPR_SUB, OPR_MUL, OPR_DIV, OPR_IDIV, OPR_MOD, OPR_SHL, OPR_SHR, OPR_BOR,
  OPR_BAND, OPR_BXOR, OPR_POW,
  OPR_CONCAT,
  OPR_NE, OPR_EQ, OPR_LT, OPR_LE, OPR_GT, OPR_GE,
  OPR_AND, OPR_OR,
  OPR_NOBINOPR
};

// B operand of OpNewTable for an array part of at least n slots.
int TableSizeB(unsigned n);

void Prefix(FuncState* fs, UnOpr op, Exp* e);
void Infix(FuncState* fs, BinOpr op, Exp* v);
void Posfix(FuncState* fs, BinOpr op, Exp* e1, Exp* e2);

}  // namespace zvc
