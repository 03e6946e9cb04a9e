// The parser of the test compiler (Lua 5.0's one-pass design).
#include "tools/zvc/parser.h"

#include "tools/zvc/code.h"
#include "tools/zvc/lexer.h"

using namespace zvc;

namespace {

// EnterLevel counts nested Chunk and SubExpr calls, so deeply nested blocks or parentheses fail
// with a message instead of recursing without bound.
constexpr int kMaxLevels = 200;          // nesting of syntax levels
constexpr int kFieldsPerFlush = VM_SETLIST_BATCH;
// This is above every binary left priority except '^' (14): "-x^2" parses as "-(x^2)", while
// "-a*b" stops at '*' (11) and becomes "(-a)*b".
constexpr int kUnaryPriority = 12;
// Name given to padding locals; ActiveIds reports them as -1 so they never count as a real
// variable.
const char* const kPaddingName = "(label floor)";

// Shared by all parse functions: fs is the function being compiled, chained outward by fs->prev;
// constants and floors are read-only inputs, and gosub collects the labels and jump sites.
struct Parser {
  ZvcLexer ls;
  FuncState* fs = nullptr;
  const ZvcConstantTable* constants = nullptr;
  const std::map<std::string, int>* floors = nullptr;
  ZvcGosubInfo* gosub = nullptr;
  int depth = 0;
  // Number of regions ended so far; each label, and each return at the top level of the main
  // chunk, calls EndRegion and raises it.
  int region = 0;
  int paddingStart = 0;  // padding locals of the current region: [start, start + count)
  int paddingCount = 0;
};

// One target of a multiple assignment; Assignment's recursion builds the list on the C++ stack,
// with prev pointing to the target on its left.
struct LhsAssign {
  LhsAssign* prev;
  Exp v;
};

struct ConsControl {
  Exp v;      // last list item read
  Exp* t;     // the table
  // Counts only "name = value" items; "[k] = v" items are not counted here.
  int nh = 0;  // record items
  int na = 0;  // list items
  int tostore = 0;  // list items waiting for an OpSetList
};

void Expr(Parser* p, Exp* v);
void BlockStat(Parser* p);
void Chunk(Parser* p);
void Constructor(Parser* p, Exp* t);
void Body(Parser* p, Exp* e, bool needself, int line);

// ---- Helpers ----

[[noreturn]] void ErrorExpected(Parser* p, int token) {
  ZvcSyntaxError(&p->ls, "'" + ZvcTokenText(token) + "' expected");
}

void Next(Parser* p) { ZvcNext(&p->ls); }

bool TestNext(Parser* p, int c) {
  if (p->ls.t.token != c) return false;
  Next(p);
  return true;
}

void Check(Parser* p, int c) {
  if (p->ls.t.token != c) ErrorExpected(p, c);
}

void CheckNext(Parser* p, int c) {
  Check(p, c);
  Next(p);
}

void CheckMatch(Parser* p, int what, int who, int line) {
  if (TestNext(p, what)) return;
  if (line == p->ls.t.line) ErrorExpected(p, what);
  ZvcSyntaxError(&p->ls, "'" + ZvcTokenText(what) + "' expected (to close '" + ZvcTokenText(who) +
                             "' at line " + std::to_string(line) + ")");
}

std::string CheckName(Parser* p) {
  Check(p, TK_NAME);
  std::string s = p->ls.t.text;
  Next(p);
  return s;
}

void CodeString(Parser* p, Exp* e, const std::string& s) { InitExp(e, VK, StringK(p->fs, s)); }

void CheckLimit(Parser* p, int v, int limit, const char* what) {
  if (v > limit) ZvcErrorAt(&p->ls, p->ls.t.line, std::string("too many ") + what);
}

void EnterLevel(Parser* p) {
  if (++p->depth > kMaxLevels) ZvcErrorAt(&p->ls, p->ls.t.line, "chunk has too many syntax levels");
}

void LeaveLevel(Parser* p) { p->depth--; }

bool BlockFollow(int token) {
  switch (token) {
    case TK_ELSE: case TK_ELSEIF: case TK_END: case TK_UNTIL: case TK_EOS: return true;
    default: return false;
  }
}

bool IsMain(Parser* p) { return p->fs->prev == nullptr; }
bool IsMainTopLevel(Parser* p) { return IsMain(p) && p->fs->bl == nullptr; }

// ---- Variables ----

ChunkLocal& LocalAt(FuncState* fs, int i) { return fs->f->locals[size_t(fs->actvar[size_t(i)])]; }

// Declares a local at slot nactvar + n without making it visible; AdjustLocalVars activates it
// later, so in "local x = x" the right side still finds the outer x, because SearchVar only looks
// below nactvar.
void NewLocalVar(Parser* p, const std::string& name, int n) {
  FuncState* fs = p->fs;
  CheckLimit(p, fs->nactvar + n + 1, kMaxVars, "local variables");
  // actvar only grows; slots above nactvar are overwritten by later declarations.
  if (fs->actvar.size() < size_t(fs->nactvar + n + 1)) fs->actvar.resize(size_t(fs->nactvar + n + 1));
  fs->actvar[size_t(fs->nactvar + n)] = fs->f->AddLocal(name, 0, 0);
}

// Activates the last nvars declared locals and records where their lifetime starts; RemoveVars
// records where it ends.
void AdjustLocalVars(Parser* p, int nvars) {
  FuncState* fs = p->fs;
  fs->nactvar += nvars;
  for (; nvars; nvars--) LocalAt(fs, fs->nactvar - nvars).startPc = Pc(fs);
}

void RemoveVars(FuncState* fs, int tolevel) {
  while (fs->nactvar > tolevel) LocalAt(fs, --fs->nactvar).endPc = Pc(fs);
}

void CreateLocal(Parser* p, const std::string& name) {
  NewLocalVar(p, name, 0);
  AdjustLocalVars(p, 1);
}

// Searches from the innermost active local down, so the latest declaration of a name shadows
// earlier ones; returns the register level, or -1 when not found.
int SearchVar(FuncState* fs, const std::string& name) {
  for (int i = fs->nactvar - 1; i >= 0; i--) {
    if (LocalAt(fs, i).name && *LocalAt(fs, i).name == name) return i;
  }
  return -1;
}

// Finds the block that declared the local, the innermost one whose starting nactvar is at most
// level, and flags it so LeaveBlock emits OpClose.
void MarkUpval(FuncState* fs, int level) {
  Block* bl = fs->bl;
  while (bl && bl->nactvar > level) bl = bl->previous;
  if (bl) bl->upval = true;
}

// An upvalue with the same kind and index is reused, so a variable captured twice takes one slot.
int IndexUpvalue(Parser* p, FuncState* fs, const std::string& name, Exp* v) {
  for (size_t i = 0; i < fs->upvalues.size(); i++) {
    if (fs->upvalues[i].k == v->k && fs->upvalues[i].info == v->info) return int(i);
  }
  CheckLimit(p, int(fs->upvalues.size()) + 1, kMaxUpvalues, "upvalues");
  fs->upvalues.push_back(UpvalueDesc{v->k, v->info});
  fs->f->AddUpvalueName(name);
  return int(fs->upvalues.size()) - 1;
}

// Resolves a name outward through the enclosing functions. For x local in a and used in c, which
// is nested in b inside a: a returns VLOCAL, b adds the upvalue {VLOCAL, x's register}, and c adds
// {VUPVAL, b's index}. For a global, only the innermost call (base) stores the name constant.
void SingleVarAux(Parser* p, FuncState* fs, const std::string& name, Exp* var, bool base) {
  if (fs == nullptr) {
    InitExp(var, VGLOBAL, kNoReg);
    return;
  }
  int v = SearchVar(fs, name);
  if (v >= 0) {
    InitExp(var, VLOCAL, v);
    // base false means an inner function uses this local, so its block must close it.
    if (!base) MarkUpval(fs, v);
    return;
  }
  SingleVarAux(p, fs->prev, name, var, false);
  if (var->k == VGLOBAL) {
    if (base) var->info = StringK(fs, name);
  } else {
    var->info = IndexUpvalue(p, fs, name, var);
    var->k = VUPVAL;
  }
}

std::string SingleVar(Parser* p, Exp* var) {
  std::string name = CheckName(p);
  SingleVarAux(p, p->fs, name, var, true);
  return name;
}

// Matches nvars targets to nexps values. In "local a,b,c = f()", extra is 2 + 1 = 3: two registers
// are reserved and the call is asked for 3 results. In "local a,b = 1", the 1 goes to a register
// and one nil fills b. With surplus values extra is negative and nothing is added.
void AdjustAssign(Parser* p, int nvars, int nexps, Exp* e) {
  FuncState* fs = p->fs;
  int extra = nvars - nexps;
  if (e->k == VCALL) {
    extra++;  // the call itself
    if (extra <= 0) {
      extra = 0;
    } else {
      ReserveRegs(fs, extra - 1);
    }
    SetCallReturns(fs, e, extra);
  } else {
    if (e->k != VVOID) Exp2NextReg(fs, e);
    if (extra > 0) {
      int reg = fs->freereg;
      ReserveRegs(fs, extra);
      Nil(fs, reg, extra);
    }
  }
}

// ---- Functions ----

void OpenFunc(Parser* p, FuncState* fs, ChunkFunction* f) {
  fs->f = f;
  fs->prev = p->fs;
  fs->ls = &p->ls;
  p->fs = fs;
}

void CloseFunc(Parser* p) {
  FuncState* fs = p->fs;
  RemoveVars(fs, 0);
  // B is the result count plus one, as in RetStat, so B = 1 returns no values.
  CodeABC(fs, OpReturn, 0, 1, 0);  // final return
  fs->f->registerCount = uint8_t(fs->maxstack);
  fs->f->upvalueCount = uint8_t(fs->upvalues.size());
  p->fs = fs->prev;
}

// After OpClosure comes one instruction per captured variable, in upvalue order: OpMove names a
// local of this function, and OpGetUpvalue names one of its upvalues.
void PushClosure(Parser* p, FuncState* func, int index, Exp* v) {
  FuncState* fs = p->fs;
  InitExp(v, VRELOCABLE, CodeABx(fs, OpClosure, 0, index));
  for (const UpvalueDesc& u : func->upvalues) {
    CodeABC(fs, u.k == VLOCAL ? OpMove : OpGetUpvalue, 0, u.info, 0);
  }
}

void ParList(Parser* p) {
  FuncState* fs = p->fs;
  int nparams = 0;
  bool dots = false;
  // The loop stops after '...', so '...' can only be the last parameter.
  if (p->ls.t.token != ')') {
    do {
      switch (p->ls.t.token) {
        case TK_DOTS: dots = true; Next(p); break;
        case TK_NAME: NewLocalVar(p, CheckName(p), nparams++); break;
        default: ZvcSyntaxError(&p->ls, "<name> or '...' expected");
      }
    } while (!dots && TestNext(p, ','));
  }
  AdjustLocalVars(p, nparams);
  CheckLimit(p, fs->nactvar, VM_MAXARG_A, "parameters");
  fs->f->paramCount = uint8_t(fs->nactvar);
  fs->f->isVararg = dots ? 1 : 0;
  if (dots) CreateLocal(p, "arg");  // the extra arguments, numbered from 0, count in arg.n
  // Parameters, and arg when present, take the first registers.
  ReserveRegs(fs, fs->nactvar);
}

void Body(Parser* p, Exp* e, bool needself, int line) {
  FuncState* parent = p->fs;
  // The nested index becomes OpClosure's Bx, which limits how many functions one function can
  // contain.
  if (parent->f->nested.size() >= size_t(VM_MAXARG_BX)) ZvcErrorAt(&p->ls, line, "too many functions");
  ChunkFunction& f = parent->f->AddFunction();
  int index = int(parent->f->nested.size()) - 1;
  f.source.reset();  // the main function's source name is inherited
  f.lineDefined = line;
  FuncState nfs;
  OpenFunc(p, &nfs, &f);
  CheckNext(p, '(');
  // self is declared before the listed parameters, so it is parameter 0 and counts in paramCount.
  if (needself) CreateLocal(p, "self");
  ParList(p);
  CheckNext(p, ')');
  Chunk(p);
  CheckMatch(p, TK_END, TK_FUNCTION, line);
  CloseFunc(p);
  PushClosure(p, &nfs, index, e);
}

// Every value but the last goes to consecutive registers; the last stays pending in v so the
// caller decides how many results a trailing call gives. Returns the count.
int ExpList1(Parser* p, Exp* v) {
  int n = 1;
  Expr(p, v);
  while (TestNext(p, ',')) {
    Exp2NextReg(p->fs, v);
    Expr(p, v);
    n++;
  }
  return n;
}

// ---- Jump sites of the main chunk ----

std::vector<int> ActiveIds(FuncState* fs, int n) {
  std::vector<int> ids;
  for (int i = 0; i < n; i++) {
    const ChunkLocal& l = LocalAt(fs, i);
    ids.push_back(l.name && *l.name == kPaddingName ? -1 : fs->actvar[size_t(i)]);
  }
  return ids;
}

// Records a jump together with the active locals at that point; gosub passes nactvar as live and
// waiting commands pass 0.
void AddJumpSite(Parser* p, const std::string& label, int pc, int line, int live) {
  ZvcJumpSite site;
  site.label = label;
  site.pc = pc;
  site.line = line;
  site.region = p->region;
  site.actives = ActiveIds(p->fs, p->fs->nactvar);
  site.live = live;
  p->gosub->sites.push_back(site);
}

// Names arrive lower-cased from the lexer, so any capitalisation matches.
bool IsWaitingCommand(const std::string& name) { return name == "waitevent" || name == "whilemouseon"; }

// ---- Expressions ----

void FuncArgs(Parser* p, Exp* f) {
  FuncState* fs = p->fs;
  Exp args;
  int line = p->ls.t.line;
  switch (p->ls.t.token) {
    case '(':
      // lastLine is the line of the previous token; a '(' on a new line could start a new
      // statement, so it is refused rather than guessed.
      if (line != p->ls.lastLine) ZvcSyntaxError(&p->ls, "ambiguous syntax (function call x new statement)");
      Next(p);
      if (p->ls.t.token == ')') {
        args.k = VVOID;
      } else {
        ExpList1(p, &args);
        SetCallReturns(fs, &args, kMultRet);
      }
      CheckMatch(p, ')', '(', line);
      break;
    case '{': {
      Constructor(p, &args);
      break;
    }
    case TK_STRING:
      CodeString(p, &args, p->ls.t.text);
      Next(p);
      break;
    default: ZvcSyntaxError(&p->ls, "function arguments expected");
  }
  // The function sits in base and its arguments in base + 1 up to freereg - 1: with base 3 and
  // freereg 6, "f(a, b)" gives nparams 2 and B = 3.
  int base = f->info;
  int nparams;
  if (args.k == VCALL) {
    nparams = kMultRet;
  } else {
    if (args.k != VVOID) Exp2NextReg(fs, &args);
    nparams = fs->freereg - (base + 1);
  }
  InitExp(f, VCALL, CodeABC(fs, OpCall, base, nparams + 1, 0));
  FixLine(fs, line);
  // Only the function's register stays in use, to hold one result; SetCallReturns may change the
  // count later.
  fs->freereg = base + 1;  // the call leaves one result unless changed
}

void Field(Parser* p, Exp* v) {
  Exp key;
  Exp2AnyReg(p->fs, v);
  Next(p);  // skip the dot or colon
  CodeString(p, &key, CheckName(p));
  Indexed(p->fs, v, &key);
}

void Index(Parser* p, Exp* v) {
  Next(p);  // skip '['
  Expr(p, v);
  Exp2Val(p->fs, v);
  CheckNext(p, ']');
}

void PrefixExp(Parser* p, Exp* v) {
  switch (p->ls.t.token) {
    case TK_NAME: SingleVar(p, v); return;
    case '(': {
      int line = p->ls.t.line;
      Next(p);
      Expr(p, v);
      CheckMatch(p, ')', '(', line);
      DischargeVars(p->fs, v);
      return;
    }
    // Extra arguments are reachable only through the local table arg that ParList creates.
    case TK_DOTS:
      ZvcSyntaxError(&p->ls, "'...' is no value here: the extra arguments are in the table 'arg'");
    default: ZvcSyntaxError(&p->ls, "unexpected symbol");
  }
}

void PrimaryExp(Parser* p, Exp* v) {
  FuncState* fs = p->fs;
  // Tested before PrefixExp consumes the name token.
  bool waiting = p->ls.t.token == TK_NAME && IsWaitingCommand(p->ls.t.text);
  PrefixExp(p, v);
  // A site is recorded only when the name resolves to a global in the main function, and only for
  // the first call suffix: "waitevent()" counts, a local named waitevent does not, and in
  // "waitevent()()" only the first call is recorded.
  waiting = waiting && v->k == VGLOBAL && IsMain(p);
  for (bool first = true;; first = false) {
    switch (p->ls.t.token) {
      case '.': Field(p, v); break;
      case '[': {
        Exp key;
        Exp2AnyReg(fs, v);
        Index(p, &key);
        Indexed(fs, v, &key);
        break;
      }
      case ':': {
        Exp key;
        Next(p);
        CodeString(p, &key, CheckName(p));
        Self(fs, v, &key);
        FuncArgs(p, v);
        break;
      }
      case '(': case TK_STRING: case '{': {
        int line = p->ls.t.line;
        Exp2NextReg(fs, v);
        FuncArgs(p, v);
        // A waiting command may jump to any label; the compiler checks the
        // registers in use here against every label's code.
        if (first && waiting) AddJumpSite(p, "", v->info, line, 0);
        break;
      }
      default: return;
    }
  }
}

void SimpleExp(Parser* p, Exp* v) {
  FuncState* fs = p->fs;
  switch (p->ls.t.token) {
    // true and false compile as the numbers 1 and 0.
    case TK_NUMBER: InitExp(v, VK, NumberK(fs, p->ls.t.number)); break;
    case TK_STRING: CodeString(p, v, p->ls.t.text); break;
    case TK_NIL: InitExp(v, VNIL, 0); break;
    case TK_TRUE: InitExp(v, VK, NumberK(fs, 1)); break;
    case TK_FALSE: InitExp(v, VK, NumberK(fs, 0)); break;
    case TK_CONSTANT: {
      // Looked up by the lower-cased name without '#'.
      auto it = p->constants->find(p->ls.t.text);
      if (it == p->constants->end()) ZvcSyntaxError(&p->ls, "unknown constant");
      if (it->second.isString) {
        CodeString(p, v, it->second.text);
      } else {
        InitExp(v, VK, NumberK(fs, it->second.number));
      }
      break;
    }
    case '{': {
      Constructor(p, v);
      return;
    }
    case TK_FUNCTION: {
      int line = p->ls.t.line;
      Next(p);
      Body(p, v, false, line);
      return;
    }
    default: PrimaryExp(p, v); return;
  }
  // Only the single-token cases reach here; the others consume their own tokens and return early.
  Next(p);
}

UnOpr GetUnOpr(int op) {
  switch (op) {
    case TK_NOT: return OPR_NOT;
    case '-': return OPR_MINUS;
    case '~': return OPR_BNOT;
    default: return OPR_NOUNOPR;
  }
}

BinOpr GetBinOpr(int op) {
  switch (op) {
    case '+': return OPR_ADD;
    case '-': return OPR_SUB;
    case '*': return OPR_MUL;
    case '/': return OPR_DIV;
    case TK_IDIV: return OPR_IDIV;
    case '%': return OPR_MOD;
    case TK_SHL: return OPR_SHL;
    case TK_SHR: return OPR_SHR;
    case '|': return OPR_BOR;
    case '&': return OPR_BAND;
    case '~': return OPR_BXOR;
    case '^': return OPR_POW;
    case TK_CONCAT: return OPR_CONCAT;
    case TK_NE: return OPR_NE;
    case TK_EQ: return OPR_EQ;
    case '<': return OPR_LT;
    case TK_LE: return OPR_LE;
    case '>': return OPR_GT;
    case TK_GE: return OPR_GE;
    case TK_AND: return OPR_AND;
    case TK_OR: return OPR_OR;
    default: return OPR_NOBINOPR;
  }
}

// Left and right priority per BinOpr.
const struct {
  int left, right;
} kPriority[] = {
    {10, 10}, {10, 10},                  // + -
    {11, 11}, {11, 11}, {11, 11}, {11, 11},  // * / // %
    {7, 7}, {7, 7},                      // << >>
    {4, 4}, {6, 6}, {5, 5},              // | & ~
    {14, 13},                            // ^ (right associative)
    {9, 8},                              // .. (right associative)
    {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3},  // ~= == < <= > >=
    {2, 2}, {1, 1}                       // and or
};

// Precedence climbing takes an operator only when its left priority beats limit, and parses the
// right operand with the right priority. In "a-b-c" the inner call has limit 10 and stops at '-'
// (10), giving (a-b)-c. In "a..b..c" the right priority is 8, so the inner call takes '..' (9),
// giving a..(b..c). Returns the first operator not consumed.
BinOpr SubExpr(Parser* p, Exp* v, int limit) {
  EnterLevel(p);
  UnOpr uop = GetUnOpr(p->ls.t.token);
  if (uop != OPR_NOUNOPR) {
    Next(p);
    SubExpr(p, v, kUnaryPriority);
    Prefix(p->fs, uop, v);
  } else {
    SimpleExp(p, v);
  }
  BinOpr op = GetBinOpr(p->ls.t.token);
  while (op != OPR_NOBINOPR && kPriority[op].left > limit) {
    Exp v2;
    Next(p);
    // Infix handles the left operand before the right one is parsed, which and/or need for their
    // jumps.
    Infix(p->fs, op, v);
    BinOpr nextop = SubExpr(p, &v2, kPriority[op].right);
    Posfix(p->fs, op, v, &v2);
    op = nextop;
  }
  LeaveLevel(p);
  return op;
}

void Expr(Parser* p, Exp* v) { SubExpr(p, v, 0); }

// ---- Table constructors ----

void RecField(Parser* p, ConsControl* cc) {
  FuncState* fs = p->fs;
  int reg = fs->freereg;
  Exp key, val;
  if (p->ls.t.token == TK_NAME) {
    CheckLimit(p, cc->nh, 1 << 30, "items in a constructor");
    cc->nh++;
    CodeString(p, &key, CheckName(p));
  } else {
    Index(p, &key);
  }
  CheckNext(p, '=');
  // The key becomes an RK operand before the value is parsed, so a key register sits below the
  // value's.
  int rkkey = Exp2RK(fs, &key);
  Expr(p, &val);
  CodeABC(fs, OpSetTable, cc->t->info, rkkey, Exp2RK(fs, &val));
  // Frees the temporaries, leaving only the table's register in use.
  fs->freereg = reg;
}

// Called before each new item: it moves the pending list item to the next register and, once
// kFieldsPerFlush items wait, stores them with OpSetList and resets the registers to just above
// the table.
void CloseListField(FuncState* fs, ConsControl* cc) {
  if (cc->v.k == VVOID) return;
  Exp2NextReg(fs, &cc->v);
  cc->v.k = VVOID;
  if (cc->tostore == kFieldsPerFlush) {
    CodeABx(fs, OpSetList, cc->t->info, cc->na - 1);  // stores from index na - 32
    cc->tostore = 0;
    fs->freereg = cc->t->info + 1;
  }
}

// A trailing call such as "{1, f()}" contributes all its results through OpSetListOpen; otherwise
// the remaining items are stored. Bx is na - 1.
void LastListField(FuncState* fs, ConsControl* cc) {
  if (cc->tostore == 0) return;
  if (cc->v.k == VCALL) {
    SetCallReturns(fs, &cc->v, kMultRet);
    CodeABx(fs, OpSetListOpen, cc->t->info, cc->na - 1);
  } else {
    if (cc->v.k != VVOID) Exp2NextReg(fs, &cc->v);
    CodeABx(fs, OpSetList, cc->t->info, cc->na - 1);
  }
  fs->freereg = cc->t->info + 1;
}

void ListField(Parser* p, ConsControl* cc) {
  Expr(p, &cc->v);
  CheckLimit(p, cc->na + 1, VM_MAXARG_BX, "items in a constructor");
  cc->na++;
  cc->tostore++;
}

void Constructor(Parser* p, Exp* t) {
  FuncState* fs = p->fs;
  int line = p->ls.t.line;
  int pc = CodeABC(fs, OpNewTable, 0, 0, 0);
  ConsControl cc;
  cc.t = t;
  InitExp(t, VRELOCABLE, pc);
  InitExp(&cc.v, VVOID, 0);
  Exp2NextReg(fs, t);
  CheckNext(p, '{');
  do {
    if (p->ls.t.token == '}') break;
    CloseListField(fs, &cc);
    switch (p->ls.t.token) {
      case TK_NAME:
        // A name may begin "name = value" or an expression, and one token of lookahead decides
        // which.
        ZvcLookahead(&p->ls);
        if (p->ls.ahead.token != '=') {
          ListField(p, &cc);
        } else {
          RecField(p, &cc);
        }
        break;
      case '[': RecField(p, &cc); break;
      default: ListField(p, &cc); break;
    }
  } while (TestNext(p, ',') || TestNext(p, ';'));
  CheckMatch(p, '}', '{', line);
  LastListField(fs, &cc);
  // Sizes: list items from index 0 (index 0 lives in the hash part).
  int nh = cc.nh + (cc.na > 0 ? 1 : 0);
  int log2 = 0;
  while (log2 < 24 && (1 << log2) < nh) log2++;
  VmInstruction& i = fs->f->code[size_t(pc)];
  i = SetArgB(i, TableSizeB(unsigned(cc.na)));
  i = SetArgC(i, nh == 0 ? 0 : log2);
}

// ---- Statements ----

void EnterBlock(FuncState* fs, zvc::Block* bl, bool isbreakable) {
  bl->breaklist = kNoJump;
  bl->isbreakable = isbreakable;
  // Locals declared after this point belong to the block, and LeaveBlock drops them back to this
  // count.
  bl->nactvar = fs->nactvar;
  bl->upval = false;
  bl->previous = fs->bl;
  fs->bl = bl;
}

void LeaveBlock(FuncState* fs) {
  zvc::Block* bl = fs->bl;
  fs->bl = bl->previous;
  RemoveVars(fs, bl->nactvar);
  // OpClose comes before the break target, so breaks land after it; BreakJump emits its own close.
  if (bl->upval) CodeABC(fs, OpClose, bl->nactvar, 0, 0);
  fs->freereg = fs->nactvar;
  PatchToHere(fs, bl->breaklist);
}

void BlockStat(Parser* p) {
  zvc::Block bl;
  EnterBlock(p->fs, &bl, false);
  Chunk(p);
  LeaveBlock(p->fs);
}

// Copies a local that an earlier target of a multiple assignment uses as
// table or key, so that the assignment does not change it too early.
void CheckConflict(Parser* p, LhsAssign* lh, Exp* v) {
  // For "a[i], i = 1, 2", targets are stored last first, so i would change before a[i] is written;
  // the old i is copied to a new register and a[i] takes its key from there.
  FuncState* fs = p->fs;
  int extra = fs->freereg;
  bool conflict = false;
  for (; lh; lh = lh->prev) {
    if (lh->v.k == VINDEXED) {
      if (lh->v.info == v->info) {
        conflict = true;
        lh->v.info = extra;
      }
      if (lh->v.aux == v->info) {
        conflict = true;
        lh->v.aux = extra;
      }
    }
  }
  if (conflict) {
    CodeABC(fs, OpMove, fs->freereg, v->info, 0);
    ReserveRegs(fs, 1);
  }
}

void Assignment(Parser* p, LhsAssign* lh, int nvars) {
  Exp e;
  // Only kinds from VLOCAL to VINDEXED in the Exp kind order can be assigned to, so "f() = 1"
  // fails here.
  if (lh->v.k < VLOCAL || lh->v.k > VINDEXED) ZvcSyntaxError(&p->ls, "syntax error");
  if (TestNext(p, ',')) {
    LhsAssign nv;
    nv.prev = lh;
    PrimaryExp(p, &nv.v);
    if (nv.v.k == VLOCAL) CheckConflict(p, lh, &nv.v);
    CheckLimit(p, nvars, kMaxVars, "variables in an assignment");
    Assignment(p, &nv, nvars + 1);
  } else {
    CheckNext(p, '=');
    int nexps = ExpList1(p, &e);
    if (nexps != nvars) {
      AdjustAssign(p, nvars, nexps, &e);
      // In "a, b = 1, 2, 3" all three values are placed, so one register is released.
      if (nexps > nvars) p->fs->freereg -= nexps - nvars;  // drop the extra values
    } else {
      // With equal counts the last value is stored directly, and a call is cut to one result.
      SetCallReturns(p->fs, &e, 1);
      StoreVar(p->fs, &lh->v, &e);
      return;
    }
  }
  // Each earlier target takes the value in the top register; the recursion unwinds from the last
  // target to the first.
  InitExp(&e, VNONRELOC, p->fs->freereg - 1);
  StoreVar(p->fs, &lh->v, &e);
}

// Returns the jumps taken when the condition is false; the caller aims them past the block, or
// back to the loop start for repeat.
int Cond(Parser* p) {
  Exp v;
  Expr(p, &v);
  DischargeVars(p->fs, &v);
  if (v.k == VNIL || (v.k == VK && IsFalseConstant(p->fs, v.info)))
    Concat(p->fs, &v.f, Jump(p->fs));  // the last operand is always false
  else
    GoIfTrue(p->fs, &v);
  PatchToHere(p->fs, v.t);  // a true condition goes on with the code that follows
  return v.f;
}

// Jumps out of the innermost loop, closing the upvalues of the blocks it leaves.
void BreakJump(Parser* p) {
  FuncState* fs = p->fs;
  zvc::Block* bl = fs->bl;
  bool upval = false;
  // Walks to the innermost breakable block and notes whether any block it leaves captured a local.
  while (bl && !bl->isbreakable) {
    upval |= bl->upval;
    bl = bl->previous;
  }
  if (!bl) ZvcSyntaxError(&p->ls, "no loop to break");
  if (upval) CodeABC(fs, OpClose, bl->nactvar, 0, 0);
  Concat(fs, &bl->breaklist, Jump(fs));
}

void BreakStat(Parser* p) {
  Next(p);
  BreakJump(p);
}

void WhileStat(Parser* p, int line) {
  FuncState* fs = p->fs;
  zvc::Block bl;
  Next(p);
  // The body's final jump returns here, so the condition is tested again on every round.
  int whileinit = GetLabel(fs);
  int condexit = Cond(p);
  EnterBlock(fs, &bl, true);
  CheckNext(p, TK_DO);
  BlockStat(p);
  PatchList(fs, Jump(fs), whileinit);
  CheckMatch(p, TK_END, TK_WHILE, line);
  LeaveBlock(fs);
  // A false condition leaves the loop at the same place as a break.
  PatchToHere(fs, condexit);
}

// The condition sees the locals of the loop's body.
void RepeatStat(Parser* p, int line) {
  FuncState* fs = p->fs;
  int repeatInit = GetLabel(fs);
  zvc::Block loop, scope;
  EnterBlock(fs, &loop, true);
  EnterBlock(fs, &scope, false);
  Next(p);
  Chunk(p);
  CheckMatch(p, TK_UNTIL, TK_REPEAT, line);
  int condexit = Cond(p);
  // Without captured locals, a false condition jumps straight back to the loop start.
  if (!scope.upval) {
    LeaveBlock(fs);
    PatchList(fs, condexit, repeatInit);
  } else {
    // A captured local must be closed on both ways out.
    BreakJump(p);
    PatchToHere(fs, condexit);
    LeaveBlock(fs);
    PatchList(fs, Jump(fs), repeatInit);
  }
  LeaveBlock(fs);
}

void Exp1(Parser* p) {
  Exp e;
  Expr(p, &e);
  // Forces the value into the next register, so the for expressions fill consecutive registers.
  Exp2NextReg(p->fs, &e);
}

void ForBody(Parser* p, int base, int line, int nvars, bool isnum) {
  FuncState* fs = p->fs;
  zvc::Block bl;
  AdjustLocalVars(p, nvars);
  CheckNext(p, TK_DO);
  EnterBlock(fs, &bl, true);
  int prep = GetLabel(fs);
  BlockStat(p);
  // prep - 1 is the instruction just before the body (the Jump in ForNum or OpTableForPrep in
  // ForList); it is aimed at the loop instruction emitted next, so the first test runs before the
  // body.
  PatchToHere(fs, prep - 1);
  // C = nvars - 3 counts the user variables after the first: "for k, v in" has nvars 4 and C 1.
  int endfor = isnum ? CodeAsBx(fs, OpForLoop, base, kNoJump) : CodeABC(fs, OpTableForLoop, base, 0, nvars - 3);
  FixLine(fs, line);  // the loop instruction belongs to the line of 'for'
  // OpForLoop jumps back itself; the generic loop needs an extra jump after OpTableForLoop.
  PatchList(fs, isnum ? endfor : Jump(fs), prep);
  LeaveBlock(fs);
}

void ForNum(Parser* p, const std::string& varname, int line) {
  FuncState* fs = p->fs;
  // The loop variable, limit and step take base, base + 1 and base + 2.
  int base = fs->freereg;
  NewLocalVar(p, varname, 0);
  NewLocalVar(p, "(for limit)", 1);
  NewLocalVar(p, "(for step)", 2);
  CheckNext(p, '=');
  Exp1(p);  // initial value
  CheckNext(p, ',');
  Exp1(p);  // limit
  if (TestNext(p, ',')) {
    Exp1(p);  // step
  } else {
    CodeABx(fs, OpLoadConstant, fs->freereg, NumberK(fs, 1));
    ReserveRegs(fs, 1);
  }
  // For "for i = 1, 3" the start becomes 1 - 1 = 0, and the first OpForLoop raises it to 1 before
  // comparing with the limit.
  CodeABC(fs, OpSubtract, fs->freereg - 3, fs->freereg - 3, fs->freereg - 1);  // the loop adds it back first
  Jump(fs);
  ForBody(p, base, line, 3, true);
}

void ForList(Parser* p, const std::string& indexname) {
  FuncState* fs = p->fs;
  Exp e;
  int nvars = 0;
  int base = fs->freereg;
  // Generator, state and the first name fill base to base + 2, and further names follow.
  NewLocalVar(p, "(for generator)", nvars++);
  NewLocalVar(p, "(for state)", nvars++);
  NewLocalVar(p, indexname, nvars++);
  while (TestNext(p, ',')) NewLocalVar(p, CheckName(p), nvars++);
  CheckNext(p, TK_IN);
  int line = p->ls.t.line;
  // Missing values are filled with nil and surplus ones dropped, so "for k in f" works with a
  // single expression.
  AdjustAssign(p, nvars, ExpList1(p, &e), &e);
  CheckStack(fs, 3);  // room to call the generator
  CodeAsBx(fs, OpTableForPrep, base, kNoJump);
  ForBody(p, base, line, nvars, false);
}

void ForStat(Parser* p, int line) {
  FuncState* fs = p->fs;
  zvc::Block bl;
  // This outer block bounds the loop variables; ForBody opens the breakable block inside it.
  EnterBlock(fs, &bl, false);  // scope of the loop variables
  Next(p);
  std::string varname = CheckName(p);
  switch (p->ls.t.token) {
    case '=': ForNum(p, varname, line); break;
    case ',': case TK_IN: ForList(p, varname); break;
    default: ZvcSyntaxError(&p->ls, "'=' or 'in' expected");
  }
  CheckMatch(p, TK_END, TK_FOR, line);
  LeaveBlock(fs);
}

void TestThenBlock(Parser* p, int* escape) {
  Next(p);  // skip IF or ELSEIF
  *escape = Cond(p);
  CheckNext(p, TK_THEN);
  BlockStat(p);
}

// escapelist collects jumps from the end of each branch to after the whole statement, and each
// false list is aimed at the next elseif or else.
void IfStat(Parser* p, int line) {
  FuncState* fs = p->fs;
  int flist;
  int escapelist = kNoJump;
  TestThenBlock(p, &flist);
  while (p->ls.t.token == TK_ELSEIF) {
    Concat(fs, &escapelist, Jump(fs));
    PatchToHere(fs, flist);
    TestThenBlock(p, &flist);
  }
  if (p->ls.t.token == TK_ELSE) {
    Concat(fs, &escapelist, Jump(fs));
    PatchToHere(fs, flist);
    Next(p);
    BlockStat(p);
  } else {
    // With no else, a false last condition also leaves the statement.
    Concat(fs, &escapelist, flist);
  }
  PatchToHere(fs, escapelist);
  CheckMatch(p, TK_END, TK_IF, line);
}

void LocalFunc(Parser* p) {
  FuncState* fs = p->fs;
  Exp v, b;
  // The local is active before the body is parsed, so the function can call itself by name;
  // startPc is moved past the store afterwards.
  NewLocalVar(p, CheckName(p), 0);
  InitExp(&v, VLOCAL, fs->freereg);
  ReserveRegs(fs, 1);
  AdjustLocalVars(p, 1);
  Body(p, &b, false, p->ls.t.line);
  StoreVar(fs, &v, &b);
  LocalAt(fs, fs->nactvar - 1).startPc = Pc(fs);  // debug information sees it from here
}

void LocalStat(Parser* p) {
  int nvars = 0;
  int nexps;
  Exp e;
  do {
    NewLocalVar(p, CheckName(p), nvars++);
  } while (TestNext(p, ','));
  if (TestNext(p, '=')) {
    nexps = ExpList1(p, &e);
  } else {
    e.k = VVOID;
    nexps = 0;
  }
  // The values are placed before the new locals become active, so the expressions cannot see them.
  AdjustAssign(p, nvars, nexps, &e);
  AdjustLocalVars(p, nvars);
}

bool FuncName(Parser* p, Exp* v) {
  bool needself = false;
  // "function a.b:c()" reads a, indexes b, then c, and the colon sets needself so the body gets
  // self.
  SingleVar(p, v);
  while (p->ls.t.token == '.') Field(p, v);
  if (p->ls.t.token == ':') {
    needself = true;
    Field(p, v);
  }
  return needself;
}

void FuncStat(Parser* p, int line) {
  Exp v, b;
  Next(p);
  bool needself = FuncName(p, &v);
  Body(p, &b, needself, line);
  StoreVar(p->fs, &v, &b);
  FixLine(p->fs, line);
}

void ExprStat(Parser* p) {
  LhsAssign v;
  PrimaryExp(p, &v.v);
  if (v.v.k == VCALL) {
    SetCallReturns(p->fs, &v.v, 0);  // a call statement keeps no results
  } else {
    v.prev = nullptr;
    Assignment(p, &v, 1);
  }
}

// Ends the code of the current label: its padding locals are dropped when
// nothing was declared above them.
void EndRegion(Parser* p) {
  FuncState* fs = p->fs;
  // Padding stays if the label's code declared locals above it: with padding at 2..4, another
  // local makes nactvar 6 rather than 5.
  if (p->paddingCount > 0 && fs->nactvar == p->paddingStart + p->paddingCount) {
    RemoveVars(fs, p->paddingStart);
    fs->freereg = fs->nactvar;
  }
  p->paddingCount = 0;
  p->region++;
}

// Returns whether the statement must be the last of its block.
bool RetStat(Parser* p) {
  FuncState* fs = p->fs;
  int line = p->ls.t.line;
  Next(p);
  // "return gosub" returns false, so statements may follow it; a plain return must end its block.
  if (p->ls.t.token == TK_GOSUB) {
    if (!IsMain(p)) ZvcErrorAt(&p->ls, line, "'return gosub' is only allowed in the main chunk");
    Next(p);
    // Operands A 0, B 0, C 1; this is the only place that sets C on OpReturn.
    CodeABC(fs, OpReturn, 0, 0, 1);
    if (IsMainTopLevel(p)) EndRegion(p);
    return false;
  }
  Exp e;
  int first, nret;
  // An empty return is recognised by what follows it: a block end, ';' or a label.
  if (BlockFollow(p->ls.t.token) || p->ls.t.token == ';' || p->ls.t.token == TK_DBCOLON) {
    first = nret = 0;
  } else {
    nret = ExpList1(p, &e);
    if (e.k == VCALL) {
      SetCallReturns(fs, &e, kMultRet);
      // "return f(x)" becomes a tail call; "return f(x), y" and "return y, f(x)" do not.
      if (nret == 1) {
        VmInstruction& i = GetCode(fs, &e);
        i = SetOpcode(i, OpTailCall);
      }
      // Several values start at the first register above the locals, where ExpList1 placed them.
      first = fs->nactvar;
      nret = kMultRet;
    } else if (nret == 1) {
      first = Exp2AnyReg(fs, &e);
    } else {
      Exp2NextReg(fs, &e);
      first = fs->nactvar;
    }
  }
  CodeABC(fs, OpReturn, first, nret + 1, 0);
  if (IsMainTopLevel(p)) EndRegion(p);
  return true;
}

void LabelStat(Parser* p) {
  FuncState* fs = p->fs;
  int line = p->ls.t.line;
  if (!IsMainTopLevel(p)) ZvcErrorAt(&p->ls, line, "labels are only allowed at the top level of the main chunk");
  Next(p);
  std::string name = CheckName(p);
  CheckNext(p, TK_DBCOLON);
  // Names are lower-cased, so "Foo" and "foo" count as the same label.
  for (const ZvcLabelRecord& l : p->gosub->labels) {
    if (l.name == name) {
      ZvcErrorAt(&p->ls, line, "label '" + name + "' already defined at line " + std::to_string(l.line));
    }
  }
  // The previous region ends first, so this label records the new region number.
  EndRegion(p);
  ZvcLabelRecord label;
  label.name = name;
  label.pc = GetLabel(fs);
  label.line = line;
  label.region = p->region;
  label.actives = ActiveIds(fs, fs->nactvar);
  label.nlocals = int(fs->f->locals.size());
  p->gosub->labels.push_back(label);
  // Padding locals keep the label's code above the registers in use where
  // it is jumped to from.
  auto it = p->floors->find(name);
  int floor = it == p->floors->end() ? 0 : it->second;
  // With floor 5 and nactvar 2, three padding locals take registers 2, 3 and 4, and the label's
  // own locals start at register 5.
  if (floor > fs->nactvar) {
    int n = floor - fs->nactvar;
    p->paddingStart = fs->nactvar;
    p->paddingCount = n;
    for (int i = 0; i < n; i++) NewLocalVar(p, kPaddingName, i);
    ReserveRegs(fs, n);
    AdjustLocalVars(p, n);
  }
}

void GosubStat(Parser* p) {
  FuncState* fs = p->fs;
  int line = p->ls.t.line;
  if (!IsMain(p)) ZvcErrorAt(&p->ls, line, "gosub is only allowed in the main chunk");
  Next(p);
  std::string name = CheckName(p);
  // A jump flagged with VM_GOSUB_FLAG and displacement 0.
  int pc = Code(fs, CreateJump(0, VM_GOSUB_FLAG), line);  // target set once the labels are known
  GetLabel(fs);  // the return lands on the next instruction
  // live is nactvar here, while waiting-command sites pass 0.
  AddJumpSite(p, name, pc, line, fs->nactvar);
}

// Returns true only for break and a plain return, which must end their block.
bool Statement(Parser* p) {
  int line = p->ls.t.line;
  switch (p->ls.t.token) {
    case TK_IF: IfStat(p, line); return false;
    case TK_WHILE: WhileStat(p, line); return false;
    case TK_DO:
      Next(p);
      BlockStat(p);
      CheckMatch(p, TK_END, TK_DO, line);
      return false;
    case TK_FOR: ForStat(p, line); return false;
    case TK_REPEAT: RepeatStat(p, line); return false;
    case TK_FUNCTION: FuncStat(p, line); return false;
    case TK_LOCAL:
      Next(p);
      if (TestNext(p, TK_FUNCTION)) {
        LocalFunc(p);
      } else {
        LocalStat(p);
      }
      return false;
    case TK_RETURN: return RetStat(p);
    case TK_BREAK: BreakStat(p); return true;
    case TK_DBCOLON: LabelStat(p); return false;
    case TK_GOSUB: GosubStat(p); return false;
    default: ExprStat(p); return false;
  }
}

void Chunk(Parser* p) {
  bool islast = false;
  EnterLevel(p);
  while (!islast && !BlockFollow(p->ls.t.token)) {
    islast = Statement(p);
    TestNext(p, ';');
    // Temporaries are freed after each statement; only active locals keep registers.
    p->fs->freereg = p->fs->nactvar;
    // A label may follow a return at the top level of the main chunk.
    if (islast && IsMainTopLevel(p) && p->ls.t.token == TK_DBCOLON) islast = false;
  }
  LeaveLevel(p);
}

}  // namespace

// Compiles source as the main function into main and fills gosub with labels and jump sites; any
// error is thrown as ZvcError.
void ZvcParseChunk(const std::string& source, const std::string& chunkName,
                   const ZvcConstantTable& constants, const std::map<std::string, int>& floors,
                   ChunkFunction* main, ZvcGosubInfo* gosub) {
  Parser p;
  ZvcLexerInit(&p.ls, &source, chunkName);
  p.constants = &constants;
  p.floors = &floors;
  p.gosub = gosub;
  main->source = chunkName;
  main->lineDefined = 0;
  main->paramCount = 0;
  main->isVararg = 0;
  FuncState fs;
  OpenFunc(&p, &fs, main);
  // The lexer holds no current token until this first Next.
  Next(&p);
  Chunk(&p);
  // Chunk stops at any block-ending token, so a stray "end" or "until" at the top level is
  // reported here.
  if (p.ls.t.token != TK_EOS) ZvcSyntaxError(&p.ls, "'<eof>' expected");
  CloseFunc(&p);
}
