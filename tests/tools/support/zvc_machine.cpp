/*
 * Supplies a test fixture that runs compiled chunks on a fresh VM through the embedding API, plus
 * ZvcVal, a value type gtest can compare and print. Host hooks are reset before opening and again
 * after closing, together with the engine globals, so no test sees another's settings. Load and
 * Run restore the stack top they found. Global and Field restore it too, with PushVal and TopVal
 * pushing and taking off one value each.
 */
#include "tests/tools/support/zvc_machine.h"

#include <cmath>
#include <cstdio>

#include "vm/chunk_loader.h"

bool operator==(const ZvcVal& a, const ZvcVal& b) {
  if (a.tag != b.tag) return false;
  // Numbers match only with equal value and sign, so 0 and -0 differ, and NaN never equals NaN.
  if (a.tag == VM_TNUMBER) return a.n == b.n && std::signbit(a.n) == std::signbit(b.n);
  if (a.tag == VM_TSTRING) return a.s == b.s;
  // Values of any other type compare by tag alone.
  return true;
}

void PrintTo(const ZvcVal& v, std::ostream* os) {
  switch (v.tag) {
    case VM_TNIL: *os << "nil"; break;
    case VM_TNUMBER: {
      char buf[64];
      // %.17g prints enough digits to tell any two doubles apart.
      std::snprintf(buf, sizeof buf, "%.17g", v.n);
      *os << buf;
      break;
    }
    case VM_TSTRING: *os << '\'' << v.s << '\''; break;
    default: *os << "<type " << v.tag << ">"; break;
  }
}

void ZvcMachine::SetUp() {
  vmHostHooks = VmHostHooks{};
  L = VmOpen();
  ASSERT_NE(L, nullptr);
}

void ZvcMachine::TearDown() {
  if (L != nullptr) VmClose(L);
  L = nullptr;
  vmHostHooks = VmHostHooks{};
  VmResetEngineGlobals();
}

namespace {

struct WholeChunk {
  const std::vector<uint8_t>* bytes;
  bool done;
};

const char* ReadWholeChunk(VmThread*, void* data, size_t* size) {
  WholeChunk* c = static_cast<WholeChunk*>(data);
  // The first call hands over the whole chunk, and the second reports the end with size 0.
  if (c->done) {
    *size = 0;
    return nullptr;
  }
  c->done = true;
  *size = c->bytes->size();
  return reinterpret_cast<const char*>(c->bytes->data());
}

}  // namespace

int32_t ZvcMachine::Load(const std::vector<uint8_t>& chunk) {
  int top = VmGetTop(L);
  WholeChunk data{&chunk, false};
  int32_t status = VmLoadChunk(L, ReadWholeChunk, &data, "=test");
  // This drops whatever the load left, the function or an error message.
  VmSetTop(L, top);
  return status;
}

int32_t ZvcMachine::Run(const std::vector<uint8_t>& chunk) {
  int top = VmGetTop(L);
  WholeChunk data{&chunk, false};
  int32_t status = VmLoadChunk(L, ReadWholeChunk, &data, "=test");
  EXPECT_EQ(status, 0) << "the chunk does not load";
  // The main function is called with no arguments and no results, and only when it loaded.
  if (status == 0) status = VmProtectedCall(L, 0, 0, 0);
  VmSetTop(L, top);
  return status;
}

void ZvcMachine::Register(const char* name, VmNativeFunction f) {
  VmPushString(L, name);
  VmPushNativeClosure(L, f, 0);
  // The name was pushed before the closure, so the closure becomes globals[name].
  VmSetTable(L, VM_GLOBALSINDEX);
}

void ZvcMachine::PushVal(const ZvcVal& v) {
  switch (v.tag) {
    case VM_TNUMBER: VmPushNumber(L, v.n); break;
    case VM_TSTRING: VmPushStringLen(L, v.s.data(), v.s.size()); break;
    default: VmPushNil(L); break;
  }
}

ZvcVal ZvcMachine::TopVal() {
  ZvcVal v;
  // Only numbers and strings keep a payload; other values keep just their tag.
  v.tag = VmType(L, -1);
  if (v.tag == VM_TNUMBER) v.n = VmToNumber(L, -1);
  if (v.tag == VM_TSTRING) v.s = VmToString(L, -1);
  // Takes off the value just read.
  VmSetTop(L, -2);
  return v;
}

ZvcVal ZvcMachine::Global(const char* name) {
  VmPushString(L, name);
  VmRawGet(L, VM_GLOBALSINDEX);
  return TopVal();
}

ZvcVal ZvcMachine::Field(const char* global, const ZvcVal& key) {
  VmPushString(L, global);
  VmRawGet(L, VM_GLOBALSINDEX);
  // A missing or non-table global gives nil after taking it off again.
  if (VmType(L, -1) != VM_TTABLE) {
    VmSetTop(L, -2);
    return ZNil();
  }
  PushVal(key);
  VmRawGet(L, -2);
  ZvcVal v = TopVal();
  // Takes off the table that stayed below the value.
  VmSetTop(L, -2);
  return v;
}
