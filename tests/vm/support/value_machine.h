// A machine for the value-rule tests: operands live in stack slots above the
// base of frame 0 (so the collector sees them), and every rule runs inside a
// protected run that turns a raised error into its code.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "vm/error.h"
#include "vm/state.h"
#include "vm/string.h"
#include "vm/table.h"
#include "vm/value.h"

// An operand of a table of cases; tables are made anew for each use.
struct Operand {
  enum Kind { kNil, kNumber, kString, kTable, kTrue } kind;
  double n;
  std::string s;
};
inline Operand Nl() { return Operand{Operand::kNil, 0, {}}; }
inline Operand Nm(double n) { return Operand{Operand::kNumber, n, {}}; }
inline Operand St(std::string s) { return Operand{Operand::kString, 0, std::move(s)}; }
inline Operand Tb() { return Operand{Operand::kTable, 0, {}}; }
inline Operand Tr() { return Operand{Operand::kTrue, 0, {}}; }

class ValueMachine : public ::testing::Test {
 protected:
  enum { kSlots = 32 };

  void SetUp() override {
    L = VmOpen();
    ASSERT_NE(L, nullptr);
    VmEnsureStack(L, kSlots + 8);
    for (int i = 0; i < kSlots; i++) VmSetNil(L->base + i);
    L->top = L->base + kSlots;
  }
  void TearDown() override {
    if (L != nullptr) VmClose(L);
  }

  // Slot i above the base; recomputed on every use because the stack moves.
  VmValue* S(int i) { return L->base + i; }

  VmValue Str(const std::string& s) {
    VmValue v;
    VmSetString(&v, VmInternString(L, s.data(), s.size()));
    return v;
  }
  static VmValue Num(double n) {
    VmValue v;
    VmSetNumber(&v, n);
    return v;
  }
  static VmValue Nil() {
    VmValue v;
    VmSetNil(&v);
    return v;
  }
  static VmValue Bool(bool b) {
    VmValue v;
    VmSetBoolean(&v, b);
    return v;
  }
  // Writes the operand into slot i.
  void Place(int i, const Operand& o) {
    switch (o.kind) {
      case Operand::kNil: VmSetNil(S(i)); break;
      case Operand::kNumber: VmSetNumber(S(i), o.n); break;
      case Operand::kString: *S(i) = Str(o.s); break;
      case Operand::kTable: VmSetTable(S(i), VmCreateTable(L, 0, 0)); break;
      case Operand::kTrue: VmSetBoolean(S(i), 1); break;
    }
  }
  static std::string Text(const VmValue* v) {
    const VmString* s = VmValueString(v);
    return std::string(s->bytes(), s->length);
  }

  // Runs f() protected; returns 0 or the raised code.
  template <class F>
  int32_t Run(F f) {
    return VmRunProtected(
        L, [](VmThread*, void* data) { (*static_cast<F*>(data))(); }, &f);
  }

  // Runs a rule that answers 0 or 1; returns its answer, or the raised code.
  template <class F>
  int Outcome(F f) {
    int answer = -1;
    int32_t code = Run([&] { answer = f(); });
    return code != 0 ? code : answer;
  }

  VmThread* L = nullptr;
};
