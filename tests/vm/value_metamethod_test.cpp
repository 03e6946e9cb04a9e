// The value rules' metamethods: which operand's method is called, with which
// arguments, and how its result counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/vm/support/value_machine.h"
#include "vm/gc.h"
#include "vm/object.h"
#include "vm/table.h"
#include "vm/value.h"

namespace {

// What one call of a recording method saw.
struct MethodCall {
  // The number in the method closure's first upvalue, telling the tests which method ran.
  double id;  // the method's upvalue
  int argc;
  // Only the first three arguments are kept.
  VmValue args[3];
};

// RecordingMethod is a plain native function with no context, so what it records and what it
// should do live in these globals; SetUp resets them for each test.
std::vector<MethodCall> calls;
VmValue answer;              // what the next call returns
uint32_t failWith = 0;       // an error code to return instead
int growStackBy = 0;         // slots to grow the stack by inside the call

VmCommandResult RecordingMethod(VmThread* L) {
  // The running closure sits in the slot just below the first argument.
  VmNativeClosure* self = AsNative(VmValueClosure(L->base - 1));
  MethodCall c{};
  c.id = self->upvalues()[0].n;
  // The arguments are the values from base to top.
  c.argc = int(L->top - L->base);
  for (int i = 0; i < c.argc && i < 3; i++) c.args[i] = L->base[i];
  calls.push_back(c);
  // Arguments are copied before the stack grows, because growing can move it and leave base
  // pointing at the old block.
  if (growStackBy > 0) VmGrowStack(L, growStackBy);
  // A nonzero failWith is returned in place of a result count; the tests then see it raised as
  // that code, or reported to the hook.
  if (failWith != 0) return failWith;
  *L->top++ = answer;
  // One result: answer, pushed at the top.
  return 1;
}

uint32_t reportedCode = 0;
// A RaiseCommandError hook that only records the code, so the script goes on.
void RecordCommandError(VmThread*, uint32_t code) { reportedCode = code; }

class ValueMetamethods : public ValueMachine {
 protected:
  void SetUp() override {
    ValueMachine::SetUp();
    calls.clear();
    answer = Num(1);
    failWith = 0;
    growStackBy = 0;
    // vmHostHooks is a global; saving it here and restoring it in TearDown keeps a test that
    // changes RaiseCommandError from reaching the next one.
    savedHooks = vmHostHooks;
  }
  void TearDown() override {
    vmHostHooks = savedHooks;
    ValueMachine::TearDown();
  }

  // A fresh table in slot i with a metatable of its own; returns the metatable.
  VmTable* TableWithMetatable(int i) {
    // The table is anchored in slot i; the metatable is reached only through the table's metatable
    // field.
    Place(i, Tb());
    VmTable* mt = VmCreateTable(L, 0, 0);
    VmValueTable(S(i))->metatable = mt;
    return mt;
  }
  // A fresh table in slot i sharing the metatable of slot j.
  void TableSharingMetatable(int i, int j) {
    Place(i, Tb());
    VmValueTable(S(i))->metatable = VmValueTable(S(j))->metatable;
  }
  // Each call makes a new closure, so two calls with the same id give two methods that are not
  // raw-equal.
  VmValue Method(double id) {
    VmNativeClosure* c = VmNewNativeClosure(L, 1);
    c->f = RecordingMethod;
    VmSetNumber(&c->upvalues()[0], id);
    VmValue v;
    VmSetFunction(&v, c);
    return v;
  }
  // A store through the generic path, which also clears the metatable's cache bits.
  void SetMethod(VmTable* mt, const char* name, const VmValue& v) {
    VmValue key = Str(name);
    *VmTableSet(L, mt, &key) = v;
  }
  // Both the tags and raw equality must match.
  static bool Same(const VmValue& a, const VmValue* b) {
    return a.tag == b->tag && VmRawEqualValues(&a, b);
  }

  VmHostHooks savedHooks;
};

// ---- Arithmetic ----------------------------------------------------------------------

TEST_F(ValueMetamethods, ArithmeticTakesTheFirstOperandsMethodElseTheSeconds) {
  // Slots 0 and 1 hold tables with methods 1 and 2, slot 2 a number and slot 3 a string. The first
  // operand's method is used when it has one, else the second's: 5 + t1 and "x" + t1 call method
  // 2, t0 + "x" calls method 1.
  SetMethod(TableWithMetatable(0), "__add", Method(1));
  SetMethod(TableWithMetatable(1), "__add", Method(2));
  *S(2) = Num(5);
  *S(3) = Str("x");
  answer = Num(42);
  struct Case { int a, b; double id; };
  const Case cases[] = {{0, 1, 1}, {1, 0, 2}, {2, 1, 2}, {3, 1, 2}, {0, 3, 1}};
  for (const Case& c : cases) {
    calls.clear();
    // The result slot is cleared, so matching answer below proves the result was written.
    VmSetNil(S(4));
    ASSERT_EQ(Run([&] { VmArith(L, S(4), S(c.a), S(c.b), VM_ARITH_ADD); }), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].id, c.id);
    ASSERT_EQ(calls[0].argc, 2);
    EXPECT_TRUE(Same(calls[0].args[0], S(c.a))) << "operands keep their order";
    EXPECT_TRUE(Same(calls[0].args[1], S(c.b)));
    EXPECT_TRUE(Same(answer, S(4)));
  }
}

// names is indexed by the operator number, so its order must follow the VM_ARITH_ constants from
// VM_ARITH_ADD on, and each method's id is its operator's number.
TEST_F(ValueMetamethods, EachOperatorCallsItsOwnEvent) {
  static const char* const names[] = {"__add", "__sub", "__mul", "__div", "__divint", "__mod",
                                      "__lsh", "__rsh", "__or", "__and", "__xor", "__pow"};
  VmTable* mt = TableWithMetatable(0);
  for (int op = VM_ARITH_ADD; op <= VM_ARITH_POW; op++) SetMethod(mt, names[op], Method(op));
  SetMethod(mt, "__unm", Method(100));
  SetMethod(mt, "__not", Method(101));
  *S(1) = Num(0);  // a zero divisor does not matter to a method
  for (int op = VM_ARITH_ADD; op <= VM_ARITH_POW; op++) {
    calls.clear();
    ASSERT_EQ(Run([&] { VmArith(L, S(2), S(0), S(1), op); }), 0) << names[op];
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].id, op) << names[op];
  }
  for (int bitNot = 0; bitNot < 2; bitNot++) {
    calls.clear();
    // bitNot 0 runs VmNegate and expects "__unm" (id 100); bitNot 1 runs VmBitNot and expects
    // "__not" (id 101).
    ASSERT_EQ(Run([&] { bitNot ? VmBitNot(L, S(2), S(0)) : VmNegate(L, S(2), S(0)); }), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].id, 100 + bitNot);
    ASSERT_EQ(calls[0].argc, 2);
    EXPECT_TRUE(Same(calls[0].args[0], S(0)));
    EXPECT_EQ(calls[0].args[1].tag, VM_TNIL) << "a unary method gets nil as its second operand";
  }
}

// Slot 0's "__add" is a number, slot 1 has a real method, slot 2 has a metatable without one and
// slot 3 has the default metatable.
TEST_F(ValueMetamethods, ArithmeticWithoutAUsableMethodRaises1030) {
  SetMethod(TableWithMetatable(0), "__add", Num(5));  // present but no function
  SetMethod(TableWithMetatable(1), "__add", Method(2));
  TableWithMetatable(2);                              // a metatable without the method
  Place(3, Tb());                                     // no metatable of its own
  EXPECT_EQ(Run([&] { VmArith(L, S(4), S(0), S(1), VM_ARITH_ADD); }), 1030)
      << "the first operand's method hides the second's even when it is no function";
  EXPECT_TRUE(calls.empty());
  // With the operands swapped, slot 1's method comes first and runs.
  EXPECT_EQ(Run([&] { VmArith(L, S(4), S(1), S(0), VM_ARITH_ADD); }), 0);
  EXPECT_EQ(Run([&] { VmArith(L, S(4), S(2), S(3), VM_ARITH_ADD); }), 1030);
  EXPECT_EQ(Run([&] { VmArith(L, S(4), S(2), S(3), VM_ARITH_SUB); }), 1030);
  EXPECT_EQ(Run([&] { VmNegate(L, S(4), S(2)); }), 1030);
  EXPECT_EQ(Run([&] { VmBitNot(L, S(4), S(3)); }), 1030);
}

TEST_F(ValueMetamethods, ResultLandsInItsSlotWhenTheMethodMovesTheStack) {
  SetMethod(TableWithMetatable(0), "__mul", Method(1));
  // Both methods sit in slot 0's metatable.
  SetMethod(VmValueTable(S(0))->metatable, "__concat", Method(2));
  *S(1) = Num(3);
  *S(2) = Str("tail");
  answer = Num(99);
  // Grows the stack by 4000 slots inside the call, so the stack moves; S() recomputes the slot,
  // and the result must still land in slot 3.
  growStackBy = 4000;
  VmValue* before = L->stack;
  ASSERT_EQ(Run([&] { VmArith(L, S(3), S(0), S(1), VM_ARITH_MUL); }), 0);
  EXPECT_NE(L->stack, before) << "the stack did move";
  ASSERT_EQ(S(3)->tag, VM_TNUMBER);
  EXPECT_EQ(S(3)->n, 99);

  *S(4) = Str("head");
  *S(5) = *S(0);
  *S(6) = Str("tail");
  answer = Str("T");
  growStackBy = 20000;
  // Concatenates the three slots ending at 6 into slot 4. The pair (table, "tail") goes to the
  // method first and gives "T", and then "head" and "T" join without it into "headT".
  ASSERT_EQ(Run([&] { VmConcatValues(L, 3, 6); }), 0);
  EXPECT_EQ(Text(S(4)), "headT");
}

TEST_F(ValueMetamethods, NativeMethodErrorCodeIsRaisedOrGivesNil) {
  SetMethod(TableWithMetatable(0), "__add", Method(1));
  *S(1) = Num(1);
  failWith = 1173;
  vmHostHooks.RaiseCommandError = nullptr;
  EXPECT_EQ(Run([&] { VmArith(L, S(2), S(0), S(1), VM_ARITH_ADD); }), 1173);

  // A host that lets the script go on: the method's result is nil.
  vmHostHooks.RaiseCommandError = RecordCommandError;
  // The hook lets the call go on: the code is reported and the result is nil.
  reportedCode = 0;
  *S(2) = Num(7);
  // Slot 2 holds 7 beforehand, so a nil there shows that the result was written.
  EXPECT_EQ(Run([&] { VmArith(L, S(2), S(0), S(1), VM_ARITH_ADD); }), 0);
  EXPECT_EQ(reportedCode, 1173u);
  EXPECT_EQ(S(2)->tag, VM_TNIL);
}

// ---- Concatenation ----------------------------------------------------------------------

TEST_F(ValueMetamethods, ConcatenationCallsTheLeftMethodElseTheRight) {
  // Operands are copied to slots 10 onward because the result overwrites slot 10, while slots 0..3
  // must stay as they were for the argument checks.
  SetMethod(TableWithMetatable(0), "__concat", Method(1));
  SetMethod(TableWithMetatable(1), "__concat", Method(2));
  answer = Str("T");
  struct Case { std::vector<int> slots; double firstId; std::string result; };
  // Slots 0 and 1 hold the tables; the operands are copied to slots 10 onward.
  *S(2) = Str("a");
  *S(3) = Str("b");
  // "a"..t1 uses t1's method (2), since the left string has none. In "a", t0, "b" only the last
  // pair (t0, "b") calls a method, and "a" then joins "T" into "aT".
  const Case cases[] = {
      {{0, 3}, 1, "T"}, {{2, 1}, 2, "T"}, {{0, 1}, 1, "T"}, {{1, 0}, 2, "T"}, {{2, 0, 3}, 1, "aT"},
  };
  for (const Case& c : cases) {
    calls.clear();
    int n = int(c.slots.size());
    for (int k = 0; k < n; k++) *S(10 + k) = *S(c.slots[size_t(k)]);
    // The count n, and the slot of the last operand, 10 + n - 1.
    ASSERT_EQ(Run([&] { VmConcatValues(L, n, 10 + n - 1); }), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].id, c.firstId);
    ASSERT_EQ(calls[0].argc, 2);
    EXPECT_TRUE(Same(calls[0].args[0], S(c.slots[size_t(n - 2)])));
    EXPECT_TRUE(Same(calls[0].args[1], S(c.slots[size_t(n - 1)])));
    ASSERT_EQ(S(10)->tag, VM_TSTRING);
    EXPECT_EQ(Text(S(10)), c.result);
  }
}

// Whichever side it is on, 5 reaches the method as "5", nil as the empty string and 1e20 as
// "1e+20".
TEST_F(ValueMetamethods, ConcatenationConvertsNumberAndNilOperandsBeforeTheMethod) {
  SetMethod(TableWithMetatable(0), "__concat", Method(1));
  answer = Str("T");
  struct Case { Operand other; bool tableLeft; std::string seen; };
  const Case cases[] = {
      {Nm(5), true, "5"}, {Nm(5), false, "5"}, {Nl(), true, ""}, {Nl(), false, ""}, {Nm(1e20), true, "1e+20"},
  };
  for (const Case& c : cases) {
    calls.clear();
    int tableSlot = c.tableLeft ? 10 : 11, otherSlot = c.tableLeft ? 11 : 10;
    *S(tableSlot) = *S(0);
    Place(otherSlot, c.other);
    ASSERT_EQ(Run([&] { VmConcatValues(L, 2, 11); }), 0);
    ASSERT_EQ(calls.size(), 1u);
    // The method sees the non-table operand on its own side.
    const VmValue& seen = calls[0].args[c.tableLeft ? 1 : 0];
    ASSERT_EQ(seen.tag, VM_TSTRING);
    EXPECT_EQ(Text(&seen), c.seen);
  }
}

// ---- Equality -------------------------------------------------------------------------------

TEST_F(ValueMetamethods, EqualityMethodMustBeSharedByBothOperands) {
  // The method is called only when both metatables give a raw-equal "__eq": one shared metatable
  // (0 and 1), or two metatables holding the same closure (0 and 2). Another closure (3), none (4)
  // or the default metatable (5) give 0 with no call.
  VmValue same = Method(1);
  SetMethod(TableWithMetatable(0), "__eq", same);
  TableSharingMetatable(1, 0);
  SetMethod(TableWithMetatable(2), "__eq", same);       // another metatable, the same method
  SetMethod(TableWithMetatable(3), "__eq", Method(2));  // another method
  TableWithMetatable(4);                                // no method
  Place(5, Tb());                                       // the default metatable
  struct Case { int a, b; int called; };
  const Case cases[] = {
      {0, 1, 1}, {1, 0, 1}, {0, 2, 1}, {2, 0, 1}, {0, 3, 0}, {3, 0, 0}, {0, 4, 0}, {4, 0, 0},
      {0, 5, 0}, {5, 0, 0}, {4, 5, 0},
  };
  answer = Num(1);
  for (const Case& c : cases) {
    calls.clear();
    // With answer 1, Outcome gives 1 exactly when the method ran.
    EXPECT_EQ(Outcome([&] { return VmEqualValues(L, S(c.a), S(c.b)); }), c.called) << c.a << " == " << c.b;
    ASSERT_EQ(int(calls.size()), c.called) << c.a << " == " << c.b;
    if (c.called) {
      EXPECT_TRUE(Same(calls[0].args[0], S(c.a)));
      EXPECT_TRUE(Same(calls[0].args[1], S(c.b)));
    }
  }
}

TEST_F(ValueMetamethods, EqualityMethodIsNotAskedOutsideItsCase) {
  SetMethod(TableWithMetatable(0), "__eq", Method(1));
  *S(1) = *S(0);
  VmSetNil(S(2));
  *S(3) = Num(1);
  answer = Num(0);
  // answer is 0, so a result of 1 shows the method was not asked.
  EXPECT_EQ(Outcome([&] { return VmEqualValues(L, S(0), S(1)); }), 1) << "the same table is equal to itself";
  EXPECT_EQ(Outcome([&] { return VmEqualValues(L, S(0), S(2)); }), 0);
  // A table against nil is simply unequal, but against a number it raises 1030; neither asks the
  // method.
  EXPECT_EQ(Run([&] { VmEqualValues(L, S(0), S(3)); }), 1030);
  EXPECT_TRUE(calls.empty());
}

TEST_F(ValueMetamethods, ComparisonResultsCountByTheMethodTruthRule) {
  VmValue eq = Method(1), lt = Method(2), le = Method(3);
  VmTable* mt = TableWithMetatable(0);
  SetMethod(mt, "__eq", eq);
  SetMethod(mt, "__lt", lt);
  SetMethod(mt, "__le", le);
  TableSharingMetatable(1, 0);
  *S(2) = Str("");
  *S(3) = Str("0");
  struct Case { VmValue answer; int truth; };
  // Nil, 0 and -0.0 count as false; everything else counts as true, even the boolean false, the
  // empty string and "0". The same rule holds for all three comparisons.
  const Case cases[] = {
      {Nil(), 0}, {Num(0), 0}, {Num(-0.0), 0}, {Bool(false), 1}, {Bool(true), 1}, {Num(2), 1},
      {*S(2), 1}, {*S(3), 1},
  };
  int i = 0;
  for (const Case& c : cases) {
    answer = c.answer;
    int e = -1, l = -1, le_ = -1;
    ASSERT_EQ(Run([&] {
                e = VmEqualValues(L, S(0), S(1));
                l = VmLessThan(L, S(0), S(1));
                le_ = VmLessEqual(L, S(0), S(1));
              }),
              0);
    EXPECT_EQ(e, c.truth) << "case " << i;
    EXPECT_EQ(l, c.truth) << "case " << i;
    EXPECT_EQ(le_, c.truth) << "case " << i;
    i++;
  }
}

TEST_F(ValueMetamethods, EqualityMethodCacheShortCutsAndIsClearedByAStore) {
  VmTable* mt = TableWithMetatable(0);
  TableSharingMetatable(1, 0);
  // No method: distinct tables are unequal, and the lookup sets the cache bit.
  EXPECT_EQ(Outcome([&] { return VmEqualValues(L, S(0), S(1)); }), 0);
  EXPECT_NE(mt->flags & (1u << VM_TM_EQ), 0u) << "the absence is remembered";

  // Adding the method through a store clears the cache: it is used at once.
  SetMethod(mt, "__eq", Method(1));
  EXPECT_EQ(mt->flags & (1u << VM_TM_EQ), 0u);
  answer = Num(1);
  EXPECT_EQ(Outcome([&] { return VmEqualValues(L, S(0), S(1)); }), 1);
  EXPECT_EQ(calls.size(), 1u);

  // The cache is believed: a method present behind a set bit is not seen.
  mt->flags |= uint8_t(1u << VM_TM_EQ);
  calls.clear();
  // The bit was set by hand, so the method stored in the metatable is not called and the tables
  // compare unequal.
  EXPECT_EQ(Outcome([&] { return VmEqualValues(L, S(0), S(1)); }), 0);
  EXPECT_TRUE(calls.empty());
}

TEST_F(ValueMetamethods, UserdataEqualityUsesItsMetatable) {
  VmTable* mt = VmCreateTable(L, 0, 0);
  VmSetTable(S(9), mt);  // keep it reachable
  SetMethod(mt, "__eq", Method(1));
  for (int i = 0; i < 3; i++) {
    VmUserdata* u = VmNewUserdataBlock(L, 8);
    // Userdata 0 and 1 share mt; userdata 2 has the default metatable.
    u->metatable = i < 2 ? mt : VmDefaultMetatable(L);
    VmSetUserdata(S(i), u);
  }
  answer = Num(1);
  EXPECT_EQ(Outcome([&] { return VmEqualValues(L, S(0), S(1)); }), 1);
  EXPECT_EQ(calls.size(), 1u);
  // Only one side has the method: unequal, with no further call.
  EXPECT_EQ(Outcome([&] { return VmEqualValues(L, S(0), S(2)); }), 0);
  EXPECT_EQ(calls.size(), 1u);
  // A value compared with itself is equal.
  EXPECT_EQ(Outcome([&] { return VmEqualValues(L, S(2), S(2)); }), 1);
}

// ---- Ordering -------------------------------------------------------------------------------

TEST_F(ValueMetamethods, LessThanNeedsRawEqualMethodsOnBothSides) {
  // Slots 0 and 1 have separate metatables holding one shared closure, slot 2 another closure,
  // slot 3 none. Only the pair with raw-equal methods works; the others raise 1030 with no call.
  VmValue shared = Method(1);
  SetMethod(TableWithMetatable(0), "__lt", shared);
  SetMethod(TableWithMetatable(1), "__lt", shared);
  SetMethod(TableWithMetatable(2), "__lt", Method(2));
  TableWithMetatable(3);
  struct Case { int a, b; int32_t code; };
  const Case cases[] = {{0, 1, 0}, {1, 0, 0}, {0, 2, 1030}, {2, 0, 1030}, {0, 3, 1030}, {3, 0, 1030}};
  answer = Num(1);
  for (const Case& c : cases) {
    calls.clear();
    // Outcome gives the raised code, or the method's answer of 1.
    EXPECT_EQ(Outcome([&] { return VmLessThan(L, S(c.a), S(c.b)); }), c.code ? c.code : 1) << c.a << " < " << c.b;
    if (c.code == 0) {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_TRUE(Same(calls[0].args[0], S(c.a)));
      EXPECT_TRUE(Same(calls[0].args[1], S(c.b)));
    } else {
      EXPECT_TRUE(calls.empty());
    }
  }
}

TEST_F(ValueMetamethods, LessEqualFallsBackToLessThanWithSwappedOperands) {
  VmTable* withLe = TableWithMetatable(0);
  SetMethod(withLe, "__le", Method(1));
  TableSharingMetatable(1, 0);
  VmTable* onlyLt = TableWithMetatable(2);
  SetMethod(onlyLt, "__lt", Method(2));
  TableSharingMetatable(3, 2);
  TableWithMetatable(4);
  TableSharingMetatable(5, 4);

  // Both sides share "__le": it is called with (a, b) and its answer 0 is the result.
  answer = Num(0);
  EXPECT_EQ(Outcome([&] { return VmLessEqual(L, S(0), S(1)); }), 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].id, 1);
  EXPECT_TRUE(Same(calls[0].args[0], S(0)));

  // a <= b as not (b < a).
  calls.clear();
  // Only "__lt" is found, so a <= b is computed as not (b < a): the method gets (b, a), and answer
  // 0 makes the result 1.
  EXPECT_EQ(Outcome([&] { return VmLessEqual(L, S(2), S(3)); }), 1) << "b < a false, so a <= b";
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].id, 2);
  EXPECT_TRUE(Same(calls[0].args[0], S(3)));
  EXPECT_TRUE(Same(calls[0].args[1], S(2)));
  answer = Num(1);
  EXPECT_EQ(Outcome([&] { return VmLessEqual(L, S(2), S(3)); }), 0);

  // A "__le" on one side only does not count; "__lt" of both still does.
  SetMethod(onlyLt, "__le", Num(0));
  // Slot 3 gets a new metatable that holds only the closure already in onlyLt as "__lt", so only
  // one side has "__le" (a number) while the "__lt" methods are raw-equal.
  VmValueTable(S(3))->metatable = VmCreateTable(L, 0, 0);
  // Slot 6 holds the interned "__lt" used to read the closure out of onlyLt.
  SetMethod(VmValueTable(S(3))->metatable, "__lt", *VmTableGetString(onlyLt, VmValueString(&(*S(6) = Str("__lt")))));
  calls.clear();
  answer = Num(0);
  // The one-sided "__le" is passed over and the shared "__lt" is used with answer 0, giving 1.
  EXPECT_EQ(Outcome([&] { return VmLessEqual(L, S(2), S(3)); }), 1);
  EXPECT_EQ(calls.size(), 1u);

  calls.clear();
  // Neither side has a method; then slot 0 has "__le" and slot 4 nothing. Both raise 1030 with no
  // call.
  EXPECT_EQ(Run([&] { VmLessEqual(L, S(4), S(5)); }), 1030);
  EXPECT_EQ(Run([&] { VmLessEqual(L, S(0), S(4)); }), 1030);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
