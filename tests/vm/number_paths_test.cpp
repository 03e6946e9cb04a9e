// The interpreter's own paths for numbers agree with the general rules on
// edge values: integer quotient and remainder against VmArithNumbers, array
// slots of integer keys against the raw table lookup, and the numeric for
// loop's step direction.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "tests/vm/support/script_machine.h"
#include "vm/error.h"
#include "vm/table.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Edge operands around the 32-bit integer range, zero, fractions and NaN.
const std::vector<double> kEdges = {
    0, -0.0, 0.5, -0.5, 1, -1, 1.5, -1.5, 2, 7, -7, 7.9, -7.9, 1000,
    2147483647.0, 2147483647.5, 2147483648.0, -2147483647.0, -2147483648.0, -2147483648.5,
    -2147483649.0, 4294967295.0, 4294967297.0, 1e10, -1e10, 1e300, -1e300, kInf, -kInf, kNaN};

struct ArithData {
  int op;
  double a, b, result;
};

void ArithBody(VmThread* L, void* data) {
  ArithData* d = static_cast<ArithData*>(data);
  d->result = VmArithNumbers(L, d->op, d->a, d->b);
}

class NumberPaths : public ScriptMachine {
 protected:
  // The rule itself (op is a VmArithOp): the result, or the raised code in
  // *status.
  double Rule(int op, double a, double b, int32_t* status) {
    ArithData d{op, a, b, 0};
    *status = VmRunProtected(L, ArithBody, &d);
    return d.result;
  }
  // R2 = R0 op R1 in the interpreter, the operands passed as arguments.
  double Interpreted(int op, double a, double b, int32_t* status) {
    ChunkBuilder chunk;
    ChunkFunction& f = MainFunction(chunk, 3);
    f.paramCount = 2;
    f.EmitABC(op, 2, 0, 1);
    f.EmitReturn(2, 2);
    *status = Run(chunk, {VNum(a), VNum(b)}, 1);
    return *status == 0 && !results.empty() ? results[0].n : 0;
  }
  void ExpectAgreement(int op, double a, double b) {
    int32_t ruleStatus, loopStatus;
    double expected = Rule(op == OpIntDivide ? VM_ARITH_DIVINT : VM_ARITH_MOD, a, b, &ruleStatus);
    double got = Interpreted(op, a, b, &loopStatus);
    EXPECT_EQ(loopStatus, ruleStatus) << VmOpcodeName(op) << " " << a << " " << b;
    if (ruleStatus == 0 && loopStatus == 0) {
      EXPECT_TRUE(got == expected && std::signbit(got) == std::signbit(expected))
          << VmOpcodeName(op) << " " << a << " " << b << ": " << got << " against " << expected;
    }
  }
};

TEST_F(NumberPaths, IntegerQuotientAndRemainderFollowTheRule) {
  for (int op : {OpIntDivide, OpModulo}) {
    for (double a : kEdges)
      for (double b : kEdges) ExpectAgreement(op, a, b);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> wide(-3e9, 3e9);
    std::uniform_int_distribution<int> small(-40, 40);
    for (int n = 0; n < 300; n++) {
      ExpectAgreement(op, wide(random), small(random));
      ExpectAgreement(op, small(random) * 0.75, wide(random) / 1e6);
    }
  }
}

// t = a table with an array part of 4, the keys 1..4 and 2.5 set through
// the interpreter, then t[key] = -7; the interpreter reads t[key] and the
// other keys back.
TEST_F(NumberPaths, ArraySlotsOfIntegerKeysOnly) {
  const double stored[] = {1, 2, 3, 4, 2.5};
  const std::vector<double> keys = {1, 2, 3, 4, 5, 0, -0.0, 2.5, -1, 0.999999, 4.000001,
                                    2147483649.0, 4294967297.0, 1e300, -kInf, kInf};
  for (double key : keys) {
    SCOPED_TRACE(key);
    ChunkBuilder chunk;
    ChunkFunction& f = MainFunction(chunk, 8);
    f.paramCount = 1;
    f.EmitABC(OpNewTable, 1, 4, 1);  // array part of 4, two nodes
    for (double k : stored) f.EmitABC(OpSetTable, 1, f.RkNumber(k), f.RkNumber(k * 10));
    f.EmitABC(OpSetTable, 1, 0, f.RkNumber(-7));
    f.EmitABC(OpGetTable, 2, 1, 0);
    for (int j = 0; j < 5; j++) f.EmitABC(OpGetTable, 3 + j, 1, f.RkNumber(stored[j]));
    f.EmitReturn(2, 7);
    ASSERT_EQ(Run(chunk, {VNum(key)}, 6), 0);
    ASSERT_EQ(results.size(), 6u);
    EXPECT_EQ(results[0], VNum(-7));
    for (int j = 0; j < 5; j++) EXPECT_EQ(results[1 + j], VNum(stored[j] == key ? -7 : stored[j] * 10)) << stored[j];
  }
}

// for i = start, limit, step: the number of passes for steps of either
// sign, zero, NaN and infinity, as the rule step > 0 decides the direction.
TEST_F(NumberPaths, ForLoopDirectionFollowsTheSignOfTheStep) {
  struct Case {
    double start, limit, step;
    int passes;
  };
  // A step of 0 or -0 counts as not positive, so from below the limit the
  // loop never starts; NaN and infinite steps make a NaN index, which ends it.
  const Case cases[] = {{1, 3, 1, 3},  {3, 1, -1, 3},    {1, 3, -1, 0},   {3, 1, 1, 0},   {1, 3, 0.5, 5},
                        {1, 3, 0, 0},  {1, 3, -0.0, 0},  {1, 3, kNaN, 0}, {1, 3, -kNaN, 0},
                        {1, 3, kInf, 0}, {3, 1, -kInf, 0}, {1, 1e300, 1e300, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.limit << " " << c.step);
    ChunkBuilder chunk;
    ChunkFunction& f = MainFunction(chunk, 5);
    f.paramCount = 3;  // R0 start, R1 limit, R2 step
    f.EmitABx(OpLoadConstant, 3, f.NumberConstant(0));
    f.EmitABC(OpSubtract, 0, 0, 2);  // the loop's preparation: index - step
    ChunkLabel test = f.NewLabel();
    f.EmitJumpTo(test);
    ChunkLabel body = f.Here();
    f.EmitABC(OpAdd, 3, 3, f.RkNumber(1));
    f.Bind(test);
    f.EmitAsBxTo(OpForLoop, 0, body);
    f.EmitReturn(3, 2);
    ASSERT_EQ(Run(chunk, {VNum(c.start), VNum(c.limit), VNum(c.step)}, 1), 0);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], VNum(c.passes));
  }
}

}  // namespace
