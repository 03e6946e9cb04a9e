// The interpreter loop: runs script functions instruction by instruction.
#include <cmath>
#include <cstring>

#include "vm/call.h"
#include "vm/debug.h"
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

// Line and count hooks, before the instruction at pc - 1 runs.
static void TraceExecution(VmThread* L, const VmInstruction* pc, bool countDue) {
  uint8_t mask = L->hookMask;
  if (countDue) {
    L->hookCount = L->hookCountBase;
    VmCallHook(L, VM_HOOK_COUNT, -1);
    return;
  }
  if (mask & VM_MASK_LINE) {
    VmCallFrame* frame = L->frame;
    const VmProto* p = VmFrameScriptClosure(frame)->proto;
    int npc = int(pc - p->code) - 1;
    int newLine = p->lineInfoCount > npc ? p->lineInfo[npc] : 0;
    if (!L->hooksInitialised) {
      VmInitHooks(L);
      return;
    }
    if (npc == 0) frame->savedPc = pc;  // tracing may start here
    int lastPc = int(frame->savedPc - p->code) - 1;
    int lastLine = (lastPc >= 0 && p->lineInfoCount > lastPc) ? p->lineInfo[lastPc] : 0;
    if (pc <= frame->savedPc || newLine != lastLine) {
      VmCallHook(L, VM_HOOK_LINE, newLine);
      frame = L->frame;
    }
    frame->savedPc = pc;
  }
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

static inline int NumberCompare(int op, double a, double b) {
  return op == OpLess ? a < b : a <= b;
}

#define RA(i) (base + GetArgA(i))
#define RB(i) (base + GetArgB(i))
#define RKB(i) (GetArgB(i) >= VM_RK_CONSTANT ? k + (GetArgB(i) - VM_RK_CONSTANT) : base + GetArgB(i))
#define RKC(i) (GetArgC(i) >= VM_RK_CONSTANT ? k + (GetArgC(i) - VM_RK_CONSTANT) : base + GetArgC(i))
// Runs code that may move the stack, then reloads the base.
#define PROTECT(x) do { x; base = L->base; } while (0)
#define TAKE_FOLLOWING_JUMP() (pc += GetJumpOffset(*pc) + 1)

VmValue* ExecuteFunction(VmThread* L) {
  // The frame array may move while the function runs: keep positions.
  const ptrdiff_t entry = L->frame - L->frames;
  VmScriptClosure* cl;
  const VmValue* k;
  const VmInstruction* pc;
  VmValue* base;

callentry:
  L->frame->pcPointer = &pc;
  if (L->hookMask & VM_MASK_CALL) {
    pc = L->frame->savedPc;
    VmCallHook(L, VM_HOOK_CALL, -1);
  }
retentry:
  L->frame->state = VM_FRAME_RUNNING;
  pc = L->frame->savedPc;
  cl = AsScript(L->frame->closure);
  k = cl->proto->constants;
  base = L->base;

  for (;;) {
    if (vmEngine.QuitFlag) return StopActivation(L, L->frames + entry);
    const VmInstruction i = *pc++;
    if (L->hookMask & (VM_MASK_LINE | VM_MASK_COUNT)) {
      // Only the count hook counts, and only down to its event: a line hook
      // that runs for hours must not drive the count into an overflow.
      bool countDue = (L->hookMask & VM_MASK_COUNT) && L->hookCount > 0 && --L->hookCount == 0;
      if (countDue || (L->hookMask & VM_MASK_LINE)) PROTECT(TraceExecution(L, pc, countDue));
    }
    VmValue* ra = RA(i);
    switch (GetOpcode(i)) {
      case OpMove: *ra = *RB(i); break;
      case OpLoadConstant: *ra = k[GetArgBx(i)]; break;
      case OpLoadBoolean:
        VmSetNumber(ra, GetArgB(i));
        if (GetArgC(i)) pc++;
        break;
      case OpLoadNil: {
        VmValue* rb = RB(i);
        do {
          VmSetNil(rb--);
        } while (rb >= ra);
        break;
      }
      case OpGetUpvalue: *ra = *cl->upvalues()[GetArgB(i)]->v; break;
      case OpGetGlobal: {
        const VmValue* key = k + GetArgBx(i);
        if (cl->globals.tag == VM_TTABLE) {
          VmTable* g = VmValueTable(&cl->globals);
          const VmValue* v = VmTableGetString(g, VmValueString(key));
          if (v->tag != VM_TNIL || VmFastTagMethod(L, g->metatable, VM_TM_INDEX) == nullptr) {
            *ra = *v;
            break;
          }
        }
        PROTECT(VmGetTableValue(L, &cl->globals, key, ra));
        break;
      }
      case OpGetTable: {
        VmValue* rb = RB(i);
        const VmValue* rc = RKC(i);
        if (rb->tag == VM_TTABLE) {
          VmTable* h = VmValueTable(rb);
          const VmValue* v = VmTableGet(h, rc);
          if (v->tag != VM_TNIL) {
            *ra = *v;
            break;
          }
          const VmValue* tm = VmFastTagMethod(L, h->metatable, VM_TM_INDEX);
          if (tm == nullptr) {
            VmSetMissingFieldText(rc);
            VmRaiseError(L, 1158);
          }
          if (tm->tag == VM_TFUNCTION) {
            PROTECT(VmCallTagMethodResult(L, ra, tm, rb, rc));
          } else {
            VmValue next = *tm;
            PROTECT(VmGetTableValue(L, &next, rc, ra));
          }
          break;
        }
        PROTECT(VmGetTableValue(L, rb, rc, ra));
        break;
      }
      case OpSetGlobal: PROTECT(VmSetTableValue(L, &cl->globals, k + GetArgBx(i), ra)); break;
      case OpSetUpvalue: *cl->upvalues()[GetArgB(i)]->v = *ra; break;
      case OpSetTable: PROTECT(VmSetTableValue(L, ra, RKB(i), RKC(i))); break;
      case OpNewTable: {
        int b = GetArgB(i);
        uint64_t arraySize = (b & 7) == 0 ? 0 : ((b >> 3) > 24 ? (uint64_t(1) << 25) : uint64_t(b & 7) << (b >> 3));
        if (arraySize > (uint64_t(1) << VM_MAX_TABLE_BITS)) VmRaiseError(L, 1206);
        VmSetTable(ra, VmCreateTable(L, int(arraySize), GetArgC(i)));
        L->top = L->frame->top;
        PROTECT(VmCollectionStep(L));
        break;
      }
      case OpAdd: case OpSubtract: case OpMultiply: case OpDivide: case OpIntDivide:
      case OpModulo: case OpShiftLeft: case OpShiftRight: case OpBitOr: case OpBitAnd:
      case OpBitXor: case OpPower: {
        const VmValue* rb = RKB(i);
        const VmValue* rc = RKC(i);
        int op = GetOpcode(i) - OpAdd;
        if (rb->tag == VM_TNUMBER && rc->tag == VM_TNUMBER) {
          double a = rb->n, b = rc->n;
          switch (op) {
            case VM_ARITH_ADD: VmSetNumber(ra, a + b); break;
            case VM_ARITH_SUB: VmSetNumber(ra, a - b); break;
            case VM_ARITH_MUL: VmSetNumber(ra, a * b); break;
            default: VmSetNumber(ra, VmArithNumbers(L, op, a, b)); break;
          }
        } else {
          PROTECT(VmArith(L, ra, rb, rc, op));
        }
        break;
      }
      case OpNegate: {
        VmValue* rb = RB(i);
        if (rb->tag == VM_TNUMBER)
          VmSetNumber(ra, -rb->n);
        else
          PROTECT(VmNegate(L, ra, rb));
        break;
      }
      case OpNot: VmSetNumber(ra, VmIsFalse(RB(i)) ? 1 : 0); break;
      case OpBitNot: {
        VmValue* rb = RB(i);
        if (rb->tag == VM_TNUMBER)
          VmSetNumber(ra, double(~VmToUInt32(rb->n)));
        else
          PROTECT(VmBitNot(L, ra, rb));
        break;
      }
      case OpConcat: {
        int b = GetArgB(i);
        int c = GetArgC(i);
        PROTECT(VmConcatValues(L, c - b + 1, c));
        base[GetArgA(i)] = base[b];
        L->top = L->frame->top;
        PROTECT(VmCollectionStep(L));
        break;
      }
      case OpJump: {
        if (GetGosubFlag(i) == 2) {
          if (vmEngine.GosubDepth >= VM_GOSUB_STACK_SIZE) VmRaiseError(L, 1066);
          VmGosubEntry* e = &vmEngine.GosubStack[vmEngine.GosubDepth++];
          e->pc = pc;
          e->frameIndex = VmFrameIndex(L, L->frame);
          e->proto = cl->proto;
        }
        pc += GetJumpOffset(i);
        break;
      }
      case OpEqual: {
        const VmValue* rb = RKB(i);
        const VmValue* rc = RKC(i);
        int equal;
        if (rb->tag == VM_TNUMBER && rc->tag == VM_TNUMBER)
          equal = rb->n == rc->n;
        else
          PROTECT(equal = VmEqualValues(L, rb, rc));
        if (equal != GetArgA(i))
          pc++;
        else
          TAKE_FOLLOWING_JUMP();
        break;
      }
      case OpLess:
      case OpLessEqual: {
        const VmValue* rb = RKB(i);
        const VmValue* rc = RKC(i);
        int result;
        if (rb->tag == VM_TNUMBER && rc->tag == VM_TNUMBER)
          result = NumberCompare(GetOpcode(i), rb->n, rc->n);
        else if (GetOpcode(i) == OpLess)
          PROTECT(result = VmLessThan(L, rb, rc));
        else
          PROTECT(result = VmLessEqual(L, rb, rc));
        if (result != GetArgA(i))
          pc++;
        else
          TAKE_FOLLOWING_JUMP();
        break;
      }
      case OpTest: {
        VmValue* rb = RB(i);
        if (VmIsFalse(rb) == GetArgC(i)) {
          pc++;
        } else {
          *ra = *rb;
          TAKE_FOLLOWING_JUMP();
        }
        break;
      }
      case OpCall:
      case OpTailCall: {
        int b = GetArgB(i);
        int wanted = GetArgC(i) - 1;
        if (b != 0) L->top = ra + b;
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
          if (p->lineDefined != 0 || target < 0 || target >= p->codeCount || back < 0) VmRaiseError(L, 1202);
          if (vmEngine.GosubDepth >= VM_GOSUB_STACK_SIZE) VmRaiseError(L, 1066);
          VmGosubEntry* e = &vmEngine.GosubStack[vmEngine.GosubDepth++];
          e->pc = p->code + back;
          e->frameIndex = VmFrameIndex(L, L->frame);
          e->proto = p;
          pc = p->code + target;
          break;
        }
        VmPostCall(L, wanted, first);
        if (wanted >= 0) L->top = L->frame->top;
        base = L->base;
        break;
      }
      case OpReturn: {
        if (GetArgC(i) == 1) {
          // Return from a gosub: only into the frame and code that pushed it.
          if (vmEngine.GosubDepth == 0) VmRaiseError(L, 1040);
          const VmGosubEntry* e = &vmEngine.GosubStack[vmEngine.GosubDepth - 1];
          if (e->frameIndex != VmFrameIndex(L, L->frame) || e->proto != cl->proto) VmRaiseError(L, 1040);
          vmEngine.GosubDepth--;
          pc = e->pc;
          break;
        }
        VmCallFrame* caller = L->frame - 1;
        int b = GetArgB(i);
        if (b != 0) L->top = ra + b - 1;
        VmEndGosubEntries(VmFrameIndex(L, L->frame));
        VmCloseUpvalues(L, base);
        L->frame->state = VM_FRAME_SAVEDPC;
        L->frame->savedPc = pc;
        if (!(caller->state & VM_FRAME_CALLING) || L->frame == L->frames + entry) return ra;
        int wanted = GetArgC(*(caller->savedPc - 1)) - 1;
        VmPostCall(L, wanted, ra);
        if (wanted >= 0) L->top = L->frame->top;
        goto retentry;
      }
      case OpForLoop: {
        if (ra->tag != VM_TNUMBER) VmRaiseError(L, 1024);
        double limit, step;
        if (!VmValueToNumber(ra + 1, &limit) || !VmValueToNumber(ra + 2, &step)) VmRaiseError(L, 1024);
        VmSetNumber(ra + 1, limit);
        VmSetNumber(ra + 2, step);
        double index = ra->n + step;
        if (step > 0 ? index <= limit : index >= limit) {
          pc += GetArgSBx(i);
          ra->n = index;
        }
        break;
      }
      case OpTableForLoop: {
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
        break;
      }
      case OpTableForPrep: {
        if (ra->tag == VM_TTABLE) {
          ra[1] = ra[0];
          const VmValue* next = &VmNilObject;
          if (L->globals.tag == VM_TTABLE)
            next = VmTableGetString(VmValueTable(&L->globals), VmInternText(L, "next"));
          ra[0] = *next;
        }
        pc += GetArgSBx(i);
        break;
      }
      case OpSetList:
      case OpSetListOpen: {
        if (ra->tag != VM_TTABLE) VmRaiseError(L, 1202);
        VmTable* h = VmValueTable(ra);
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
        break;
      }
      case OpClose: VmCloseUpvalues(L, ra); break;
      case OpClosure: {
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
        VmSetFunction(ra, ncl);
        L->top = L->frame->top;
        PROTECT(VmCollectionStep(L));
        break;
      }
      case OpSelf: {
        const VmValue* rc = RKC(i);
        if (rc->tag != VM_TSTRING) VmRaiseError(L, 1202);
        VmValue object = *RB(i);
        VmValue key = *rc;
        ra[1] = object;
        // The register, not a copy: an error names the variable.
        PROTECT(VmGetTableValue(L, RB(i), &key, base + GetArgA(i)));
        break;
      }
      default:
        break;  // opcodes 43 to 63 do nothing
    }
  }
}
