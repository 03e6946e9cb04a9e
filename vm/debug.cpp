// The debug interface: frame levels, function information, variable names,
// and the calls of the debug hook.
#include "vm/debug.h"

#include <atomic>
#include <cstring>

#include "base/error_codes.h"
#include "vm/api_index.h"
#include "vm/error.h"
#include "vm/opcodes.h"
#include "vm/table.h"
#include "vm/verifier.h"

// Null when the frame is flagged native, has no closure, or holds a native closure.
VmScriptClosure* VmFrameScriptClosure(const VmCallFrame* frame) {
  if (frame->state & VM_FRAME_NATIVE) return nullptr;
  VmClosure* cl = frame->closure;
  return cl == nullptr || cl->isNative ? nullptr : AsScript(cl);
}

int VmFrameCurrentPc(VmThread* L, VmCallFrame* frame) {
  VmScriptClosure* cl = VmFrameScriptClosure(frame);
  if (cl == nullptr) return -1;
  // A running frame keeps its live pc behind pcPointer, so it is copied to savedPc first; savedPc
  // points past the current instruction, hence the minus one: savedPc at code+1 gives 0, at code
  // gives -1.
  if ((frame->state & VM_FRAME_RUNNING) && frame->pcPointer != nullptr) frame->savedPc = *frame->pcPointer;
  return int(frame->savedPc - cl->proto->code) - 1;
}

int VmSetHook(VmThread* L, VmHook hook, int mask, int count) {
  // A missing hook, or a mask with no event but VM_MASK_ON_REQUEST, removes the hook altogether;
  // VM_MASK_ON_REQUEST without a line hook is dropped.
  if (hook == nullptr || (mask & ~VM_MASK_ON_REQUEST) == 0) {
    mask = 0;
    hook = nullptr;
  }
  if (!(mask & VM_MASK_LINE)) mask &= ~VM_MASK_ON_REQUEST;
  L->hook = hook;
  L->hookCountBase = count;
  L->hookCount = count;
  L->hookMask = uint8_t(mask);
  L->hooksInitialised = 0;
  std::atomic<int32_t>& trap = vmEngine.HookTrap;
  // The trap is armed at once only for a count hook or a line hook traced step by step; an
  // on-request line hook waits for VmRequestHookCall to set VM_TRAP_REQUEST.
  if ((mask & VM_MASK_COUNT) || (mask & (VM_MASK_LINE | VM_MASK_ON_REQUEST)) == VM_MASK_LINE)
    trap.fetch_or(VM_TRAP_HOOKS, std::memory_order_relaxed);
  return 1;
}

static_assert(std::atomic<int32_t>::is_always_lock_free, "signal handlers request hook calls");

void VmRequestHookCall() {
  // fetch_or leaves the other trap bits as they are, so a request does not cancel hooks already
  // armed.
  vmEngine.HookTrap.fetch_or(VM_TRAP_REQUEST, std::memory_order_release);
}

VmHook VmGetHook(VmThread* L) { return L->hook; }
int VmGetHookMask(VmThread* L) { return L->hookMask; }
int VmGetHookCount(VmThread* L) { return L->hookCountBase; }

void VmInitHooks(VmThread* L) {
  // Walks from the current frame down to, but not including, the first frame of the array, saving
  // the live pc of each running frame.
  for (VmCallFrame* f = L->frame; f != L->frames; f--) {
    if ((f->state & VM_FRAME_RUNNING) && f->pcPointer != nullptr) f->savedPc = *f->pcPointer;
  }
  L->hooksInitialised = 1;
}

// Runs the hook on the record: 20 free slots above the top for it, the frame
// top raised to them, no further hook calls meanwhile; then the top and the
// frame top as they were (the stack may have moved).
static void RunHook(VmThread* L, VmHook hook, VmDebugRecord* ar) {
  // Offsets, not pointers, stay valid when VmEnsureStack reallocates the stack.
  ptrdiff_t top = L->top - L->stack;
  ptrdiff_t frameTop = L->frame->top - L->stack;
  VmEnsureStack(L, 20);
  L->frame->top = L->top + 20;
  L->hooksAllowed = 0;
  hook(L, ar);
  L->hooksAllowed = 1;
  L->frame->top = L->stack + frameTop;
  L->top = L->stack + top;
}

// The record of an event; the fields that VmGetInfo fills are left empty.
static inline void EventRecord(VmDebugRecord* ar, int event, int line, int frameNumber) {
  ar->event = event;
  ar->name = nullptr;
  ar->nameKind = "";
  ar->what = nullptr;
  ar->source = nullptr;
  ar->currentLine = line;
  ar->upvalueCount = 0;
  ar->lineDefined = 0;
  ar->shortSource[0] = '\0';
  ar->frameNumber = frameNumber;
}

void VmCallHook(VmThread* L, int event, int line) {
  VmHook hook = L->hook;
  if (hook == nullptr || !L->hooksAllowed) return;
  VmDebugRecord ar;
  // A tail return gets frame number 0, the value VmGetInfo reads as a lost tail call.
  EventRecord(&ar, event, line, event == VM_HOOK_TAILRET ? 0 : VmFrameIndex(L, L->frame));
  RunHook(L, hook, &ar);
}

void VmCallLineHook(VmThread* L, int line) {
  // Unlike VmCallHook it does not test L->hook, so callers reach it only with a hook installed.
  if (!L->hooksAllowed) return;
  VmDebugRecord ar;
  EventRecord(&ar, VM_HOOK_LINE, line, VmFrameIndex(L, L->frame));
  RunHook(L, L->hook, &ar);
}

int VmGetStack(VmThread* L, int level, VmDebugInfo* ar) {
  if (level < 0) return 0;  // would otherwise pass for a lost tail call
  VmCallFrame* f = L->frame;
  // Each step down spends one level, and a script frame also spends its lost tail calls: with
  // level 1 and a current script frame holding 2 lost tail calls, level ends at -2, the request
  // falls among those lost calls and frameNumber becomes 0.
  for (; level > 0 && f > L->frames; f--) {
    level--;
    if (!(f->state & VM_FRAME_NATIVE)) level -= f->lostTailCalls;
  }
  // Running out of levels too late, or landing on the first frame of the array, means there is no
  // such level.
  if (level > 0 || f == L->frames) return 0;
  ar->frameNumber = level < 0 ? 0 : VmFrameIndex(L, f);
  return 1;
}

// Name of local number n (1-based) active at instruction pc.
static const char* LocalName(const VmProto* p, int n, int pc) {
  // The loop stops at the first local starting after pc, relying on locals ordered by startPc; n
  // counts down over those active at pc. With a in [0,10), b in [2,5), c in [3,8) and pc 6, n 2
  // names c.
  for (int i = 0; i < p->localCount && p->locals[i].startPc <= pc; i++) {
    if (pc < p->locals[i].endPc) {
      if (--n == 0) return p->locals[i].name != nullptr ? p->locals[i].name->bytes() : nullptr;
    }
  }
  return nullptr;
}

// The script frame ar names (null for a native frame, a lost tail call or
// a frame that has ended), with its slot of local n.
static VmCallFrame* LocalFrame(VmThread* L, const VmDebugInfo* ar, int n, const char** name) {
  *name = nullptr;
  // Frame number 0, a lost tail call, and numbers past the current frame are refused.
  if (ar->frameNumber <= 0 || ar->frameNumber > VmFrameIndex(L, L->frame)) return nullptr;
  VmCallFrame* f = L->frames + ar->frameNumber;
  VmScriptClosure* cl = VmFrameScriptClosure(f);
  if (cl == nullptr) return nullptr;
  *name = LocalName(cl->proto, n, VmFrameCurrentPc(L, f));
  return f;
}

const char* VmGetLocal(VmThread* L, const VmDebugInfo* ar, int n) {
  const char* name;
  VmCallFrame* f = LocalFrame(L, ar, n, &name);
  if (name != nullptr) {
    VmValue v = f->base[n - 1];  // pushing may move the stack
    *VmPushSlot(L) = v;
  }
  return name;
}

const char* VmSetLocal(VmThread* L, const VmDebugInfo* ar, int n) {
  // Popped first, so the value goes even when no local is set.
  L->top--;
  const char* name;
  VmCallFrame* f = LocalFrame(L, ar, n, &name);
  if (name == nullptr || name[0] == '(') return nullptr;
  f->base[n - 1] = *L->top;
  return name;
}

static const char* ConstantName(const VmProto* p, int c) {
  // An RK operand names a constant only from VM_RK_CONSTANT up; a register operand, or a constant
  // that is no string, gives "?".
  c -= VM_RK_CONSTANT;
  if (c >= 0 && c < p->constantCount && p->constants[c].tag == VM_TSTRING) return VmValueString(&p->constants[c])->bytes();
  return "?";
}

const char* VmVariableName(VmThread* L, VmCallFrame* frame, int reg, const char** kind) {
  VmScriptClosure* cl = VmFrameScriptClosure(frame);
  if (cl == nullptr) return nullptr;
  const VmProto* p = cl->proto;
  int pc = VmFrameCurrentPc(L, frame);
  // Each OpMove from a lower register restarts the search on that register, at most 256 times in
  // all.
  for (int depth = 0; depth < 256; depth++) {
    const char* name = LocalName(p, reg + 1, pc);
    if (name != nullptr) {
      *kind = "local";
      return name;
    }
    if (pc < 0) return nullptr;
    VmInstruction i = VmSymbolicExecute(p, pc, reg);
    switch (GetOpcode(i)) {
      case OpGetGlobal: {
        int g = GetArgBx(i);
        if (g >= p->constantCount || p->constants[g].tag != VM_TSTRING) return nullptr;
        *kind = "global";
        return VmValueString(&p->constants[g])->bytes();
      }
      case OpMove: {
        int a = GetArgA(i), b = GetArgB(i);
        if (b < a) {
          reg = b;
          continue;
        }
        return nullptr;
      }
      case OpGetTable:
        *kind = "field";
        return ConstantName(p, GetArgC(i));
      case OpSelf:
        *kind = "method";
        return ConstantName(p, GetArgC(i));
      default:
        return nullptr;
    }
  }
  return nullptr;
}

// Name of the function running in frame f, from its caller's instruction.
static const char* CalledFunctionName(VmThread* L, VmCallFrame* f, const char** kind) {
  if (f <= L->frames) return nullptr;
  // After a lost tail call the caller's instruction called some other function, so it cannot name
  // this one.
  if (!(f->state & VM_FRAME_NATIVE) && f->lostTailCalls > 0) return nullptr;
  VmCallFrame* caller = f - 1;
  VmScriptClosure* cl = VmFrameScriptClosure(caller);
  if (cl == nullptr) return nullptr;
  int pc = VmFrameCurrentPc(L, caller);
  if (pc < 0 || pc >= cl->proto->codeCount) return nullptr;
  VmInstruction i = cl->proto->code[pc];
  // Only a call or tail call instruction in the caller names the callee, through the register in
  // its A operand.
  if (GetOpcode(i) != OpCall && GetOpcode(i) != OpTailCall) return nullptr;
  return VmVariableName(L, caller, GetArgA(i), kind);
}

// Searches the globals' hash part, last node first, for the function.
static const char* GlobalFunctionName(VmThread* L, const VmValue* func) {
  if (L->globals.tag != VM_TTABLE) return nullptr;
  VmTable* g = VmValueTable(&L->globals);
  // Only the hash part is searched, from the last node down; when several keys hold the function,
  // the first one found is returned.
  for (int n = VmTableNodeCount(g) - 1; n >= 0; n--) {
    const VmTableNode* node = &g->hash[n];
    if (node->key.tag == VM_TSTRING && VmRawEqualValues(&node->value, func)) return VmValueString(&node->key)->bytes();
  }
  return nullptr;
}

static void ShortSource(char* out, const char* source) {
  const size_t size = VM_SHORT_SOURCE_SIZE;
  // Three forms by the first character: "=" copies the rest cut to 59 bytes, "@" keeps the end of
  // a long file name behind "...", anything else shows its first line inside [string "..."].
  if (*source == '=') {
    std::strncpy(out, source + 1, size);
    out[size - 1] = '\0';
  } else if (*source == '@') {
    source++;
    // room is 60 minus the 8-byte sizeof, 52: a 70-byte name drops its first 18 bytes and prints
    // as "..." and the last 52.
    size_t room = size - sizeof(" `...' ");
    size_t len = std::strlen(source);
    out[0] = '\0';
    if (len > room) {
      source += len - room;
      std::strcat(out, "...");
    }
    std::strcat(out, source);
  } else {
    size_t len = std::strcspn(source, "\n");
    size_t room = size - sizeof(" [string \"...\"] ");
    if (len > room) len = room;
    std::strcpy(out, "[string \"");
    // Here room is 43; truncation or a newline both leave a character at source[len], so a
    // multi-line source shows its first line followed by "...".
    if (source[len] != '\0') {
      std::strncat(out, source, len);
      std::strcat(out, "...");
    } else {
      std::strcat(out, source);
    }
    std::strcat(out, "\"]");
  }
}

static void FunctionInfo(VmDebugInfo* ar, const VmValue* func) {
  VmClosure* cl = VmValueClosure(func);
  if (cl->isNative) {
    ar->source = "=[C]";
    ar->lineDefined = -1;
    ar->what = "C";
  } else {
    const VmProto* p = AsScript(cl)->proto;
    ar->source = p->source != nullptr ? p->source->bytes() : "=?";
    ar->lineDefined = p->lineDefined;
    ar->what = p->lineDefined == 0 ? "main" : "Zorvane";
  }
  ShortSource(ar->shortSource, ar->source);
}

static void TailCallInfo(VmDebugInfo* ar) {
  ar->name = nullptr;
  ar->nameKind = "";
  ar->what = "tail";
  ar->lineDefined = -1;
  ar->currentLine = -1;
  ar->source = "=(tail call)";
  ShortSource(ar->shortSource, ar->source);
  ar->upvalueCount = 0;
}

int VmGetInfo(VmThread* L, const char* options, VmDebugInfo* ar) {
  VmValue func;
  VmCallFrame* frame = nullptr;
  bool tail = false;
  // The function comes from one of three places: popped from the stack after ">", taken from the
  // frame that frameNumber names, or, with frameNumber 0, a lost tail call described by
  // placeholder values.
  if (*options == '>') {
    if (L->top <= L->base || (L->top - 1)->tag != VM_TFUNCTION) {
      vmEngine.ErrorArgNumber = 1;
      VmRaiseError(L, ZV_ERR_FUNCTION_EXPECTED);
    }
    func = *--L->top;
    options++;
  } else if (ar->frameNumber != 0) {
    frame = L->frames + ar->frameNumber;
    if (frame->closure != nullptr)
      VmSetFunction(&func, frame->closure);
    else
      VmSetNil(&func);
  } else {
    tail = true;
    VmSetNil(&func);
  }
  int status = 1;
  for (const char* o = options; *o; o++) {
    switch (*o) {
      case 'S':
        if (tail) TailCallInfo(ar); else FunctionInfo(ar, &func);
        break;
      case 'l':
        ar->currentLine = (frame != nullptr) ? VmCurrentLine(L, frame) : -1;
        break;
      case 'u':
        ar->upvalueCount = tail ? 0 : VmValueClosure(&func)->upvalueCount;
        break;
      case 'n': {
        const char* kind = "";
        const char* name = frame != nullptr ? CalledFunctionName(L, frame, &kind) : nullptr;
        // The caller's call instruction is tried first; only when it gives nothing, and the record
        // is no tail call, are the globals searched.
        if (name == nullptr && !tail) {
          name = GlobalFunctionName(L, &func);
          kind = name != nullptr ? "global" : "";
        }
        ar->name = name;
        ar->nameKind = name != nullptr ? kind : "";
        break;
      }
      case 'f':
        break;
      default:
        // An unknown option makes the result 0, but the other options are still filled in.
        status = 0;
        break;
    }
  }
  // Searched in options, which now starts after any ">", so "f" pushes the function (nil for a
  // tail call) once, after all other options.
  if (std::strchr(options, 'f') != nullptr) {
    VmEnsureStack(L, 1);
    *L->top++ = func;
  }
  return status;
}
