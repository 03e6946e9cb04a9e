// The interpreter loop: runs script functions instruction by instruction.
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/error_codes.h"
#include "vm/call.h"
#include "vm/debug.h"
#include "vm/divisor_magic.h"
#include "vm/error.h"
#include "vm/field_access.h"
#include "vm/gc.h"
#include "vm/opcodes.h"
#include "vm/string.h"
#include "vm/table.h"

// A native function returned an error code: the player decides whether it is
// raised; without a player it always is.
static void CommandFailed(VmThread* L, uint32_t code) {
  if (vmHostHooks.RaiseCommandError != nullptr) {
    vmHostHooks.RaiseCommandError(L, code);
    return;
  }
  vmEngine.LastError = int32_t(code);
  if (L->frame > L->frames) vmEngine.CurrentLine = VmCurrentLine(L, L->frame - 1);
  ThrowError(L, int32_t(code));
}

// The line event rule for a line hook that traces every step, before the
// instruction at pc - 1 of p runs: an event is due on the function's first
// instruction, on a line other than that of the instruction traced last in
// this frame, and at a position not beyond it (a backward jump). The
// instruction becomes the one traced last; *line receives its line.
static inline bool LineEventDue(VmThread* L, const VmProto* p, const VmInstruction* pc, int* line) {
  VmCallFrame* frame = L->frame;
  const VmInstruction* last = frame->savedPc;
  frame->savedPc = pc;
  ptrdiff_t npc = pc - p->code - 1;
  int newLine = npc < p->lineInfoCount ? p->lineInfo[npc] : 0;
  *line = newLine;
  if (pc <= last || npc == 0) return true;
  ptrdiff_t lastPc = last - p->code - 1;
  return newLine != (lastPc >= 0 && lastPc < p->lineInfoCount ? p->lineInfo[lastPc] : 0);
}

// Every other case of the line and count hooks, before the instruction at
// pc - 1 of p runs: the count hook, the first line event after VmSetHook
// (which only starts tracing), and the on-request line hook.
static void TraceExecution(VmThread* L, const VmProto* p, const VmInstruction* pc) {
  uint8_t mask = L->hookMask;
  // Only the count hook counts, and only down to its event: a line hook
  // that runs for hours must not drive the count into an overflow.
  if ((mask & VM_MASK_COUNT) && L->hookCount > 0 && --L->hookCount == 0) {
    L->hookCount = L->hookCountBase;
    VmCallHook(L, VM_HOOK_COUNT, -1);
    return;
  }
  if (!(mask & VM_MASK_LINE)) return;
  int line;
  if (mask & VM_MASK_ON_REQUEST) {
    // A request made while the hook runs is served by the next step.
    std::atomic<int32_t>& trap = vmEngine.HookTrap;
    if (!(trap.load(std::memory_order_relaxed) & VM_TRAP_REQUEST) || !L->hooksAllowed) return;
    trap.fetch_and(~VM_TRAP_REQUEST, std::memory_order_acquire);
    ptrdiff_t npc = pc - p->code - 1;
    VmCallLineHook(L, npc < p->lineInfoCount ? p->lineInfo[npc] : 0);
    return;
  }
  if (!L->hooksInitialised) {
    VmInitHooks(L);
    return;
  }
  if (LineEventDue(L, p, pc, &line)) VmCallLineHook(L, line);
}

// A request for on-request hooks reached a thread without hooks.
static void DropHookRequest() {
  vmEngine.HookTrap.fetch_and(~VM_TRAP_REQUEST, std::memory_order_relaxed);
}

void VmEndGosubEntries(int firstFrame) {
  // Entries of ending frames lie on top, above any entry of an older frame
  // (an entry under an ended one can never be popped again).
  for (int d = vmEngine.GosubDepth - 1; d >= 0; d--) {
    VmGosubEntry* e = &vmEngine.GosubStack[d];
    if (e->frameIndex < firstFrame) break;
    e->frameIndex = -1;
    e->proto = nullptr;
  }
}

// Stops the activation early: pops the frames it pushed back to its entry
// frame and closes their upvalues.
static VmValue* StopActivation(VmThread* L, VmCallFrame* entry) {
  VmEndGosubEntries(VmFrameIndex(L, entry));
  VmCloseUpvalues(L, entry->base);
  L->frame = entry;
  L->base = entry->base;
  entry->state = VM_FRAME_SAVEDPC;
  return nullptr;
}

#define VM_LIKELY(x) __builtin_expect(!!(x), 1)
#define VM_UNLIKELY(x) __builtin_expect(!!(x), 0)

// A number truncated toward zero when that is a 32-bit integer other than
// INT32_MIN; INT32_MIN for every other number, NaN included. Where the
// processor's conversion behaves so, it is that one instruction.
static inline int32_t TruncateOrMin(double d) {
#if defined(__SSE2__)
  return _mm_cvttsd_si32(_mm_set_sd(d));
#else
  return d > -2147483648.0 && d < 2147483648.0 ? int32_t(d) : INT32_MIN;
#endif
}

// A number truncated toward zero when that is a whole number from 0 to
// INT32_MAX; a greater one for every other number, NaN included. Where the
// processor's conversion to 64 bits behaves so, it is that one instruction.
static inline uint64_t TruncateOrAbove(double d) {
#if defined(__SSE2__) && defined(__x86_64__)
  return uint64_t(_mm_cvttsd_si64(_mm_set_sd(d)));
#else
  return d > -1.0 && d < 2147483648.0 ? uint64_t(int32_t(d)) : UINT64_MAX;
#endif
}

// Whether a number is an integer key n of a table's array part.
static inline bool IsArrayIndex(const VmTable* t, double key, uint32_t* n) {
  *n = uint32_t(TruncateOrMin(key));
  return *n - 1 < uint32_t(t->arraySize) && double(*n) == key;
}


// Integer quotient and remainder are computed in the loop when the dividend
// truncates to a 32-bit integer (other than INT32_MIN) and the divisor to a
// positive one; VmArithNumbers has every other case (division by zero,
// saturation, the divisor -1).
#define INTEGER_DIVISION(op, expression)                            \
  (VM_LIKELY((x = TruncateOrMin(a)) != INT32_MIN && (d = TruncateOrMin(b)) >= 1) \
       ? double(expression)                                          \
       : ARITH_NUMBERS(op))

// The constants as RK operands see them: the address of K[0] less 250 slots,
// so that both kinds of operand are a start address plus x slots. Formed
// on integers: the start itself points at no value.
static inline uintptr_t ConstantsForOperands(const VmValue* k) {
  return reinterpret_cast<uintptr_t>(k) - uintptr_t(VM_RK_CONSTANT) * sizeof(VmValue);
}
// The constants' quick divisors the same way: an RK operand's scaled offset
// finds a constant's quick divisor from there.
static inline uintptr_t QuickDivisorsForOperands(const VmQuickDivisor* q) {
  static_assert(sizeof(VmQuickDivisor) == sizeof(VmValue), "indexed as the constants are");
  return reinterpret_cast<uintptr_t>(q) - uintptr_t(VM_RK_CONSTANT) * sizeof(VmQuickDivisor);
}
// RK[x]: the start is chosen without a branch (the many uses of one opcode
// would make one hard to predict), then x slots are added.
static inline VmValue* RegisterOrConstant(VmValue* base, uintptr_t constants, int x) {
  uintptr_t start = x >= VM_RK_CONSTANT ? constants : reinterpret_cast<uintptr_t>(base);
  return reinterpret_cast<VmValue*>(start + uintptr_t(x) * sizeof(VmValue));
}
// The same from the operand's field at bit `pos`, taken out already scaled
// to bytes.
static inline VmValue* ScaledOperand(VmValue* base, uintptr_t constants, VmInstruction i, int pos) {
  uint32_t offset = (i >> (pos - 4)) & (0x1FFu << 4);
  if (offset >= VM_RK_CONSTANT * sizeof(VmValue)) return reinterpret_cast<VmValue*>(constants + offset);
  return reinterpret_cast<VmValue*>(reinterpret_cast<uintptr_t>(base) + offset);
}
// K[x].
static inline VmValue* Constant(uintptr_t constants, int x) {
  return RegisterOrConstant(nullptr, constants, x + VM_RK_CONSTANT);
}
// A cached event's tag method (events 0 to 4) is absent: the known-absent
// bit answers without a call.
static inline bool NoTagMethod(VmThread* L, VmTable* mt, int event) {
  return mt == nullptr || (mt->flags & (1u << event)) != 0 || VmFastTagMethod(L, mt, event) == nullptr;
}

// Copies a value field by field. A register written a moment ago was
// written so (VmSetNumber and its kind), and one load of all 16 bytes could
// not take its bytes from those two pending stores: it would wait for them
// to reach the cache.
static inline void CopyValue(VmValue* to, const VmValue* from) {
  int32_t tag = from->tag;
  uint64_t payload;
  std::memcpy(&payload, &from->n, sizeof payload);
  to->tag = tag;
  std::memcpy(&to->n, &payload, sizeof payload);
}

// Both values are numbers.
static inline bool BothNumbers(const VmValue* a, const VmValue* b) {
  return VM_LIKELY(a->tag == VM_TNUMBER && b->tag == VM_TNUMBER);
}

#define RA(i) (base + GetArgA(i))
#define RB(i) (base + GetArgB(i))
#define RKB(i) ScaledOperand(base, constants, i, VM_POS_B)
#define RKC(i) ScaledOperand(base, constants, i, VM_POS_C)
#define KBX(i) Constant(constants, GetArgBx(i))
// The position lives in pc. livePc, which the running frame points to,
// receives it before every call out of the loop that may look at it: hooks,
// errors, native functions, tag methods, collections.
#define SAVEPC() (livePc = pc)
// Runs code that may call out and move the stack, then reloads the base.
#define PROTECT(x) do { SAVEPC(); x; base = L->base; } while (0)
#define RAISE(code) do { SAVEPC(); VmRaiseError(L, code); } while (0)
// VmArithNumbers for the cases the loop leaves to it (it may raise).
#define ARITH_NUMBERS(op) (SAVEPC(), VmArithNumbers(L, op, a, b))
// Jumps. The offsets are formed in pointer width from the unsigned fields,
// so that their bias folds into one address computation.
#define JUMP_SBX(i) (pc += ptrdiff_t(uint32_t(GetArgBx(i))) - VM_MAXARG_SBX)
#define JUMP_FIELD(i) (pc += ptrdiff_t(uint32_t(GetJumpField(i))) - VM_JUMP_BIAS)
#define TAKE_FOLLOWING_JUMP() (pc += ptrdiff_t(uint32_t(GetJumpField(*pc))) - (VM_JUMP_BIAS - 1))
// A call with B = 0 takes its arguments up to the top, which an open call
// before it left. Where that call gave fewer values than reach the called
// register (or a label was jumped to after it), the top lies at or below
// ra: the list is then empty, never of a negative length, so that the frame
// the callee gets starts inside the stack room its call made sure of.
#define OPEN_ARGUMENTS() (L->top = L->top > ra ? L->top : ra + 1)

// QuitFlag and HookTrap as one word: non-zero when the step needs more than
// the fetch. Other threads and signal handlers may set either, so it is
// loaded anew before every step.
typedef uint64_t __attribute__((may_alias)) VmTrapWord;  // read over the two 32-bit fields
static inline uint64_t TrapWord() {
  static_assert(offsetof(VmEngineGlobals, QuitFlag) == 0 && offsetof(VmEngineGlobals, HookTrap) == 4 &&
                    alignof(VmEngineGlobals) >= 8,
                "QuitFlag and HookTrap form one aligned word");
  return __atomic_load_n(reinterpret_cast<const VmTrapWord*>(&vmEngine), __ATOMIC_RELAXED);
}

// One step's start: the quit check, the fetch, the line and count hooks. A
// line hook alone that traces every step takes the inline path; the rest is
// TraceExecution's.
#define FETCH()                                                                         \
  do {                                                                                  \
    if (__builtin_expect(TrapWord() != 0, 0)) {                                         \
      if (vmEngine.QuitFlag.load(std::memory_order_relaxed) != 0)                      \
        return StopActivation(L, L->frames + entry);                                    \
      i = *pc++;                                                                        \
      livePc = pc;                                                                      \
      uint8_t hookMask = L->hookMask;                                                   \
      int line;                                                                         \
      if ((hookMask & (VM_MASK_LINE | VM_MASK_COUNT | VM_MASK_ON_REQUEST)) == VM_MASK_LINE && \
          L->hooksInitialised) {                                                        \
        if (LineEventDue(L, cl->proto, pc, &line)) PROTECT(VmCallLineHook(L, line));    \
      } else if (hookMask & (VM_MASK_LINE | VM_MASK_COUNT)) {                           \
        PROTECT(TraceExecution(L, cl->proto, pc));                                      \
      } else if (vmEngine.HookTrap.load(std::memory_order_relaxed) & VM_TRAP_REQUEST) {  \
        DropHookRequest();                                                              \
      }                                                                                 \
      /* A hook that quit (the pump took a break) stops the step it came  */            \
      /* before: a command that waits for the break would wait for ever.  */            \
      if (vmEngine.QuitFlag.load(std::memory_order_relaxed) != 0)                      \
        return StopActivation(L, L->frames + entry);                                    \
    } else {                                                                            \
      i = *pc++;                                                                        \
    }                                                                                   \
  } while (0)

// The start of an opcode's code that uses R[A] (all but the jump and the
// comparisons, whose A is no register).
#define vmcase_ra(name) vmcase(name) ra = RA(i);

// Dispatch. With GCC and Clang each opcode's code ends by fetching the next
// instruction and jumping straight to its code through a table of label
// addresses, so that every opcode has a branch of its own to predict;
// otherwise a plain switch in a loop. The table is indexed by the
// instruction's whole low byte (the opcode and the two low bits of C), one
// zero-extending move where the opcode alone would take two operations: it
// lists every opcode's label four times.
#if defined(__GNUC__)
#define VM_COMPUTED_GOTO 1
#define vmdispatch(i) goto* dispatchTable[uint8_t(i)];
#define vmcase(name) L_##name:
#define vmdefault L_Unused:
#define vmbreak      \
  do {               \
    FETCH();         \
    vmdispatch(i);   \
  } while (0)
#else
#define VM_COMPUTED_GOTO 0
#define vmdispatch(i) switch (GetOpcode(i))
#define vmcase(name) case name:
#define vmdefault default:
#define vmbreak break
#endif

// Two numbers go straight to `fast` (with a and b set); anything else goes
// through the value rules and their tag methods.
#define ARITH_CASE(name, op, fast)                                   \
  vmcase_ra(name) {                                                  \
    const VmValue* rb = RKB(i);                                      \
    const VmValue* rc = RKC(i);                                      \
    if (BothNumbers(rb, rc)) {                                       \
      double a = rb->n, b = rc->n;                                   \
      int32_t x, d;                                                  \
      (void)x, (void)d;                                              \
      VmSetNumber(ra, (fast));                                       \
    } else {                                                         \
      PROTECT(VmArith(L, ra, rb, rc, op));                           \
    }                                                                \
    vmbreak;                                                         \
  }

// Comparisons: the following jump is taken when the result equals A, else
// it is skipped. Two numbers compare directly, branching on the comparison
// itself; anything else goes by the value rules.
#define COMPARE_CASE(name, op, compare)                                     \
  vmcase(name) {                                                            \
    const VmValue* rb = RKB(i);                                             \
    const VmValue* rc = RKC(i);                                             \
    if (BothNumbers(rb, rc)) {                                              \
      if (rb->n op rc->n) {                                                 \
        if (GetArgA(i) == 1) TAKE_FOLLOWING_JUMP(); else pc++;              \
      } else {                                                              \
        if (GetArgA(i) == 0) TAKE_FOLLOWING_JUMP(); else pc++;              \
      }                                                                     \
    } else {                                                                \
      int result;                                                           \
      PROTECT(result = compare(L, rb, rc));                                 \
      if (result != GetArgA(i)) pc++; else TAKE_FOLLOWING_JUMP();           \
    }                                                                       \
    vmbreak;                                                                \
  }

static inline VmTable* TableOf(const VmValue* v) { return static_cast<VmTable*>(v->gc); }
static inline VmString* StringOf(const VmValue* v) { return static_cast<VmString*>(v->gc); }

#if VM_COMPUTED_GOTO && !defined(__clang__)
// GCC would merge the opcodes' identical dispatch tails back into one jump.
__attribute__((optimize("no-crossjumping", "no-gcse")))
#endif
VmValue* ExecuteFunction(VmThread* L) {
#if VM_COMPUTED_GOTO
  static_assert(VM_OPCODE_COUNT == 43 && OpSelf == 42 && VM_OPCODE_LIMIT == 64, "the table below lists every opcode");
  static_assert(VM_POS_C == 6 && VM_POS_B > 8, "the low byte holds the opcode and the two low bits of C");
#define VM_DISPATCH_ROW \
    &&L_OpMove, &&L_OpLoadConstant, &&L_OpLoadBoolean, &&L_OpLoadNil, &&L_OpGetUpvalue, \
    &&L_OpGetGlobal, &&L_OpGetTable, &&L_OpSetGlobal, &&L_OpSetUpvalue, &&L_OpSetTable, \
    &&L_OpNewTable, &&L_OpAdd, &&L_OpSubtract, &&L_OpMultiply, &&L_OpDivide, \
    &&L_OpIntDivide, &&L_OpModulo, &&L_OpShiftLeft, &&L_OpShiftRight, &&L_OpBitOr, \
    &&L_OpBitAnd, &&L_OpBitXor, &&L_OpPower, &&L_OpNegate, &&L_OpNot, \
    &&L_OpBitNot, &&L_OpConcat, &&L_OpJump, &&L_OpEqual, &&L_OpLess, \
    &&L_OpLessEqual, &&L_OpTest, &&L_OpCall, &&L_OpTailCall, &&L_OpReturn, \
    &&L_OpForLoop, &&L_OpTableForLoop, &&L_OpTableForPrep, &&L_OpSetList, &&L_OpSetListOpen, \
    &&L_OpClose, &&L_OpClosure, &&L_OpSelf, \
    &&L_Unused, &&L_Unused, &&L_Unused, &&L_Unused, &&L_Unused, &&L_Unused, &&L_Unused, \
    &&L_Unused, &&L_Unused, &&L_Unused, &&L_Unused, &&L_Unused, &&L_Unused, &&L_Unused, \
    &&L_Unused, &&L_Unused, &&L_Unused, &&L_Unused, &&L_Unused, &&L_Unused, &&L_Unused
  static const void* const dispatchTable[4 * VM_OPCODE_LIMIT] = {VM_DISPATCH_ROW, VM_DISPATCH_ROW, VM_DISPATCH_ROW,
                                                                  VM_DISPATCH_ROW};
#undef VM_DISPATCH_ROW
#endif
  // The frame array may move while the function runs: keep positions.
  const ptrdiff_t entry = L->frame - L->frames;
  VmScriptClosure* cl;
  uintptr_t constants;  // see ConstantsForOperands
  uintptr_t quickDivisors;  // see QuickDivisorsForOperands
  const VmInstruction* pc;
  const VmInstruction* livePc;
  VmValue* base;

callentry:
  L->frame->pcPointer = &livePc;
  if (L->hookMask & VM_MASK_CALL) {
    pc = livePc = L->frame->savedPc;
    VmCallHook(L, VM_HOOK_CALL, -1);
  }
retentry:
  L->frame->state = VM_FRAME_RUNNING;
  pc = L->frame->savedPc;
  cl = AsScript(L->frame->closure);
  constants = ConstantsForOperands(cl->proto->constants);
  quickDivisors = QuickDivisorsForOperands(cl->proto->quickDivisors);
  base = L->base;

  for (;;) {
    VmInstruction i;
    VmValue* ra;
    FETCH();
    vmdispatch(i) {
      vmcase_ra(OpMove) {
        CopyValue(ra, RB(i));
        vmbreak;
      }
      vmcase_ra(OpLoadConstant) {
        *ra = *KBX(i);
        vmbreak;
      }
      vmcase_ra(OpLoadBoolean) {
        VmSetNumber(ra, GetArgB(i));
        if (GetArgC(i)) pc++;
        vmbreak;
      }
      vmcase_ra(OpLoadNil) {
        VmValue* rb = RB(i);
        do {
          VmSetNil(rb--);
        } while (rb >= ra);
        vmbreak;
      }
      vmcase_ra(OpGetUpvalue) {
        CopyValue(ra, cl->upvalues()[GetArgB(i)]->v);
        vmbreak;
      }
      vmcase_ra(OpGetGlobal) {
        const VmValue* key = KBX(i);
        if (VM_LIKELY(cl->globals.tag == VM_TTABLE)) {
          VmTable* g = TableOf(&cl->globals);
          const VmValue* v = VmTableGetString(g, StringOf(key));
          if (VM_LIKELY(v->tag != VM_TNIL || NoTagMethod(L, g->metatable, VM_TM_INDEX))) {
            *ra = *v;
            vmbreak;
          }
        }
        PROTECT(VmGetTableValue(L, &cl->globals, key, ra));
        vmbreak;
      }
      vmcase_ra(OpGetTable) {
        VmValue* rb = RB(i);
        const VmValue* rc = RKC(i);
        if (VM_LIKELY(rb->tag == VM_TTABLE)) {
          VmTable* h = TableOf(rb);
          const VmValue* v;
          uint32_t n;
          if (rc->tag == VM_TNUMBER && VM_LIKELY(IsArrayIndex(h, rc->n, &n)))
            v = &h->array[n - 1];
          else if (rc->tag == VM_TSTRING)
            v = VmTableGetString(h, StringOf(rc));
          else
            v = VmTableGet(h, rc);
          if (VM_LIKELY(v->tag != VM_TNIL)) {
            CopyValue(ra, v);
            vmbreak;
          }
          const VmValue* tm = VmFastTagMethod(L, h->metatable, VM_TM_INDEX);
          if (tm == nullptr) {
            VmSetMissingFieldText(rc);
            RAISE(ZV_ERR_FIELD_NOT_INITIALIZED);
          }
          if (tm->tag == VM_TFUNCTION) {
            PROTECT(VmCallTagMethodResult(L, ra, tm, rb, rc));
          } else {
            VmValue next = *tm;
            PROTECT(VmGetTableValue(L, &next, rc, ra));
          }
          vmbreak;
        }
        PROTECT(VmGetTableValue(L, rb, rc, ra));
        vmbreak;
      }
      vmcase_ra(OpSetGlobal) {
        // A global that exists is written here as VmSetTableValue would
        // write it when it has a value or the globals no "__newindex".
        const VmValue* key = KBX(i);
        if (VM_LIKELY(cl->globals.tag == VM_TTABLE)) {
          VmTable* g = TableOf(&cl->globals);
          VmValue* slot = const_cast<VmValue*>(VmTableGetString(g, StringOf(key)));
          if (VM_LIKELY(slot != &VmNilObject &&
                        (slot->tag != VM_TNIL || NoTagMethod(L, g->metatable, VM_TM_NEWINDEX)))) {
            g->flags = 0;  // as every raw write does
            CopyValue(slot, ra);
            vmbreak;
          }
        }
        PROTECT(VmSetTableValue(L, &cl->globals, key, ra));
        vmbreak;
      }
      vmcase_ra(OpSetUpvalue) {
        CopyValue(cl->upvalues()[GetArgB(i)]->v, ra);
        vmbreak;
      }
      vmcase_ra(OpSetTable) {
        const VmValue* rb = RKB(i);
        if (VM_LIKELY(ra->tag == VM_TTABLE)) {
          // Written here as VmSetTableValue would write it when the key has
          // a value or the table no "__newindex".
          VmTable* h = TableOf(ra);
          VmValue* slot;
          uint32_t n;
          if (rb->tag == VM_TNUMBER && VM_LIKELY(IsArrayIndex(h, rb->n, &n))) {
            slot = &h->array[n - 1];
          } else if (rb->tag == VM_TSTRING) {
            slot = const_cast<VmValue*>(VmTableGetString(h, StringOf(rb)));
            if (slot == &VmNilObject) slot = (SAVEPC(), VmTableSet(L, h, rb));
          } else {
            slot = (SAVEPC(), VmTableSet(L, h, rb));
          }
          if (VM_LIKELY(slot->tag != VM_TNIL || NoTagMethod(L, h->metatable, VM_TM_NEWINDEX))) {
            h->flags = 0;  // as every raw write does
            CopyValue(slot, RKC(i));
            vmbreak;
          }
        }
        PROTECT(VmSetTableValue(L, ra, rb, RKC(i)));
        vmbreak;
      }
      vmcase_ra(OpNewTable) {
        SAVEPC();
        int b = GetArgB(i);
        uint64_t arraySize = (b & 7) == 0 ? 0 : ((b >> 3) > 24 ? (uint64_t(1) << 25) : uint64_t(b & 7) << (b >> 3));
        if (arraySize > (uint64_t(1) << VM_MAX_TABLE_BITS)) RAISE(ZV_ERR_TABLE_OVERFLOW);
        VmSetTable(ra, VmCreateTable(L, int(arraySize), GetArgC(i)));
        L->top = L->frame->top;
        VmCollectionStep(L);
        base = L->base;
        vmbreak;
      }
      vmcase_ra(OpAdd) {
        // Two registers, the most common form, are found without the
        // register-or-constant choice.
        uint32_t b = (i >> (VM_POS_B - 4)) & (0x1FFu << 4);
        uint32_t c = (i >> (VM_POS_C - 4)) & (0x1FFu << 4);
        const VmValue* rb;
        const VmValue* rc;
        if (VM_LIKELY(b < VM_RK_CONSTANT * sizeof(VmValue) && c < VM_RK_CONSTANT * sizeof(VmValue))) {
          rb = reinterpret_cast<const VmValue*>(reinterpret_cast<uintptr_t>(base) + b);
          rc = reinterpret_cast<const VmValue*>(reinterpret_cast<uintptr_t>(base) + c);
        } else {
          rb = RKB(i);
          rc = RKC(i);
        }
        if (BothNumbers(rb, rc))
          VmSetNumber(ra, rb->n + rc->n);
        else
          PROTECT(VmArith(L, ra, rb, rc, VM_ARITH_ADD));
        vmbreak;
      }
      ARITH_CASE(OpSubtract, VM_ARITH_SUB, a - b)
      ARITH_CASE(OpMultiply, VM_ARITH_MUL, a * b)
      ARITH_CASE(OpDivide, VM_ARITH_DIV, b != 0 ? a / b : ARITH_NUMBERS(VM_ARITH_DIV))
      ARITH_CASE(OpIntDivide, VM_ARITH_DIVINT, INTEGER_DIVISION(VM_ARITH_DIVINT, x / d))
      vmcase_ra(OpModulo) {
        // A whole dividend in range and a divisor of at least 1 take the
        // division here; a constant divisor's value as such was found when
        // its chunk was loaded (VmValue::aux, 0 for any other constant).
        // The common form, a register by a constant, comes first: its
        // operands are found without the register-or-constant choice, and
        // for a dividend from 0 to INT32_MAX the divisor's magic, found at
        // the load too, takes the place of the division.
        uint32_t b = (i >> (VM_POS_B - 4)) & (0x1FFu << 4);
        uint32_t c = (i >> (VM_POS_C - 4)) & (0x1FFu << 4);
        int32_t x, d;
        if (VM_LIKELY(b < VM_RK_CONSTANT * sizeof(VmValue) && c >= VM_RK_CONSTANT * sizeof(VmValue))) {
          const VmValue* rb = reinterpret_cast<const VmValue*>(reinterpret_cast<uintptr_t>(base) + b);
          const VmQuickDivisor* q = reinterpret_cast<const VmQuickDivisor*>(quickDivisors + c);
          uint64_t n = TruncateOrAbove(rb->n);
          uint64_t divisor = uint32_t(reinterpret_cast<const VmValue*>(constants + c)->aux);
          if (VM_LIKELY(rb->tag == VM_TNUMBER && n < q->bound)) {
            VmSetNumber(ra, double(int32_t(VmRemainderByMagic(n, divisor, q->magic))));
            vmbreak;
          }
        }
        const VmValue* rb = RKB(i);
        if (VM_LIKELY(rb->tag == VM_TNUMBER && (x = TruncateOrMin(rb->n)) != INT32_MIN)) {
          if (VM_LIKELY(c >= VM_RK_CONSTANT * sizeof(VmValue))) {
            d = reinterpret_cast<const VmValue*>(constants + c)->aux;
          } else {
            const VmValue* rc = reinterpret_cast<const VmValue*>(reinterpret_cast<uintptr_t>(base) + c);
            d = rc->tag == VM_TNUMBER ? TruncateOrMin(rc->n) : 0;
          }
          if (VM_LIKELY(d >= 1)) {
            VmSetNumber(ra, double(x % d));
            vmbreak;
          }
        }
        const VmValue* rc = RKC(i);
        if (BothNumbers(rb, rc)) {
          double a = rb->n, b = rc->n;
          VmSetNumber(ra, ARITH_NUMBERS(VM_ARITH_MOD));
        } else {
          PROTECT(VmArith(L, ra, rb, rc, VM_ARITH_MOD));
        }
        vmbreak;
      }
      ARITH_CASE(OpShiftLeft, VM_ARITH_LSH, ARITH_NUMBERS(VM_ARITH_LSH))
      ARITH_CASE(OpShiftRight, VM_ARITH_RSH, ARITH_NUMBERS(VM_ARITH_RSH))
      ARITH_CASE(OpBitOr, VM_ARITH_OR, ARITH_NUMBERS(VM_ARITH_OR))
      ARITH_CASE(OpBitAnd, VM_ARITH_AND, ARITH_NUMBERS(VM_ARITH_AND))
      ARITH_CASE(OpBitXor, VM_ARITH_XOR, ARITH_NUMBERS(VM_ARITH_XOR))
      ARITH_CASE(OpPower, VM_ARITH_POW, ARITH_NUMBERS(VM_ARITH_POW))
      vmcase_ra(OpNegate) {
        VmValue* rb = RB(i);
        if (VM_LIKELY(rb->tag == VM_TNUMBER))
          VmSetNumber(ra, -rb->n);
        else
          PROTECT(VmNegate(L, ra, rb));
        vmbreak;
      }
      vmcase_ra(OpNot) {
        VmSetNumber(ra, VmIsFalse(RB(i)) ? 1 : 0);
        vmbreak;
      }
      vmcase_ra(OpBitNot) {
        VmValue* rb = RB(i);
        if (VM_LIKELY(rb->tag == VM_TNUMBER))
          VmSetNumber(ra, double(~VmToUInt32(rb->n)));
        else
          PROTECT(VmBitNot(L, ra, rb));
        vmbreak;
      }
      vmcase_ra(OpConcat) {
        int b = GetArgB(i);
        int c = GetArgC(i);
        PROTECT(VmConcatValues(L, c - b + 1, c));
        base[GetArgA(i)] = base[b];
        L->top = L->frame->top;
        PROTECT(VmCollectionStep(L));
        vmbreak;
      }
      vmcase(OpJump) {
        if (GetGosubFlag(i) == 2) {
          if (vmEngine.GosubDepth >= VM_GOSUB_STACK_SIZE) RAISE(ZV_ERR_INTERNAL_LIMIT);
          VmGosubEntry* e = &vmEngine.GosubStack[vmEngine.GosubDepth++];
          e->pc = pc;
          e->frameIndex = VmFrameIndex(L, L->frame);
          e->proto = cl->proto;
        }
        JUMP_FIELD(i);
        vmbreak;
      }
      COMPARE_CASE(OpEqual, ==, VmEqualValues)
      COMPARE_CASE(OpLess, <, VmLessThan)
      COMPARE_CASE(OpLessEqual, <=, VmLessEqual)
      vmcase_ra(OpTest) {
        VmValue* rb = RB(i);
        if (VmIsFalse(rb) == GetArgC(i)) {
          pc++;
        } else {
          CopyValue(ra, rb);
          TAKE_FOLLOWING_JUMP();
        }
        vmbreak;
      }
      vmcase_ra(OpCall) {
        // A script function with fixed parameters, room for its frame and
        // no call hook: its frame is pushed here, as VmPreCall would.
        int b = GetArgB(i);
        if (b != 0) L->top = ra + b;
        else OPEN_ARGUMENTS();
        if (VM_LIKELY(ra->tag == VM_TFUNCTION && !VmValueClosure(ra)->isNative && !(L->hookMask & VM_MASK_CALL) &&
            L->frame != L->framesEnd - 1)) {
          const VmValue nil = VmNilObject;  // stored whole, one store a slot
          VmScriptClosure* callee = AsScript(VmValueClosure(ra));
          const VmProto* p = callee->proto;
          if (VM_LIKELY(!p->isVararg &&
              (char*)L->stackLast - (char*)L->top > ptrdiff_t(p->registerCount) * ptrdiff_t(sizeof(VmValue)))) {
            vmEngine.CurrentCallPc = int32_t(pc - cl->proto->code);
            VmCallFrame* frame = L->frame;
            frame->savedPc = pc;
            frame->state = VM_FRAME_SAVEDPC | VM_FRAME_CALLING;
            frame = ++L->frame;
            base = ra + 1;
            L->base = frame->base = base;
            frame->top = base + p->registerCount;
            frame->savedPc = p->code;
            frame->pcPointer = &livePc;
            frame->lostTailCalls = 0;
            frame->state = VM_FRAME_RUNNING;
            frame->closure = callee;
            for (VmValue* slot = L->top; slot < frame->top; slot++) *slot = nil;
            L->top = frame->top;
            cl = callee;
            constants = ConstantsForOperands(p->constants);
            quickDivisors = QuickDivisorsForOperands(p->quickDivisors);
            pc = p->code;
            vmbreak;
          }
        }
        goto anyCall;
      }
      vmcase_ra(OpTailCall) {
        int b = GetArgB(i);
        if (b != 0) L->top = ra + b;
        else OPEN_ARGUMENTS();
      }
      anyCall: {
        SAVEPC();
        int wanted = GetArgC(i) - 1;
        vmEngine.CurrentCallPc = int32_t(pc - cl->proto->code);
        uint32_t error = 0;
        VmValue* first = VmPreCall(L, ra, &error);
        if (first == nullptr) {
          // A script function: continue in its frame.
          if (GetOpcode(i) == OpCall) {
            (L->frame - 1)->savedPc = pc;
            (L->frame - 1)->state = VM_FRAME_SAVEDPC | VM_FRAME_CALLING;
          } else {
            VmCallFrame* caller = L->frame - 1;
            VmEndGosubEntries(VmFrameIndex(L, caller));
            base = caller->base;
            ra = RA(i);
            VmCloseUpvalues(L, base);
            int n = 0;
            for (; ra + n < L->top; n++) base[n - 1] = ra[n];
            caller->top = L->top = base + n - 1;  // the callee's frame top
            caller->savedPc = L->frame->savedPc;
            caller->closure = L->frame->closure;
            caller->lostTailCalls++;
            caller->state = VM_FRAME_SAVEDPC;
            L->frame--;
            L->base = L->frame->base;
          }
          goto callentry;
        }
        // A native function has run.
        if (error != 0) {
          PROTECT(CommandFailed(L, error));
          first = L->top;
        }
        if (VmIsMarkerPointer(first)) {
          VmCommandResult marker = first == VmMarkerPointer(GosubRequest) ? GosubRequest : GosubRepeatRequest;
          VmPostCall(L, wanted, L->top);
          if (wanted >= 0) L->top = L->frame->top;
          base = L->base;
          const VmProto* p = cl->proto;
          int64_t next = pc - p->code;
          int64_t target = next + int64_t(vmEngine.JumpOffset);
          int64_t back = marker == GosubRequest ? next : next - 2;
          if (p->lineDefined != 0 || target < 0 || target >= p->codeCount || back < 0) RAISE(ZV_ERR_BAD_BYTECODE);
          if (vmEngine.GosubDepth >= VM_GOSUB_STACK_SIZE) RAISE(ZV_ERR_INTERNAL_LIMIT);
          VmGosubEntry* e = &vmEngine.GosubStack[vmEngine.GosubDepth++];
          e->pc = p->code + back;
          e->frameIndex = VmFrameIndex(L, L->frame);
          e->proto = p;
          pc = p->code + target;
          vmbreak;
        }
        VmPostCall(L, wanted, first);
        if (wanted >= 0) L->top = L->frame->top;
        base = L->base;
        vmbreak;
      }
      vmcase_ra(OpReturn) {
        if (GetArgC(i) == 1) {
          // Return from a gosub: only into the frame and code that pushed it.
          if (vmEngine.GosubDepth == 0) RAISE(ZV_ERR_RETURN_WITHOUT_GOSUB);
          const VmGosubEntry* e = &vmEngine.GosubStack[vmEngine.GosubDepth - 1];
          if (e->frameIndex != VmFrameIndex(L, L->frame) || e->proto != cl->proto) RAISE(ZV_ERR_RETURN_WITHOUT_GOSUB);
          vmEngine.GosubDepth--;
          pc = e->pc;
          vmbreak;
        }
        VmCallFrame* frame = L->frame;
        VmCallFrame* caller = frame - 1;
        int b = GetArgB(i);
        if (b != 0) L->top = ra + b - 1;
        if (vmEngine.GosubDepth != 0) VmEndGosubEntries(VmFrameIndex(L, frame));
        if (L->openUpvalues != nullptr && static_cast<VmUpvalue*>(L->openUpvalues)->v >= base)
          VmCloseUpvalues(L, base);
        frame->state = VM_FRAME_SAVEDPC;
        frame->savedPc = pc;
        if (!(caller->state & VM_FRAME_CALLING) || frame == L->frames + entry) return ra;
        int wanted = GetArgC(*(caller->savedPc - 1)) - 1;
        if (VM_UNLIKELY(L->hookMask & VM_MASK_RET)) {
          SAVEPC();
          VmPostCall(L, wanted, ra);
          if (wanted >= 0) L->top = L->frame->top;
          goto retentry;
        }
        // No return hook: the results move to the function slot here, as
        // VmPostCall would move them, and the caller continues.
        VmValue* result = base - 1;
        VmValue* top = L->top;
        L->frame = caller;
        if (VM_LIKELY(b == 2 && wanted == 1)) {
          CopyValue(result, ra);  // one value for one wanted result
          L->top = caller->top;
        } else if (wanted < 0) {
          while (ra < top) CopyValue(result++, ra++);
          L->top = result;
        } else {
          for (; wanted > 0 && ra < top; wanted--) CopyValue(result++, ra++);
          for (; wanted > 0; wanted--) VmSetNil(result++);
          L->top = caller->top;
        }
        caller->state = VM_FRAME_RUNNING;
        pc = caller->savedPc;
        cl = AsScript(caller->closure);
        constants = ConstantsForOperands(cl->proto->constants);
        quickDivisors = QuickDivisorsForOperands(cl->proto->quickDivisors);
        base = L->base = caller->base;
        vmbreak;
      }
      vmcase_ra(OpForLoop) {
        double index, limit, step;
        if (VM_LIKELY(ra->tag == VM_TNUMBER && ra[1].tag == VM_TNUMBER && ra[2].tag == VM_TNUMBER)) {
          limit = ra[1].n;
          step = ra[2].n;
        } else {
          if (ra->tag != VM_TNUMBER) RAISE(ZV_ERR_VALUE_EXPECTED);
          // nil and numeric strings become numbers, in their registers too.
          double l, s;
          if (!VmValueToNumber(ra + 1, &l) || !VmValueToNumber(ra + 2, &s)) RAISE(ZV_ERR_VALUE_EXPECTED);
          VmSetNumber(ra + 1, l);
          VmSetNumber(ra + 2, s);
          limit = l;
          step = s;
        }
        index = ra->n + step;
        // step > 0, told by the sign of its bits: for a NaN step either test
        // of the index fails, as it does after step > 0.
        int64_t stepBits;
        std::memcpy(&stepBits, &step, sizeof stepBits);
        if (VM_LIKELY(stepBits > 0)) {
          if (index <= limit) {
            JUMP_SBX(i);
            ra->n = index;
          }
        } else if (index >= limit) {
          JUMP_SBX(i);
          ra->n = index;
        }
        vmbreak;
      }
      vmcase_ra(OpTableForLoop) {
        int results = GetArgC(i) + 1;
        VmValue* cb = ra + results + 2;
        cb[0] = ra[0];
        cb[1] = ra[1];
        cb[2] = ra[2];
        L->top = cb + 3;
        uint32_t error;
        PROTECT(error = VmCallValue(L, cb, results));
        if (error != 0) PROTECT(CommandFailed(L, error));
        L->top = L->frame->top;
        ra = RA(i) + 2;
        cb = ra + results;
        do {
          results--;
          ra[results] = cb[results];
        } while (results > 0);
        if (ra->tag == VM_TNIL)
          pc++;
        else
          TAKE_FOLLOWING_JUMP();
        vmbreak;
      }
      vmcase_ra(OpTableForPrep) {
        SAVEPC();
        if (ra->tag == VM_TTABLE) {
          ra[1] = ra[0];
          const VmValue* next = &VmNilObject;
          if (L->globals.tag == VM_TTABLE) next = VmTableGetString(TableOf(&L->globals), VmInternText(L, "next"));
          ra[0] = *next;
        }
        JUMP_SBX(i);
        vmbreak;
      }
      vmcase_ra(OpSetList)
      vmcase_ra(OpSetListOpen) {
        SAVEPC();
        if (ra->tag != VM_TTABLE) RAISE(ZV_ERR_BAD_BYTECODE);
        VmTable* h = TableOf(ra);
        int bx = GetArgBx(i);
        int n;
        if (GetOpcode(i) == OpSetList) {
          n = (bx & 31) + 1;
        } else {
          n = int(L->top - ra) - 1;
          L->top = L->frame->top;
        }
        bx &= ~31;
        for (; n > 0; n--) *VmTableSetInt(L, h, bx + n - 1) = ra[n];
        vmbreak;
      }
      vmcase_ra(OpClose) {
        VmCloseUpvalues(L, ra);
        vmbreak;
      }
      vmcase_ra(OpClosure) {
        SAVEPC();
        VmProto* p = cl->proto->nested[GetArgBx(i)];
        int count = p->upvalueCount;
        VmScriptClosure* ncl = VmNewScriptClosure(L, count, &cl->globals);
        ncl->proto = p;
        for (int j = 0; j < count; j++) ncl->upvalues()[j] = nullptr;
        for (int j = 0; j < count; j++, pc++) {
          if (GetOpcode(*pc) == OpGetUpvalue)
            ncl->upvalues()[j] = cl->upvalues()[GetArgB(*pc)];
          else
            ncl->upvalues()[j] = VmFindUpvalue(L, base + GetArgB(*pc));
        }
        livePc = pc;
        VmSetFunction(ra, ncl);
        L->top = L->frame->top;
        PROTECT(VmCollectionStep(L));
        vmbreak;
      }
      vmcase_ra(OpSelf) {
        const VmValue* rc = RKC(i);
        if (rc->tag != VM_TSTRING) RAISE(ZV_ERR_BAD_BYTECODE);
        VmValue object;
        CopyValue(&object, RB(i));
        if (VM_LIKELY(object.tag == VM_TTABLE)) {
          const VmValue* v = VmTableGetString(TableOf(&object), StringOf(rc));
          if (VM_LIKELY(v->tag != VM_TNIL)) {
            CopyValue(ra + 1, &object);
            CopyValue(ra, v);
            vmbreak;
          }
        }
        VmValue key = *rc;
        ra[1] = object;
        // The register, not a copy: an error names the variable.
        PROTECT(VmGetTableValue(L, RB(i), &key, base + GetArgA(i)));
        vmbreak;
      }
      vmdefault {
        vmbreak;  // opcodes 43 to 63 do nothing
      }
    }
  }
}
