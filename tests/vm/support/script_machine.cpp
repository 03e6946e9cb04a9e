/*
 * Supports the interpreter tests: a ChunkBuilder is turned into bytes, loaded onto the stack
 * through a reader that hands them over in one piece, then called in protected mode with arguments
 * made from Val, and the results come back as Val. After every call the stack is cut back to the
 * function's slot and the frame state is checked against the base frame. Host hooks are reset
 * around each test, printed text is gathered in one shared string, and command errors are raised
 * either with no hook or by a fake player.
 */
#include "tests/vm/support/script_machine.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "vm/call.h"
#include "vm/chunk_loader.h"
#include "vm/debug.h"
#include "vm/error.h"
#include "vm/gc.h"
#include "vm/string.h"
#include "vm/table.h"

// Shared by every fixture; SetUp clears it and CapturePrint appends to it.
std::string ScriptMachine::printed;

// ---- Values ----------------------------------------------------------------------------

Val ToVal(const VmValue* v) {
  switch (v->tag) {
    case VM_TNUMBER: return VNum(v->n);
    case VM_TSTRING: {
      VmString* s = VmValueString(v);
      return VStr(std::string(s->bytes(), s->length));
    }
    case VM_TBOOLEAN: return VBool(v->b != 0);
    // Other tags keep only the tag, with a zero number and an empty string.
    default: return Val{v->tag, 0, {}};
  }
}

// ---- Natives ----------------------------------------------------------------------

int NativeArgCount(VmThread* L) { return int(L->top - L->base); }

const VmValue* NativeArg(VmThread* L, int i) {
  // Indexes outside 1 to the argument count, 0 and negatives included, give the shared nil value.
  return i >= 1 && i <= NativeArgCount(L) ? L->base + (i - 1) : &VmNilObject;
}

void NativePush(VmThread* L, const VmValue& v) {
  // The copy is taken before VmEnsureStack, so a v that refers into the stack stays usable if
  // making room moves the stack.
  VmValue copy = v;
  VmEnsureStack(L, 1);
  *L->top++ = copy;
}

void NativePushNumber(VmThread* L, double n) {
  VmValue v;
  VmSetNumber(&v, n);
  NativePush(L, v);
}

void NativePushString(VmThread* L, const char* s) {
  VmValue v;
  VmSetString(&v, VmInternText(L, s));
  NativePush(L, v);
}

void NativePushGlobal(VmThread* L, const char* name) {
  VmString* key = VmInternText(L, name);
  NativePush(L, *VmTableGetString(VmValueTable(&L->globals), key));
}

VmCommandResult NativeSetMetatable(VmThread* L) {
  if (NativeArg(L, 1)->tag != VM_TTABLE || NativeArg(L, 2)->tag != VM_TTABLE) {
    // Wrong arguments fail the test instead of raising a script error.
    ADD_FAILURE() << "setmetatable needs two tables";
    return 0;
  }
  VmValueTable(NativeArg(L, 1))->metatable = VmValueTable(NativeArg(L, 2));
  return 0;
}

// ---- The fake player -----------------------------------------------------------------

static CommandErrors commandErrors = CommandErrors::kEngineDefault;

static void CapturePrint(const char* format, ...) {
  char buf[2048];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  ScriptMachine::printed += buf;
}

// The player's rule outside script callbacks.
static void FakeRaiseCommandError(VmThread* L, uint32_t code) {
  vmEngine.LastError = int32_t(code);
  // LastError is set in both modes; kIgnore then only marks the command name as "----" and the
  // line as -1 and returns, so the script carries on.
  if (commandErrors == CommandErrors::kIgnore) {
    std::snprintf(vmEngine.CurrentCommandName, sizeof vmEngine.CurrentCommandName, "%s", "----");
    vmEngine.CurrentLine = -1;
    return;
  }
  VmDebugInfo ar;
  std::memset(&ar, 0, sizeof ar);
  // The caller's line at level 1 is recorded only when both lookups succeed; otherwise CurrentLine
  // keeps its old value.
  if (VmGetStack(L, 1, &ar) && VmGetInfo(L, "l", &ar)) vmEngine.CurrentLine = ar.currentLine;
  vmEngine.QuitFlag = 1;
  ThrowError(L, int32_t(code));
}

void ScriptMachine::UseCommandErrors(CommandErrors mode) {
  commandErrors = mode;
  vmHostHooks.RaiseCommandError = mode == CommandErrors::kEngineDefault ? nullptr : FakeRaiseCommandError;
}

// ---- Fixture ----------------------------------------------------------------------------

void ScriptMachine::SetUp() {
  // Hooks are cleared before VmOpen, so nothing from an earlier test reaches the new machine, and
  // then printing is captured.
  vmHostHooks = VmHostHooks{};
  vmHostHooks.PrintFormatted = CapturePrint;
  commandErrors = CommandErrors::kEngineDefault;
  printed.clear();
  L = VmOpen();
  ASSERT_NE(L, nullptr);
}

void ScriptMachine::TearDown() {
  if (L != nullptr) VmClose(L);
  L = nullptr;
  vmHostHooks = VmHostHooks{};
  commandErrors = CommandErrors::kEngineDefault;
  VmResetEngineGlobals();
}

struct ChunkBytes {
  const std::vector<uint8_t>* bytes;
  bool done;
};

static const char* ReadWhole(VmThread*, void* data, size_t* size) {
  ChunkBytes* c = static_cast<ChunkBytes*>(data);
  // The first call hands over the whole vector; every later call returns nullptr with size 0,
  // which ends the load.
  if (c->done) {
    *size = 0;
    return nullptr;
  }
  c->done = true;
  *size = c->bytes->size();
  return reinterpret_cast<const char*>(c->bytes->data());
}

int32_t ScriptMachine::Load(const ChunkBuilder& b, ChunkByteOrder order) {
  // bytes must outlive VmLoadChunk, since ReadWhole returns a pointer into it.
  std::vector<uint8_t> bytes = b.Bytes(order);
  ChunkBytes data{&bytes, false};
  size_t before = size_t(L->top - L->stack);
  int32_t status = VmLoadChunk(L, ReadWhole, &data, "=test");
  // After a failed load the top goes back to its old slot; after a good one the loaded function
  // stays above it.
  if (status != 0) L->top = L->stack + before;
  return status;
}

int32_t ScriptMachine::CallFunctionOnTop(size_t funcOffset, const std::vector<Val>& args, int nresults) {
  for (const Val& a : args) {
    VmValue v = MakeValue(a);
    VmEnsureStack(L, 1);
    *L->top++ = v;
  }
  results.clear();
  int32_t status = VmProtectedCall(L, int(args.size()), nresults, 0);
  if (status == 0) {
    // Results start at funcOffset, where the function was, and run to the new top.
    for (VmValue* p = L->stack + funcOffset; p < L->top; p++) results.push_back(ToVal(p));
  }
  // Cutting the top back drops the results, or whatever an error left, so the next call starts at
  // the same slot.
  L->top = L->stack + funcOffset;
  // Whatever happened, the machine is back at its base frame.
  EXPECT_EQ(L->frame, L->frames);
  EXPECT_EQ(L->base, L->frames[0].base);
  EXPECT_EQ(L->nativeNesting, 0);
  EXPECT_EQ(L->stackLast, L->stack + L->stackSize - 6);
  EXPECT_EQ(L->errorJump, nullptr);
  return status;
}

int32_t ScriptMachine::Run(const ChunkBuilder& b, const std::vector<Val>& args, int nresults) {
  // Taken before Load, this is the slot the loaded function will occupy.
  size_t funcOffset = size_t(L->top - L->stack);
  int32_t loaded = Load(b);
  EXPECT_EQ(loaded, 0) << "the chunk does not load";
  // -1 tells a chunk that would not load apart from any raised code.
  if (loaded != 0) return -1;
  return CallFunctionOnTop(funcOffset, args, nresults);
}

int32_t ScriptMachine::CallGlobal(const char* name, const std::vector<Val>& args, int nresults) {
  size_t funcOffset = size_t(L->top - L->stack);
  NativePushGlobal(L, name);
  return CallFunctionOnTop(funcOffset, args, nresults);
}

VmValue ScriptMachine::MakeValue(const Val& v) {
  VmValue out;
  switch (v.tag) {
    case VM_TNUMBER: VmSetNumber(&out, v.n); break;
    case VM_TSTRING: VmSetString(&out, VmInternString(L, v.s.data(), v.s.size())); break;
    case VM_TBOOLEAN: VmSetBoolean(&out, v.n != 0); break;
    // Tables are always made new and empty; the Val's payload is not used for them, and unknown
    // tags become nil.
    case VM_TTABLE: VmSetTable(&out, VmCreateTable(L, 0, 0)); break;
    default: VmSetNil(&out); break;
  }
  return out;
}

void ScriptMachine::SetGlobalValue(const char* name, const VmValue& v) {
  VmValue key;
  VmSetString(&key, VmInternText(L, name));
  *VmTableSet(L, VmValueTable(&L->globals), &key) = v;
}

void ScriptMachine::SetGlobal(const char* name, const Val& v) { SetGlobalValue(name, MakeValue(v)); }

Val ScriptMachine::Global(const char* name) {
  return ToVal(VmTableGetString(VmValueTable(&L->globals), VmInternText(L, name)));
}

Val ScriptMachine::Field(const char* global, const Val& key) {
  const VmValue* t = VmTableGetString(VmValueTable(&L->globals), VmInternText(L, global));
  // A global that is not a table gives nil rather than an error.
  if (t->tag != VM_TTABLE) return VNil();
  VmValue k = MakeValue(key);
  return ToVal(VmTableGet(VmValueTable(t), &k));
}

void ScriptMachine::Register(const char* name, VmNativeFunction f) {
  // A native closure with no upvalues; its function is set after creation, and the closure is
  // stored as a global of the given name.
  VmNativeClosure* c = VmNewNativeClosure(L, 0);
  c->f = f;
  VmValue v;
  VmSetFunction(&v, c);
  SetGlobalValue(name, v);
}

ChunkFunction& MainFunction(ChunkBuilder& b, int registers, int line) {
  // The register count is narrowed to uint8_t, so it must be at most 255.
  b.main.registerCount = uint8_t(registers);
  b.main.SetLine(line);
  return b.main;
}

ChunkFunction& NestedFunction(ChunkFunction& f, int registers, int lineDefined) {
  ChunkFunction& g = f.AddFunction();
  g.lineDefined = lineDefined;
  g.registerCount = uint8_t(registers);
  g.SetLine(lineDefined + 1);
  return g;
}

void EmitGetterOfFive(ChunkFunction& g) {
  // The getter returns its upvalue 0; g loads 5 into R0, closes the getter, the last nested
  // function, over R0, and stores the closure in the global getter.
  ChunkFunction& getter = NestedFunction(g, 1, g.lineDefined + 1);
  getter.EmitABC(OpGetUpvalue, 0, 0, 0);
  getter.EmitReturn(0, 2);
  g.EmitABx(OpLoadConstant, 0, g.NumberConstant(5));
  g.EmitClosure(1, int(g.nested.size()) - 1, {ChunkCapture::Register(0)});
  g.EmitABx(OpSetGlobal, 1, g.StringConstant("getter"));
}
