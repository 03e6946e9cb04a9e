// The interpreter loop opcode by opcode: each case runs once through the
// number fast path (registers and constants) and once through the general
// path (numeric strings, nil for 0), and both must agree.
#include <gtest/gtest.h>

#include <cmath>
#include <climits>
#include <cstring>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "tests/vm/support/script_machine.h"
#include "vm/call.h"
#include "vm/debug.h"
#include "vm/error.h"
#include "vm/gc.h"
#include "vm/opcodes.h"
#include "vm/string.h"
#include "vm/table.h"
#include "vm/value.h"

namespace {

// Each chunk builder marks only the instruction under test with this line and the return after it
// with the next one. Err() can then check that an error came from that instruction: an error
// raised by an operand load or by the return reports a different CurrentLine, so the outcomes
// differ.
const int kOpLine = 7;  // line of the instruction under test

// What one run of a built chunk gives, compared as a whole by the EXPECT_EQ calls below: the
// status, the single returned value on success, and the line recorded on failure.
struct Outcome {
  int32_t status = 0;
  Val value;
  // Stays -1 on success, which is what Ok() expects, so only failed runs carry a line.
  int32_t line = -1;  // CurrentLine after an error
};

// All three fields are compared. An expected error matches only the same status raised on the same
// line, and an expected result matches only a successful run that recorded no line.
bool operator==(const Outcome& a, const Outcome& b) {
  return a.status == b.status && a.value == b.value && a.line == b.line;
}
// gtest uses this for failure messages. An error prints its status and line and leaves out the
// value; a result prints the value through Val's own PrintTo.
void PrintTo(const Outcome& o, std::ostream* os) {
  if (o.status != 0) {
    *os << "error " << o.status << " on line " << o.line;
    return;
  }
  *os << "result ";
  PrintTo(o.value, os);
}

// Ok pairs with the -1 line that RunForOne leaves on success; Err expects a nil value and the
// error on kOpLine.
Outcome Ok(const Val& v) { return Outcome{0, v, -1}; }
Outcome Err(int32_t code) { return Outcome{code, VNil(), kOpLine}; }

// Seventeen significant digits are enough for a double to read back as the same number, so a
// numeric string built here converts to exactly the operand it stands for; 0.1, for example,
// prints as 0.10000000000000001.
std::string NumberText(double n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", n);
  return buf;
}

// Puts v into register r.
void LoadOperand(ChunkFunction& f, int r, const Val& v) {
  // Nil is loaded by LoadNil over the range r..r, numbers and strings through a constant, and a
  // table as a new empty one. Any other tag marks the test failed through FAIL() and returns from
  // this helper.
  switch (v.tag) {
    case VM_TNIL: f.EmitABC(OpLoadNil, r, r, 0); break;
    case VM_TNUMBER: f.EmitABx(OpLoadConstant, r, f.NumberConstant(v.n)); break;
    case VM_TSTRING: f.EmitABx(OpLoadConstant, r, f.StringConstant(v.s)); break;
    case VM_TTABLE: f.EmitABC(OpNewTable, r, 0, 0); break;
    default: FAIL() << "no way to load this operand";
  }
}

// The operand as a register-or-constant operand (no tables).
int ConstantOperandOf(ChunkFunction& f, const Val& v) {
  // Gives an RK operand that names a constant instead of a register. Anything that is neither a
  // number nor a string, tables included, comes back as the nil constant, which is why callers
  // keep tables in registers and never use this form for them.
  switch (v.tag) {
    case VM_TNUMBER: return f.RkNumber(v.n);
    case VM_TSTRING: return f.RkString(v.s);
    default: return f.RkNil();
  }
}

// Builds each chunk by hand, instruction by instruction, runs it and turns what came back into an
// Outcome. The helpers keep operands in the low registers and the result in the register just
// above them.
class Interpreter : public ScriptMachine {
 protected:
  Outcome RunForOne(const ChunkBuilder& b) {
    Outcome o;
    o.status = Run(b, {}, 1);
    // On success exactly one result is expected, and the first is kept so the comparison still
    // shows what came back. On failure vmEngine.CurrentLine is read at once, before anything else
    // can run.
    if (o.status == 0) {
      EXPECT_EQ(results.size(), 1u);
      if (!results.empty()) o.value = results[0];
    } else {
      o.line = vmEngine.CurrentLine;
    }
    return o;
  }

  // R2 = RK[B] op RK[C], from registers or from constants.
  Outcome Binary(int op, const Val& b, const Val& c, bool asConstants) {
    // Both operands as registers, or both as constants.
    return Binary(op, b, c, asConstants, asConstants);
  }
  // The same with each operand a register or a constant of its own choice.
  Outcome Binary(int op, const Val& b, const Val& c, bool bConstant, bool cConstant) {
    // Registers 0 and 1 hold the operands only when they are not constants; otherwise rb or rc
    // becomes the RK index of a constant and that register stays unused. The result goes to R2.
    // EmitReturn(2, 2) hands back that one register, in line with EmitReturn(a, n + 1) returning n
    // registers from Ra throughout this file.
    ChunkBuilder chunk;
    ChunkFunction& f = MainFunction(chunk, 3);
    int rb = 0, rc = 1;
    if (bConstant) rb = ConstantOperandOf(f, b);
    else LoadOperand(f, 0, b);
    if (cConstant) rc = ConstantOperandOf(f, c);
    else LoadOperand(f, 1, c);
    // The loads stay on the function's first line, the operator alone gets kOpLine, and the return
    // gets kOpLine + 1. After an error, CurrentLine therefore tells which of the three raised it.
    f.SetLine(kOpLine);
    f.EmitABC(op, 2, rb, rc);
    f.SetLine(kOpLine + 1);
    f.EmitReturn(2, 2);
    return RunForOne(chunk);
  }

  // R1 = op R0, with C left at 0 and the same line marking as in Binary.
  Outcome Unary(int op, const Val& b) {
    ChunkBuilder chunk;
    ChunkFunction& f = MainFunction(chunk, 3);
    LoadOperand(f, 0, b);
    f.SetLine(kOpLine);
    f.EmitABC(op, 1, 0, 0);
    f.SetLine(kOpLine + 1);
    f.EmitReturn(1, 2);
    return RunForOne(chunk);
  }

  // 1 when the comparison takes the following jump, else 0.
  Outcome Compare(int op, int a, const Val& b, const Val& c, bool asConstants) {
    // The comparison's A is the truth being asked about: when the result equals A, the jump after
    // it is taken and the outcome is 1, otherwise 0. For example, OpLess with A = 1 on 1 and 2
    // gives 1, and the same with A = 0 gives 0, which Inverted() describes. Tables cannot be
    // constants, so any table operand puts both operands in registers.
    ChunkBuilder chunk;
    ChunkFunction& f = MainFunction(chunk, 3);
    int rb = 0, rc = 1;
    if (asConstants && b.tag != VM_TTABLE && c.tag != VM_TTABLE) {
      rb = ConstantOperandOf(f, b);
      rc = ConstantOperandOf(f, c);
    } else {
      LoadOperand(f, 0, b);
      LoadOperand(f, 1, c);
    }
    f.SetLine(kOpLine);
    f.EmitABC(op, a, rb, rc);
    f.SetLine(kOpLine + 1);
    // A taken jump skips the first LoadBoolean and lands on R2 = 1. When the jump is skipped, R2 =
    // 0 is loaded, and that LoadBoolean's C of 1 skips the R2 = 1 after it.
    f.EmitJump(1);
    f.EmitABC(OpLoadBoolean, 2, 0, 1);
    f.EmitABC(OpLoadBoolean, 2, 1, 0);
    f.EmitReturn(2, 2);
    return RunForOne(chunk);
  }
};

// ---- Arithmetic and bit operators ---------------------------------------------------------

struct BinaryCase {
  // One row of the arithmetic table: the opcode, the two operands, and either the expected number
  // or, when error is nonzero, the status expected instead.
  int op;
  double b, c;
  double result;
  int32_t error;  // 0: result
};

// -2^31, the bottom of the 32-bit signed range. The rows expect kMin32 // -1 to stay kMin32 and
// kMin32 % -1 to be 0. They also expect 1e10 // 3 to give 715827882, which is 2147483647 // 3, so
// that dividend acts as the top of the 32-bit range.
const double kMin32 = -2147483648.0;

// Integer division and remainder truncate their operands toward zero first, so 7.9 // 2.9 is 7 //
// 2 = 3, and a divisor of 0.5 becomes 0 and fails like 0 itself. Remainders take the dividend's
// sign, so -7 % 2 is -1. Bit results are unsigned 32-bit, so 3 | -1 is 4294967295. Shift counts
// wrap at 64: 1 << 64 is 1, 1 << 32 and 1 << -1 are 0, and 256 >> 68 is 256 >> 4 = 16.
const BinaryCase kBinaryCases[] = {
    {OpAdd, 1, 2, 3, 0},
    {OpAdd, 0.5, 0.25, 0.75, 0},
    {OpAdd, 0, 5, 5, 0},
    {OpSubtract, 5, 7, -2, 0},
    {OpSubtract, 0, 5, -5, 0},
    {OpMultiply, 1.5, 4, 6, 0},
    {OpMultiply, 3, 0, 0, 0},
    {OpDivide, 1, 4, 0.25, 0},
    {OpDivide, -7, 2, -3.5, 0},
    {OpDivide, 7, 0, 0, 1089},
    {OpDivide, 0, 0, 0, 1089},
    {OpIntDivide, 7, 2, 3, 0},
    {OpIntDivide, -7, 2, -3, 0},
    {OpIntDivide, 7.9, 2.9, 3, 0},
    {OpIntDivide, 1e10, 3, 715827882, 0},
    {OpIntDivide, 7, 0.5, 0, 1089},
    {OpIntDivide, 7, 0, 0, 1089},
    {OpIntDivide, kMin32, -1, kMin32, 0},
    {OpModulo, -7, 2, -1, 0},
    {OpModulo, 7, -2, 1, 0},
    {OpModulo, 7, 0.5, 0, 1089},
    {OpModulo, 0, 3, 0, 0},
    {OpModulo, kMin32, -1, 0, 0},
    {OpShiftLeft, 1, 31, 2147483648.0, 0},
    {OpShiftLeft, 1, 32, 0, 0},
    {OpShiftLeft, 1, 64, 1, 0},
    {OpShiftLeft, 1, -1, 0, 0},
    {OpShiftLeft, -1, 4, 4294967280.0, 0},
    {OpShiftLeft, 3, 0, 3, 0},
    {OpShiftRight, -1, 28, 15, 0},
    {OpShiftRight, 2147483648.0, 31, 1, 0},
    {OpShiftRight, 1, 32, 0, 0},
    {OpShiftRight, 256, 68, 16, 0},
    {OpBitOr, 3, -1, 4294967295.0, 0},
    {OpBitOr, 1, 2, 3, 0},
    {OpBitOr, 0, 6, 6, 0},
    {OpBitAnd, 240, 60, 48, 0},
    {OpBitAnd, -1, 255, 255, 0},
    {OpBitXor, 255, 15, 240, 0},
    {OpBitXor, -1, 0, 4294967295.0, 0},
    {OpPower, 2, 10, 1024, 0},
    {OpPower, 4, 0.5, 2, 0},
    {OpPower, 2, -1, 0.5, 0},
    {OpPower, 0, 0, 1, 0},
};

// A row with an error code expects that error on kOpLine; any other row expects its number.
Outcome Expected(const BinaryCase& c) { return c.error ? Err(c.error) : Ok(VNum(c.result)); }

// Each operand a register or a constant: the loop finds some forms (two
// registers, a register by a constant) on paths of their own.
TEST_F(Interpreter, BinaryOperatorsOnNumbersInRegistersAndConstants) {
  // Bit 0 of placement makes B a constant and bit 1 makes C one, so placements 0 to 3 cover all
  // four register and constant combinations, and every one must give the row's outcome.
  for (const BinaryCase& c : kBinaryCases) {
    SCOPED_TRACE(std::string(VmOpcodeName(c.op)) + " " + NumberText(c.b) + " " + NumberText(c.c));
    for (int placement = 0; placement < 4; placement++)
      EXPECT_EQ(Binary(c.op, VNum(c.b), VNum(c.c), (placement & 1) != 0, (placement & 2) != 0), Expected(c))
          << "placement " << placement;
  }
}

// The dispatch looks at the instruction's whole low byte, which holds the
// two low bits of C beside the opcode: every opcode runs as itself whatever
// those bits are. Each case's C differs in them; the results are the same.
TEST_F(Interpreter, DispatchIgnoresTheLowBitsOfC) {
  struct Case {
    int op;
    double b, expected;  // R1 = op(R0 = b, RK[C])
  };
  // The same operations run for each of the four values of the two low bits and must give the same
  // results every time.
  for (int low = 0; low < 4; low++) {
    SCOPED_TRACE(low);
    // Opcodes whose C is an operand: R1 = 10 op K, the constant placed at
    // an operand whose low two bits are `low`.
    for (int op : {OpAdd, OpSubtract, OpMultiply, OpModulo}) {
      ChunkBuilder chunk;
      ChunkFunction& f = MainFunction(chunk, 3);
      // The first constant, 10, goes to R0. Then `low` filler constants follow, so the 4 added
      // next lands at constant index 1 + low.
      f.EmitABx(OpLoadConstant, 0, f.NumberConstant(10));
      for (int k = 0; k < low; k++) f.NumberConstant(100 + k);  // fillers
      int rc = f.RkNumber(4);
      // Checks that the RK operand naming the constant 4 has this round's low bits, so over the
      // four rounds C takes every pattern of them. The expected results are 10 + 4 = 14, 10 - 4 =
      // 6, 10 * 4 = 40 and 10 % 4 = 2.
      ASSERT_EQ(rc & 3, (VM_RK_CONSTANT + 1 + low) & 3);
      f.EmitABC(op, 1, 0, rc);
      f.EmitReturn(1, 2);
      double expected = op == OpAdd ? 14 : op == OpSubtract ? 6 : op == OpMultiply ? 40 : 2;
      EXPECT_EQ(RunForOne(chunk), Ok(VNum(expected))) << VmOpcodeName(op);
    }
    // Opcodes that ignore C: R1 = R0, R1 = not R0, R1 = -R0.
    for (int op : {OpMove, OpNot, OpNegate}) {
      ChunkBuilder chunk;
      ChunkFunction& f = MainFunction(chunk, 3);
      f.EmitABx(OpLoadConstant, 0, f.NumberConstant(10));
      // Here C is not an operand, so `low` itself is written into it. not 10 is 0 because any
      // nonzero number counts as true.
      f.EmitABC(op, 1, 0, low);
      f.EmitReturn(1, 2);
      double expected = op == OpMove ? 10 : op == OpNot ? 0 : -10;
      EXPECT_EQ(RunForOne(chunk), Ok(VNum(expected))) << VmOpcodeName(op);
    }
  }
}

// Plain numbers in registers are the reference. Numeric strings must give the same Outcome, errors
// and their line included, whether in registers, as constants, or mixed with numbers.
TEST_F(Interpreter, BinaryOperatorsAgreeOnTheGeneralPath) {
  for (const BinaryCase& c : kBinaryCases) {
    SCOPED_TRACE(std::string(VmOpcodeName(c.op)) + " " + NumberText(c.b) + " " + NumberText(c.c));
    Outcome fast = Binary(c.op, VNum(c.b), VNum(c.c), false);
    // Numeric strings, in registers and as constants, and mixed with numbers.
    Val sb = VStr(NumberText(c.b)), sc = VStr(NumberText(c.c));
    EXPECT_EQ(Binary(c.op, sb, sc, false), fast);
    EXPECT_EQ(Binary(c.op, sb, sc, true), fast);
    EXPECT_EQ(Binary(c.op, VNum(c.b), sc, false), fast);
    EXPECT_EQ(Binary(c.op, sb, VNum(c.c), true), fast);
    // nil counts as 0.
    if (c.b == 0 && !std::signbit(c.b)) {
      EXPECT_EQ(Binary(c.op, VNil(), VNum(c.c), false), fast);
      EXPECT_EQ(Binary(c.op, VNil(), VNum(c.c), true), fast);
    }
    if (c.c == 0 && !std::signbit(c.c)) {
      EXPECT_EQ(Binary(c.op, VNum(c.b), VNil(), false), fast);
      EXPECT_EQ(Binary(c.op, VNum(c.b), VNil(), true), fast);
    }
  }
}

// The remainder of numbers in the loop (whole numbers in range take a fast
// path) is the general path's to the bit, for every kind of operand: signs,
// zeros, fractions, the ends of the 32-bit range and beyond, numbers past
// 2^53, infinities and NaN; each operand in a register or a constant (a
// constant divisor takes a path of its own).
TEST_F(Interpreter, TheRemainderOfNumbersIsTheGeneralPathsForEveryOperand) {
  // All 29 operands are paired with every one, each with itself too: 841 pairs, each run in all
  // four placements.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double operands[] = {0,      -0.0,         1,          -1,          2,           7,
                             -7,     6.9,          -6.9,       0.5,         -0.5,        2147483647.0,
                             -2147483647.0,        kMin32,     2147483648.0, -2147483649.0, 1e10,
                             -1e10,  9007199254740993.0,       -9007199254740993.0,      1.8e19,
                             inf,    -inf,         nan,        3,           1073741824.0, 1000000007.0,
                             2147483646.0,         -2147483646.0};
  for (double a : operands) {
    for (double b : operands) {
      SCOPED_TRACE(NumberText(a) + " % " + NumberText(b));
      struct General {
        double a, b, r;
      } general{a, b, 0};
      // The reference is VmArithNumbers run under VmRunProtected, so an error raised there becomes
      // a nonzero status instead of unwinding the test. The lambda captures nothing, so it
      // converts to the plain function pointer the call takes.
      int32_t status = VmRunProtected(
          L,
          [](VmThread* L, void* data) {
            General* g = static_cast<General*>(data);
            g->r = VmArithNumbers(L, VM_ARITH_MOD, g->a, g->b);
          },
          &general);
      for (int placement = 0; placement < 4; placement++) {
        Outcome loop = Binary(OpModulo, VNum(a), VNum(b), (placement & 1) != 0, (placement & 2) != 0);
        // The loop must fail exactly where the reference fails, with the same status; after a
        // failure there is no value to compare.
        ASSERT_EQ(loop.status, status);
        if (status != 0) continue;
        ASSERT_EQ(loop.value.tag, VM_TNUMBER);
        // Bit-for-bit comparison. == would treat -0 and +0 as equal and a NaN as unequal to
        // itself, while memcmp tells the zeros apart and lets a NaN match the same NaN.
        EXPECT_EQ(std::memcmp(&loop.value.n, &general.r, sizeof(double)), 0)
            << NumberText(loop.value.n) << " against " << NumberText(general.r);
      }
    }
  }
}

// Surrounding spaces are ignored (" 12 " + 1 = 13). "$FF" and "0x10" read as hexadecimal (256 and
// 16), and a lone "$" reads as 0. nil + nil is 0. An empty string, trailing text or a table
// operand fails. A table cannot be a constant, so rows holding one run in registers only.
TEST_F(Interpreter, BinaryOperatorsOnOtherValues) {
  struct Case {
    int op;
    Val b, c;
    Outcome expected;
  };
  const Case cases[] = {
      {OpAdd, VStr(" 12 "), VNum(1), Ok(VNum(13))},
      {OpAdd, VStr("$FF"), VNum(1), Ok(VNum(256))},
      {OpAdd, VStr("0x10"), VNil(), Ok(VNum(16))},
      {OpAdd, VStr("$"), VNum(1), Ok(VNum(1))},
      {OpAdd, VNil(), VNil(), Ok(VNum(0))},
      {OpAdd, VStr(""), VNum(1), Err(1030)},
      {OpAdd, VStr("12abc"), VNum(1), Err(1030)},
      {OpSubtract, VNum(1), VStr("$1G"), Err(1030)},
      {OpAdd, VTable(), VNum(1), Err(1030)},
      {OpBitOr, VNum(1), VTable(), Err(1030)},
      {OpPower, VTable(), VTable(), Err(1030)},
      {OpDivide, VStr("7"), VStr("0"), Err(1089)},
      {OpModulo, VStr("7"), VNil(), Err(1089)},
      {OpIntDivide, VNil(), VNil(), Err(1089)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(VmOpcodeName(c.op));
    EXPECT_EQ(Binary(c.op, c.b, c.c, false), c.expected);
    if (c.b.tag != VM_TTABLE && c.c.tag != VM_TTABLE) {
      EXPECT_EQ(Binary(c.op, c.b, c.c, true), c.expected);
    }
  }
}

// ---- Unary operators -------------------------------------------------------------------------

TEST_F(Interpreter, UnaryOperators) {
  struct Case {
    int op;
    Val b;
    Outcome expected;
  };
  // Negating nil gives -0.0, the same as negating 0. Bit not works on unsigned 32 bits, so ~0,
  // ~nil and ~"0" are 4294967295 and ~4294967295 is 0. Not answers with the numbers 1 and 0: nil,
  // 0, -0 and the empty string count as false, while "0", "a", any nonzero number and any table
  // count as true.
  const Case cases[] = {
      {OpNegate, VNum(5), Ok(VNum(-5))},
      {OpNegate, VStr("5"), Ok(VNum(-5))},
      {OpNegate, VNum(-2.5), Ok(VNum(2.5))},
      {OpNegate, VNil(), Ok(VNum(-0.0))},
      {OpNegate, VNum(0), Ok(VNum(-0.0))},
      {OpNegate, VStr(""), Err(1030)},
      {OpNegate, VTable(), Err(1030)},
      {OpBitNot, VNum(0), Ok(VNum(4294967295.0))},
      {OpBitNot, VNil(), Ok(VNum(4294967295.0))},
      {OpBitNot, VStr("0"), Ok(VNum(4294967295.0))},
      {OpBitNot, VNum(-1), Ok(VNum(0))},
      {OpBitNot, VStr("-1"), Ok(VNum(0))},
      {OpBitNot, VNum(4294967295.0), Ok(VNum(0))},
      {OpBitNot, VNum(1), Ok(VNum(4294967294.0))},
      {OpBitNot, VStr("x"), Err(1030)},
      {OpBitNot, VTable(), Err(1030)},
      {OpNot, VNil(), Ok(VNum(1))},
      {OpNot, VNum(0), Ok(VNum(1))},
      {OpNot, VNum(-0.0), Ok(VNum(1))},
      {OpNot, VStr(""), Ok(VNum(1))},
      {OpNot, VStr("0"), Ok(VNum(0))},
      {OpNot, VNum(5), Ok(VNum(0))},
      {OpNot, VStr("a"), Ok(VNum(0))},
      {OpNot, VTable(), Ok(VNum(0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(VmOpcodeName(c.op));
    EXPECT_EQ(Unary(c.op, c.b), c.expected);
  }
}

// ---- Comparisons -------------------------------------------------------------------------------

Outcome Truth(bool b) { return Ok(VNum(b ? 1 : 0)); }
// An error does not depend on A, so it passes through unchanged. A result is flipped, because the
// A = 0 form takes its jump exactly when the A = 1 form does not.
Outcome Inverted(const Outcome& o) {
  if (o.status != 0) return o;
  return Truth(o.value.n == 0);
}

// Each pair runs through every operator in registers and as constants with A = 1, in registers
// with A = 0 against the inverted truth, and again with nil in place of each zero operand.
TEST_F(Interpreter, ComparisonsOfNumbersAgreeOnBothPaths) {
  const double pairs[][2] = {{1, 2}, {2, 1}, {2, 2}, {-1, 0}, {0, -1}, {0, 0}, {0.5, 0.25}, {0, 3}, {-3, 0}};
  for (const auto& p : pairs) {
    double a = p[0], b = p[1];
    SCOPED_TRACE(NumberText(a) + " vs " + NumberText(b));
    const struct {
      int op;
      bool result;
    } ops[] = {{OpEqual, a == b}, {OpLess, a < b}, {OpLessEqual, a <= b}};
    for (const auto& o : ops) {
      SCOPED_TRACE(VmOpcodeName(o.op));
      Outcome expected = Truth(o.result);
      EXPECT_EQ(Compare(o.op, 1, VNum(a), VNum(b), false), expected);
      EXPECT_EQ(Compare(o.op, 1, VNum(a), VNum(b), true), expected);
      EXPECT_EQ(Compare(o.op, 0, VNum(a), VNum(b), false), Inverted(expected));
      // nil stands for 0 on the general path.
      Val va = a == 0 ? VNil() : VNum(a), vb = b == 0 ? VNil() : VNum(b);
      EXPECT_EQ(Compare(o.op, 1, va, vb, false), expected);
      EXPECT_EQ(Compare(o.op, 0, va, vb, true), Inverted(expected));
    }
  }
}

TEST_F(Interpreter, ComparisonsOfOtherValues) {
  struct Case {
    Val a, b;
    Outcome eq, lt, le;
  };
  // Strings order alphabetically, with a prefix before the longer string. Nil equals the empty
  // string and compares with numbers as 0, so nil < 5 holds but nil < -5 does not. Two new tables
  // are unequal but cannot be ordered. A number beside any string fails with 1129 on every
  // operator, even 1 beside "1".
  const Case cases[] = {
      {VStr("a"), VStr("b"), Truth(false), Truth(true), Truth(true)},
      {VStr("b"), VStr("a"), Truth(false), Truth(false), Truth(false)},
      {VStr("abc"), VStr("abc"), Truth(true), Truth(false), Truth(true)},
      {VStr(""), VStr("a"), Truth(false), Truth(true), Truth(true)},
      {VStr("ab"), VStr("abc"), Truth(false), Truth(true), Truth(true)},
      {VNil(), VStr(""), Truth(true), Truth(false), Truth(false)},
      {VNil(), VStr("a"), Truth(false), Truth(false), Truth(false)},
      {VStr("a"), VNil(), Truth(false), Truth(false), Truth(false)},
      {VNil(), VNil(), Truth(true), Truth(false), Truth(true)},
      {VNil(), VNum(5), Truth(false), Truth(true), Truth(true)},
      {VNil(), VNum(-5), Truth(false), Truth(false), Truth(false)},
      {VNum(1), VStr("2"), Err(1129), Err(1129), Err(1129)},
      {VStr("1"), VNum(1), Err(1129), Err(1129), Err(1129)},
      {VNum(0), VStr(""), Err(1129), Err(1129), Err(1129)},
      {VTable(), VNum(1), Err(1030), Err(1030), Err(1030)},
      {VTable(), VTable(), Truth(false), Err(1030), Err(1030)},
  };
  // Each row runs in registers with A = 1 and in constant form with A = 0; Compare moves rows
  // holding a table back into registers.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.a) + " vs " + testing::PrintToString(c.b));
    EXPECT_EQ(Compare(OpEqual, 1, c.a, c.b, false), c.eq);
    EXPECT_EQ(Compare(OpLess, 1, c.a, c.b, false), c.lt);
    EXPECT_EQ(Compare(OpLessEqual, 1, c.a, c.b, false), c.le);
    EXPECT_EQ(Compare(OpEqual, 0, c.a, c.b, true), Inverted(c.eq));
    EXPECT_EQ(Compare(OpLess, 0, c.a, c.b, true), Inverted(c.lt));
    EXPECT_EQ(Compare(OpLessEqual, 0, c.a, c.b, true), Inverted(c.le));
  }
}

// R1 is preset to "untouched" and is overwritten by R0 only when the jump after OpTest is taken.
// As in Compare, the LoadBoolean pair after that jump records in R2 whether it was taken.
TEST_F(Interpreter, TestCopiesAndJumpsUnlessTheTruthMatchesC) {
  struct Case {
    Val v;
    bool isFalse;
  };
  const Case cases[] = {{VNil(), true}, {VNum(0), true}, {VStr(""), true}, {VNum(-0.0), true},
                        {VNum(1), false}, {VStr("0"), false}, {VTable(), false}};
  for (const Case& c : cases) {
    for (int cflag = 0; cflag <= 1; cflag++) {
      SCOPED_TRACE(testing::PrintToString(c.v) + " C=" + std::to_string(cflag));
      ChunkBuilder chunk;
      ChunkFunction& f = MainFunction(chunk, 3);
      LoadOperand(f, 0, c.v);
      f.EmitABx(OpLoadConstant, 1, f.StringConstant("untouched"));
      f.EmitABC(OpTest, 1, 0, cflag);
      f.EmitJump(1);
      f.EmitABC(OpLoadBoolean, 2, 0, 1);
      f.EmitABC(OpLoadBoolean, 2, 1, 0);
      f.EmitReturn(1, 3);
      ASSERT_EQ(Run(chunk), 0);
      ASSERT_EQ(results.size(), 2u);
      // The jump is taken when the value's falseness differs from C. Nil with C = 0 jumps and
      // copies nil into R1, while "0" with C = 0 is true and leaves R1 untouched; with C = 1 the
      // two swap.
      bool jumps = (c.isFalse ? 1 : 0) != cflag;
      EXPECT_EQ(results[1], VNum(jumps ? 1 : 0));
      // After a copy only the tag is compared, since a table loaded by LoadOperand is a fresh one
      // that the row's own VTable() cannot equal.
      if (jumps)
        EXPECT_EQ(results[0].tag, c.v.tag);
      else
        EXPECT_EQ(results[0], VStr("untouched"));
    }
  }
}

// ---- Loads, moves and concatenation ----------------------------------------------------------------

TEST_F(Interpreter, LoadsAndMoves) {
  // R0..R3 get 1..4. LoadNil 1, 2 clears R1 and R2, as B is the last register and is included.
  // LoadBoolean 4, 1, 1 sets R4 = 1 and skips the "skipped" load. R5 takes R3's 4 before
  // LoadBoolean 3, 0, 0 sets R3 = 0. The return hands back the six registers R0..R5.
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 6);
  for (int r = 0; r < 4; r++) f.EmitABx(OpLoadConstant, r, f.NumberConstant(r + 1));
  f.EmitABC(OpLoadNil, 1, 2, 0);                 // R1, R2 = nil
  f.EmitABC(OpLoadBoolean, 4, 1, 1);             // R4 = 1, skip
  f.EmitABx(OpLoadConstant, 4, f.StringConstant("skipped"));
  f.EmitABC(OpMove, 5, 3, 0);                    // R5 = R3
  f.EmitABC(OpLoadBoolean, 3, 0, 0);             // R3 = 0
  f.EmitReturn(0, 7);
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(results, (std::vector<Val>{VNum(1), VNil(), VNil(), VNum(0), VNum(1), VNum(4)}));
}

// OpConcat 0, 1, n joins R1 through Rn into R0. Nil adds nothing, numbers add their text (0.1 as
// "0.1", 1e20 as "1e+20"), and a table anywhere in the run fails with 1130 on kOpLine.
TEST_F(Interpreter, ConcatenationJoinsInPlace) {
  struct Case {
    std::vector<Val> values;
    Outcome expected;
  };
  const Case cases[] = {
      {{VStr("a"), VNil(), VNum(1)}, Ok(VStr("a1"))},
      {{VNum(1), VNum(2)}, Ok(VStr("12"))},
      {{VNum(0.1), VStr("")}, Ok(VStr("0.1"))},
      {{VNum(1e20), VStr("")}, Ok(VStr("1e+20"))},
      {{VNil(), VNil()}, Ok(VStr(""))},
      {{VStr("x"), VStr("y"), VStr("z"), VNum(-1.5)}, Ok(VStr("xyz-1.5"))},
      {{VStr("a"), VTable()}, Err(1130)},
      {{VTable(), VStr("a"), VStr("b")}, Err(1130)},
  };
  for (const Case& c : cases) {
    ChunkBuilder chunk;
    int n = int(c.values.size());
    ChunkFunction& f = MainFunction(chunk, n + 2);
    for (int r = 0; r < n; r++) LoadOperand(f, 1 + r, c.values[r]);
    f.SetLine(kOpLine);
    f.EmitABC(OpConcat, 0, 1, n);
    f.EmitReturn(0, 2);
    EXPECT_EQ(RunForOne(chunk), c.expected) << testing::PrintToString(c.values);
  }
}

// Every fifth value from VM_OPCODE_COUNT up to below VM_OPCODE_LIMIT is emitted as an instruction.
// None may touch R0 or stop the run, so R0 goes from 1 to 2 through the final add alone.
TEST_F(Interpreter, UnknownOpcodesAreSkipped) {
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 2);
  f.EmitABx(OpLoadConstant, 0, f.NumberConstant(1));
  for (int op = VM_OPCODE_COUNT; op < VM_OPCODE_LIMIT; op += 5) f.EmitABC(op, 0, 0, 0);
  f.EmitABC(OpAdd, 0, 0, f.RkNumber(1));
  f.EmitReturn(0, 2);
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(results, std::vector<Val>{VNum(2)});
}

// The instruction words 2000009B (a jump over the next 3) and 9FFFFFDB (a
// gosub with offset 0: push the next position and continue there).
TEST_F(Interpreter, JumpAndGosubWordsAsEncoded) {
  // R0 = 1 and R1 = 0. The jump word skips the three loads of 99, and the gosub continues at the
  // add. The first pass makes R0 = 11 and R1 = 1; the equality holds, which is not A = 0, so the
  // jump is skipped and the gosub return goes back to the add. The second pass makes R0 = 21 and
  // R1 = 2; now the jump passes over the gosub return, and the run ends with 21, 2 and no gosub
  // left open.
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 2);
  f.EmitABx(OpLoadConstant, 0, f.NumberConstant(1));
  f.EmitABx(OpLoadConstant, 1, f.NumberConstant(0));
  f.Emit(0x2000009Bu);
  for (int i = 0; i < 3; i++) f.EmitABx(OpLoadConstant, 0, f.NumberConstant(99));
  f.Emit(0x9FFFFFDBu);
  f.EmitABC(OpAdd, 0, 0, f.RkNumber(10));  // runs twice: after the gosub and after its return
  f.EmitABC(OpAdd, 1, 1, f.RkNumber(1));
  f.EmitABC(OpEqual, 0, 1, f.RkNumber(1));  // first pass: return from the gosub
  f.EmitJump(1);
  f.EmitGosubReturn();
  f.EmitReturn(0, 3);
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(results, (std::vector<Val>{VNum(21), VNum(2)}));
  EXPECT_EQ(vmEngine.GosubDepth, 0);
}

// ---- Tables ----------------------------------------------------------------------------------------

TEST_F(Interpreter, MissingFieldOfATableRaises1158WithTheKeyText) {
  // The key is tried from a register and as a constant. ErrorArgText shows a string key in double
  // quotes and a number as plain text, -1 and 2.5 included.
  struct Case {
    Val key;
    const char* text;
  };
  const Case cases[] = {{VStr("x"), "\"x\""}, {VNum(5), "5"}, {VNum(2.5), "2.5"}, {VNum(-1), "-1"}};
  for (const Case& c : cases) {
    for (bool constant : {false, true}) {
      ChunkBuilder chunk;
      ChunkFunction& f = MainFunction(chunk, 3);
      f.EmitABC(OpNewTable, 0, 0, 0);
      int key = 1;
      if (constant)
        key = ConstantOperandOf(f, c.key);
      else
        LoadOperand(f, 1, c.key);
      f.SetLine(kOpLine);
      f.EmitABC(OpGetTable, 2, 0, key);
      f.EmitReturn(2, 2);
      EXPECT_EQ(RunForOne(chunk), Err(1158)) << c.text;
      EXPECT_STREQ(vmEngine.ErrorArgText, c.text);
    }
  }
}

// t.x = 5 and t[0] = 7, so R1 = t.x = 5, and R2 = t[nil] = 7 because a nil key reads index 0. t
// becomes the global t. The missing global reads as nil with no error, unlike a missing field. R4
// = t[0] read through the global is 7 again. The return gives R1..R4.
TEST_F(Interpreter, FieldsAndGlobalsAreReadAndWritten) {
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 6);
  f.EmitABC(OpNewTable, 0, 0, 0);
  f.EmitABC(OpSetTable, 0, f.RkString("x"), f.RkNumber(5));
  f.EmitABC(OpSetTable, 0, f.RkNumber(0), f.RkNumber(7));
  f.EmitABC(OpGetTable, 1, 0, f.RkString("x"));
  f.EmitABC(OpLoadNil, 2, 2, 0);
  f.EmitABC(OpGetTable, 2, 0, 2);  // a nil key reads index 0
  f.EmitABx(OpSetGlobal, 0, f.StringConstant("t"));
  f.EmitABx(OpGetGlobal, 3, f.StringConstant("missing"));
  f.EmitABx(OpGetGlobal, 4, f.StringConstant("t"));
  f.EmitABC(OpGetTable, 4, 4, f.RkNumber(0));
  f.EmitReturn(1, 5);
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(results, (std::vector<Val>{VNum(5), VNum(7), VNil(), VNum(7)}));
  EXPECT_EQ(Field("t", VStr("x")), VNum(5));
  EXPECT_EQ(Field("t", VNil()), VNum(7));
}

// A number in the global foo is indexed once for reading and once for writing. Either way the
// error names the variable the value came from, with "{}" after it.
TEST_F(Interpreter, IndexingANonTableRaises1131WithTheVariableName) {
  SetGlobal("foo", VNum(5));
  for (int op : {OpGetTable, OpSetTable}) {
    ChunkBuilder chunk;
    ChunkFunction& f = MainFunction(chunk, 3);
    f.EmitABx(OpGetGlobal, 0, f.StringConstant("foo"));
    f.SetLine(kOpLine);
    if (op == OpGetTable)
      f.EmitABC(OpGetTable, 1, 0, f.RkString("x"));
    else
      f.EmitABC(OpSetTable, 0, f.RkString("x"), f.RkNumber(1));
    f.EmitReturn(0, 1);
    EXPECT_EQ(RunForOne(chunk), Err(1131)) << VmOpcodeName(op);
    EXPECT_STREQ(vmEngine.ErrorArgText, "foo{}");
  }
}

// The name in the error is where the indexed value was loaded from, not the key being looked up:
// the global foo in the first case, and the field bar in the other two, whether the access is a
// read or OpSelf.
TEST_F(Interpreter, IndexingErrorsNameTheFieldOrMethodTheValueCameFrom) {
  SetGlobal("foo", VNum(5));
  struct Case {
    int kind;  // 0: foo:bar(), 1: t.bar.x with t.bar a number, 2: t.bar:x()
    const char* text;
  };
  const Case cases[] = {{0, "foo{}"}, {1, "bar{}"}, {2, "bar{}"}};
  for (const Case& c : cases) {
    ChunkBuilder chunk;
    ChunkFunction& f = MainFunction(chunk, 4);
    if (c.kind == 0) {
      f.EmitABx(OpGetGlobal, 1, f.StringConstant("foo"));
    } else {
      f.EmitABC(OpNewTable, 0, 0, 0);
      f.EmitABC(OpSetTable, 0, f.RkString("bar"), f.RkNumber(1));
      f.EmitABC(OpGetTable, 1, 0, f.RkString("bar"));
    }
    f.SetLine(kOpLine);
    if (c.kind == 1)
      f.EmitABC(OpGetTable, 2, 1, f.RkString("x"));
    else
      f.EmitABC(OpSelf, 2, 1, f.RkString(c.kind == 0 ? "bar" : "x"));
    f.EmitReturn(0, 1);
    EXPECT_EQ(RunForOne(chunk), Err(1131)) << c.text;
    EXPECT_STREQ(vmEngine.ErrorArgText, c.text);
  }
}

// Native helpers for metatables.
VmCommandResult IndexFunction(VmThread* L) {
  // (t, k) -> "got " .. k
  std::string text = "got " + ToVal(NativeArg(L, 2)).s;
  // Returns one result, "got " followed by the key, so the caller can tell which key reached the
  // function.
  NativePushString(L, text.c_str());
  return 1;
}
// Calls of NewIndexFunction; InterpreterMeta::SetUp resets it to 0.
int newIndexCalls;
// Receives the table, key and value and stores nothing, so any field routed here stays absent,
// which the callers check.
VmCommandResult NewIndexFunction(VmThread* L) {
  newIndexCalls++;
  EXPECT_EQ(NativeArgCount(L), 3);
  return 0;
}

class InterpreterMeta : public Interpreter {
 protected:
  // Registers the three natives as globals and resets the call count before each test.
  void SetUp() override {
    Interpreter::SetUp();
    Register("setmetatable", NativeSetMetatable);
    Register("indexfn", IndexFunction);
    Register("newindexfn", NewIndexFunction);
    newIndexCalls = 0;
  }
  // t and mt as globals with setmetatable(t, mt); then mt[event] = value
  // (a global name) and the code of `body` on R0 = t.
  void Prelude(ChunkFunction& f, const char* event, const char* valueGlobal, bool selfLoop) {
    // Register layout: R0 = t, R1 = mt, R2 holds setmetatable, and R3 and R4 are its two
    // arguments; OpCall 2, 3, 1 passes two arguments and keeps no result. R2 is then reused for
    // the handler. With selfLoop, mt[event] is t itself, so a lookup goes from t to its metatable
    // and back to t without end, and valueGlobal is never read.
    f.EmitABC(OpNewTable, 0, 0, 0);
    f.EmitABC(OpNewTable, 1, 0, 0);
    f.EmitABx(OpGetGlobal, 2, f.StringConstant("setmetatable"));
    f.EmitABC(OpMove, 3, 0, 0);
    f.EmitABC(OpMove, 4, 1, 0);
    f.EmitABC(OpCall, 2, 3, 1);
    if (selfLoop)
      f.EmitABC(OpSetTable, 1, f.RkString(event), 0);  // mt[event] = t: t's metatable leads back to t
    else {
      f.EmitABx(OpGetGlobal, 2, f.StringConstant(valueGlobal));
      f.EmitABC(OpSetTable, 1, f.RkString(event), 2);
    }
  }
};

// t has no fields, so x and y reach the __index function, and OpSelf puts its answer in R3 and t
// in R4. With no __newindex, z is stored in t itself and reads back as 1. results[2] is t and is
// not compared.
TEST_F(InterpreterMeta, IndexFunctionGivesTheMissingField) {
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 6);
  Prelude(f, "__index", "indexfn", false);
  f.EmitABC(OpGetTable, 2, 0, f.RkString("x"));
  f.EmitABC(OpSelf, 3, 0, f.RkString("y"));
  f.EmitABC(OpSetTable, 0, f.RkString("z"), f.RkNumber(1));  // no __newindex: stored
  f.EmitABC(OpGetTable, 5, 0, f.RkString("z"));
  f.EmitReturn(2, 5);
  ASSERT_EQ(Run(chunk), 0);
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0], VStr("got x"));
  EXPECT_EQ(results[1], VStr("got y"));
  EXPECT_EQ(results[3], VNum(1));
}

TEST_F(InterpreterMeta, NewIndexFunctionTakesNewFieldsOnly) {
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 6);
  // Same layout as Prelude, except that t.old exists before the metatable is set. The assignment
  // to the existing field is stored, and only the new field calls the handler, once, which drops
  // it.
  f.EmitABC(OpNewTable, 0, 0, 0);
  f.EmitABC(OpSetTable, 0, f.RkString("old"), f.RkNumber(1));
  f.EmitABC(OpNewTable, 1, 0, 0);
  f.EmitABx(OpGetGlobal, 2, f.StringConstant("setmetatable"));
  f.EmitABC(OpMove, 3, 0, 0);
  f.EmitABC(OpMove, 4, 1, 0);
  f.EmitABC(OpCall, 2, 3, 1);
  f.EmitABx(OpGetGlobal, 2, f.StringConstant("newindexfn"));
  f.EmitABC(OpSetTable, 1, f.RkString("__newindex"), 2);
  f.EmitABC(OpSetTable, 0, f.RkString("old"), f.RkNumber(2));  // present: stored
  f.EmitABC(OpSetTable, 0, f.RkString("new"), f.RkNumber(3));  // absent: the function
  f.EmitABx(OpSetGlobal, 0, f.StringConstant("t"));
  f.EmitReturn(0, 1);
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(newIndexCalls, 1);
  EXPECT_EQ(Field("t", VStr("old")), VNum(2));
  EXPECT_EQ(Field("t", VStr("new")), VNil());
}

// Returns the globals table itself as one result, so setmetatable can be given the globals.
VmCommandResult GlobalsTable(VmThread* L) {
  VmPushValue(L, VM_GLOBALSINDEX);
  return 1;
}

// Globals are written as fields: with a "__newindex" on the globals, a
// global that has a value is stored, and a new one or one set to nil goes
// to the function, written once or again in a loop.
TEST_F(InterpreterMeta, NewIndexFunctionOnTheGlobalsTakesNewGlobalsOnly) {
  // cleared is set to nil before the metatable exists, so it is simply gone. The loop then runs
  // three passes with R0 = 1, 2, 3. old exists and is stored each time, ending at 4. new and
  // cleared are absent on every pass, since the handler stores nothing, so each calls it three
  // times: six calls in all.
  Register("globalstable", GlobalsTable);
  SetGlobal("old", VNum(1));
  SetGlobal("cleared", VNum(1));
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 8);
  f.EmitABC(OpLoadNil, 5, 5, 0);
  f.EmitABx(OpSetGlobal, 5, f.StringConstant("cleared"));  // no "__newindex" yet: set to nil
  f.EmitABC(OpNewTable, 1, 0, 0);
  f.EmitABx(OpGetGlobal, 2, f.StringConstant("newindexfn"));
  f.EmitABC(OpSetTable, 1, f.RkString("__newindex"), 2);
  f.EmitABx(OpGetGlobal, 2, f.StringConstant("setmetatable"));
  f.EmitABx(OpGetGlobal, 3, f.StringConstant("globalstable"));
  // OpCall 3, 1, 2 calls globalstable with no arguments and puts its one result in R3; then R4 =
  // mt and setmetatable(globals, mt) runs.
  f.EmitABC(OpCall, 3, 1, 2);
  f.EmitABC(OpMove, 4, 1, 0);
  f.EmitABC(OpCall, 2, 3, 1);
  // for pass = 1, 3: old = pass + 1; new = pass; cleared = pass
  f.EmitABx(OpLoadConstant, 0, f.NumberConstant(0));
  f.EmitABx(OpLoadConstant, 1, f.NumberConstant(3));
  f.EmitABx(OpLoadConstant, 2, f.NumberConstant(1));
  ChunkLabel test = f.NewLabel();
  f.EmitJumpTo(test);
  ChunkLabel body = f.Here();
  f.EmitABC(OpAdd, 6, 0, f.RkNumber(1));
  f.EmitABx(OpSetGlobal, 6, f.StringConstant("old"));
  f.EmitABx(OpSetGlobal, 0, f.StringConstant("new"));
  f.EmitABx(OpSetGlobal, 0, f.StringConstant("cleared"));
  f.Bind(test);
  f.EmitAsBxTo(OpForLoop, 0, body);
  f.EmitReturn(0, 1);
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(newIndexCalls, 6);
  EXPECT_EQ(Global("old"), VNum(4));
  EXPECT_EQ(Global("new"), VNil());
  EXPECT_EQ(Global("cleared"), VNil());
}

// In both blocks t's metatable leads back to t. The chain must end with 1133 on kOpLine rather
// than loop forever, with "#1" as ErrorArgText for a read and "#2" for a write.
TEST_F(InterpreterMeta, EndlessIndexChainsRaise1133) {
  {
    ChunkBuilder chunk;
    ChunkFunction& f = MainFunction(chunk, 6);
    Prelude(f, "__index", nullptr, true);
    f.SetLine(kOpLine);
    f.EmitABC(OpGetTable, 2, 0, f.RkString("x"));
    f.EmitReturn(0, 1);
    EXPECT_EQ(RunForOne(chunk), Err(1133));
    EXPECT_STREQ(vmEngine.ErrorArgText, "#1");
  }
  {
    ChunkBuilder chunk;
    ChunkFunction& f = MainFunction(chunk, 6);
    Prelude(f, "__newindex", nullptr, true);
    f.SetLine(kOpLine);
    f.EmitABC(OpSetTable, 0, f.RkString("x"), f.RkNumber(1));
    f.EmitReturn(0, 1);
    EXPECT_EQ(RunForOne(chunk), Err(1133));
    EXPECT_STREQ(vmEngine.ErrorArgText, "#2");
  }
}

// A metamethod that answers with its own name, held as its upvalue.
VmCommandResult OwnName(VmThread* L) {
  // The running native closure is read from the slot just below its first argument. Its first
  // upvalue holds the event name it was stored under.
  NativePush(L, AsNative(VmValueClosure(L->base - 1))->upvalues()[0]);
  return 1;
}

// The first twelve names must follow the opcodes from OpAdd to OpPower, since the loop below picks
// a name by op - OpAdd. The last three are checked against OpNegate, OpBitNot and OpConcat.
const char* const kOperatorEvents[] = {"__add", "__sub", "__mul", "__div",    "__divint", "__mod", "__lsh",
                                       "__rsh", "__or",  "__and", "__xor",    "__pow",    "__unm", "__not",
                                       "__concat"};

TEST_F(Interpreter, OperatorsOnATableCallTheirOwnMetamethod) {
  // The global obj: a table whose metatable answers every operator event.
  VmTable* mt = VmCreateTable(L, 0, 4);
  VmValue mtv;
  VmSetTable(&mtv, mt);
  SetGlobalValue("mt", mtv);
  for (const char* event : kOperatorEvents) {
    VmNativeClosure* c = VmNewNativeClosure(L, 1);
    c->f = OwnName;
    VmSetString(&c->upvalues()[0], VmInternText(L, event));
    VmValue key, fn;
    VmSetString(&key, VmInternText(L, event));
    VmSetFunction(&fn, c);
    *VmTableSet(L, mt, &key) = fn;
  }
  // obj is empty, so every operator on it has to go through mt.
  VmTable* obj = VmCreateTable(L, 0, 0);
  obj->metatable = mt;
  VmValue objv;
  VmSetTable(&objv, obj);
  SetGlobalValue("obj", objv);

  // Each binary opcode runs twice: obj first with the constant 2 second, then the string constant
  // "7" first with obj second. The metamethod must be found on either operand, even beside a
  // numeric string.
  for (int op = OpAdd; op <= OpPower; op++) {
    ChunkBuilder chunk;
    ChunkFunction& f = MainFunction(chunk, 3);
    f.EmitABx(OpGetGlobal, 0, f.StringConstant("obj"));
    f.EmitABC(op, 1, 0, f.RkNumber(2));  // from the first operand
    f.EmitABC(op, 2, f.RkString("7"), 0);  // from the second
    f.EmitReturn(1, 3);
    ASSERT_EQ(Run(chunk), 0);
    std::string event = kOperatorEvents[op - OpAdd];
    EXPECT_EQ(results, (std::vector<Val>{VStr(event), VStr(event)})) << VmOpcodeName(op);
  }
  // Negation answers __unm, OpBitNot answers __not, and "a" .. obj, joined by OpConcat 3, 3, 4,
  // answers __concat.
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 5);
  f.EmitABx(OpGetGlobal, 0, f.StringConstant("obj"));
  f.EmitABC(OpNegate, 1, 0, 0);
  f.EmitABC(OpBitNot, 2, 0, 0);
  f.EmitABx(OpLoadConstant, 3, f.StringConstant("a"));
  f.EmitABC(OpMove, 4, 0, 0);
  f.EmitABC(OpConcat, 3, 3, 4);
  f.EmitReturn(1, 4);
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(results, (std::vector<Val>{VStr("__unm"), VStr("__not"), VStr("__concat")}));
}

TEST_F(Interpreter, NewTableRefusesPartsAbove2To24) {
  struct Case {
    int b, c;
  };
  // (B and 7) << (B >> 3): 1 << 25, 7 << 63 (computed without overflow), and a
  // hash part of 2^25 nodes.
  const Case cases[] = {{1 | (25 << 3), 0}, {7 | (63 << 3), 0}, {2 | (24 << 3), 0}, {0, 25}, {0, 511}};
  // Each row must fail with 1206 on kOpLine.
  for (const Case& c : cases) {
    ChunkBuilder chunk;
    ChunkFunction& f = MainFunction(chunk, 2);
    f.SetLine(kOpLine);
    f.EmitABC(OpNewTable, 0, c.b, c.c);
    f.EmitReturn(0, 1);
    EXPECT_EQ(RunForOne(chunk), Err(1206)) << "B=" << c.b << " C=" << c.c;
  }
  // A modest table of each shape is made.
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 2);
  // B = 3 | (2 << 3) asks for 3 << 2 = 12 array slots, and C = 4. Writing and then reading key 11
  // shows the table works.
  f.EmitABC(OpNewTable, 0, 3 | (2 << 3), 4);
  f.EmitABC(OpSetTable, 0, f.RkNumber(11), f.RkNumber(1));
  f.EmitABC(OpGetTable, 1, 0, f.RkNumber(11));
  f.EmitReturn(1, 2);
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(results, std::vector<Val>{VNum(1)});
}

// ---- SetList --------------------------------------------------------------------------------------

TEST_F(Interpreter, SetListNumbersFromZero) {
  // SetList's Bx is the last index written: Bx = 2 stores R1, R2 and R3 at 0, 1 and 2, and index 3
  // stays empty.
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 4);
  f.EmitABC(OpNewTable, 0, 3, 0);
  for (int r = 1; r <= 3; r++) f.EmitABx(OpLoadConstant, r, f.NumberConstant(10 * r));
  f.EmitABx(OpSetList, 0, 2);
  f.EmitABx(OpSetGlobal, 0, f.StringConstant("t"));
  f.EmitReturn(0, 1);
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(Field("t", VNum(0)), VNum(10));
  EXPECT_EQ(Field("t", VNum(1)), VNum(20));
  EXPECT_EQ(Field("t", VNum(2)), VNum(30));
  EXPECT_EQ(Field("t", VNum(3)), VNil());
}

// Bx = 39 lies in the block of eight that starts at 32, so R1..R8 go to 32..39, and 31 and 0 stay
// empty. Together with Bx = 2, this makes the start Bx rounded down to a multiple of 8 and the
// count Bx mod 8 plus 1.
TEST_F(Interpreter, SetListWithBx39StoresEightValuesFrom32) {
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 9);
  f.EmitABC(OpNewTable, 0, 0, 0);
  for (int r = 1; r <= 8; r++) f.EmitABx(OpLoadConstant, r, f.NumberConstant(r));
  f.EmitABx(OpSetList, 0, 39);
  f.EmitABx(OpSetGlobal, 0, f.StringConstant("t"));
  f.EmitReturn(0, 1);
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(Field("t", VNum(31)), VNil());
  for (int i = 0; i < 8; i++) EXPECT_EQ(Field("t", VNum(32 + i)), VNum(i + 1)) << "index " << 32 + i;
  EXPECT_EQ(Field("t", VNum(40)), VNil());
  EXPECT_EQ(Field("t", VNum(0)), VNil());
}

// Three results: 101, 102 and 103.
VmCommandResult ThreeValues(VmThread* L) {
  for (int i = 1; i <= 3; i++) NativePushNumber(L, 100 + i);
  return 3;
}

TEST_F(Interpreter, SetListOpenStoresEveryValueUpToTheTop) {
  Register("three", ThreeValues);
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 6);
  f.EmitABC(OpNewTable, 0, 0, 0);
  f.EmitABx(OpLoadConstant, 1, f.NumberConstant(1));
  f.EmitABx(OpGetGlobal, 2, f.StringConstant("three"));
  // OpCall 2, 1, 0 keeps every result of three() on the stack up to the top. SetListOpen then
  // stores R1 and all of them from index 0, giving 1, 101, 102, 103 and nothing at 4.
  f.EmitABC(OpCall, 2, 1, 0);
  f.EmitABx(OpSetListOpen, 0, 0);  // {1, three()}
  f.EmitABx(OpSetGlobal, 0, f.StringConstant("t"));
  f.EmitReturn(0, 1);
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(Field("t", VNum(0)), VNum(1));
  for (int i = 1; i <= 3; i++) EXPECT_EQ(Field("t", VNum(i)), VNum(100 + i));
  EXPECT_EQ(Field("t", VNum(4)), VNil());
}

TEST_F(Interpreter, MalformedSetListRaises1202) {
  for (int op : {OpSetList, OpSetListOpen}) {
    ChunkBuilder chunk;
    ChunkFunction& f = MainFunction(chunk, 3);
    // R0 holds the number 5, not a table, so both forms must fail with 1202 on kOpLine, and the
    // SetGlobal after them must not run.
    f.EmitABx(OpLoadConstant, 0, f.NumberConstant(5));
    f.EmitABx(OpLoadConstant, 1, f.NumberConstant(6));
    f.SetLine(kOpLine);
    f.EmitABx(op, 0, 0);
    f.EmitABx(OpSetGlobal, 1, f.StringConstant("after"));
    f.EmitReturn(0, 1);
    EXPECT_EQ(RunForOne(chunk), Err(1202)) << VmOpcodeName(op);
    EXPECT_EQ(Global("after"), VNil());
  }
}

// ---- Self ---------------------------------------------------------------------------------------------

VmCommandResult Method(VmThread* L) {
  // Returns its argument count and its second argument.
  int n = NativeArgCount(L);
  // For t:m(42) the count is 2 and the second argument is 42, the object being the first.
  VmValue second = *NativeArg(L, 2);
  NativePushNumber(L, n);
  NativePush(L, second);
  return 2;
}

TEST_F(Interpreter, SelfLoadsTheMethodAndTheObject) {
  Register("method", Method);
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 6);
  f.EmitABC(OpNewTable, 0, 0, 0);
  f.EmitABx(OpGetGlobal, 1, f.StringConstant("method"));
  f.EmitABC(OpSetTable, 0, f.RkString("m"), 1);
  // OpSelf puts t.m in R1 and t in R2, so OpCall 1, 3, 3 calls it with t and 42 and keeps two
  // results.
  f.EmitABC(OpSelf, 1, 0, f.RkString("m"));  // R1 = t.m, R2 = t
  f.EmitABx(OpLoadConstant, 3, f.NumberConstant(42));
  f.EmitABC(OpCall, 1, 3, 3);  // t:m(42)
  f.EmitReturn(1, 3);
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(results, (std::vector<Val>{VNum(2), VNum(42)}));

  // A missing method gives nil; calling it names the method.
  ChunkBuilder missing;
  ChunkFunction& g = MainFunction(missing, 4);
  g.EmitABC(OpNewTable, 0, 0, 0);
  // OpSelf on a missing method gives nil without error, and the call then fails with 1132, naming
  // the method with "()" after it.
  g.EmitABC(OpSelf, 1, 0, g.RkString("nothing"));
  g.SetLine(kOpLine);
  g.EmitABC(OpCall, 1, 2, 1);
  g.EmitReturn(0, 1);
  EXPECT_EQ(RunForOne(missing), Err(1132));
  EXPECT_STREQ(vmEngine.ErrorArgText, "nothing()");
}

// OpSelf wants a string key. A number key fails with 1202 on kOpLine, from a register or as a
// constant, even though t[1] holds a value, and the SetGlobal after it never runs.
TEST_F(Interpreter, SelfWithANonStringKeyRaises1202) {
  for (bool constant : {false, true}) {
    ChunkBuilder chunk;
    ChunkFunction& f = MainFunction(chunk, 4);
    f.EmitABC(OpNewTable, 0, 0, 0);
    f.EmitABC(OpSetTable, 0, f.RkNumber(1), f.RkNumber(2));
    f.EmitABx(OpLoadConstant, 3, f.NumberConstant(1));
    f.SetLine(kOpLine);
    f.EmitABC(OpSelf, 1, 0, constant ? f.RkNumber(1) : 3);
    f.EmitABx(OpSetGlobal, 1, f.StringConstant("after"));
    f.EmitReturn(0, 1);
    EXPECT_EQ(RunForOne(chunk), Err(1202));
    EXPECT_EQ(Global("after"), VNil());
  }
}

// ---- Closures and upvalues --------------------------------------------------------------------------------

TEST_F(Interpreter, ClosuresShareTheRegistersTheyCapture) {
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 4);
  // inc reads upvalue 0, adds 1 and writes it back. It captures R0, so two calls take R0 from 10
  // to 12, and the move into R3 reads 12. OpClose 0 cuts the link, so loading 100 into R0 leaves
  // the upvalue at 12, and a later call through the global inc gives 13.
  ChunkFunction& inc = NestedFunction(f, 2);  // U0 += 1; return U0
  inc.EmitABC(OpGetUpvalue, 0, 0, 0);
  inc.EmitABC(OpAdd, 0, 0, inc.RkNumber(1));
  inc.EmitABC(OpSetUpvalue, 0, 0, 0);
  inc.EmitReturn(0, 2);
  f.EmitABx(OpLoadConstant, 0, f.NumberConstant(10));
  f.EmitClosure(1, 0, {ChunkCapture::Register(0)});
  f.EmitABC(OpMove, 2, 1, 0);
  // OpCall 2, 1, 1 calls with no arguments and keeps no result; OpCall 2, 1, 2 keeps one.
  f.EmitABC(OpCall, 2, 1, 1);
  f.EmitABC(OpMove, 2, 1, 0);
  f.EmitABC(OpCall, 2, 1, 2);  // R2 = 12
  f.EmitABC(OpMove, 3, 0, 0);  // the shared register: 12
  f.EmitABC(OpClose, 0, 0, 0);
  f.EmitABx(OpLoadConstant, 0, f.NumberConstant(100));  // no longer shared
  f.EmitABx(OpSetGlobal, 1, f.StringConstant("inc"));
  f.EmitReturn(2, 3);
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(results, (std::vector<Val>{VNum(12), VNum(12)}));
  ASSERT_EQ(CallGlobal("inc"), 0);
  EXPECT_EQ(results, std::vector<Val>{VNum(13)});
}

// ---- Numeric and generic for --------------------------------------------------------------------------------

TEST_F(Interpreter, ForLoopSteps) {
  struct Case {
    Val index, limit, step;
    int passes;
    Outcome error;  // status 0: no error
    Val finalIndex, finalLimit, finalStep;
  };
  // R0..R2 hold index, limit and step, and R3 counts passes. The jump enters at OpForLoop, which
  // adds the step and runs the body while the index has not passed the limit, leaving the index at
  // its last passing value. In the first row 1, 2 and 3 pass and R0 stays 3. An index that is not
  // a number fails, even "0"; a limit or step fails only when it is neither a number, a numeric
  // string nor nil.
  const Case cases[] = {
      {VNum(0), VNum(3), VNum(1), 3, Ok(VNil()), VNum(3), VNum(3), VNum(1)},
      {VNum(0), VNum(2), VNum(0.5), 4, Ok(VNil()), VNum(2), VNum(2), VNum(0.5)},
      {VNum(3), VNum(1), VNum(-1), 2, Ok(VNil()), VNum(1), VNum(1), VNum(-1)},
      // A nil step becomes 0: the index stays 1, and 1 >= 3 fails.
      {VNum(1), VNum(3), VNil(), 0, Ok(VNil()), VNum(1), VNum(3), VNum(0)},
      // A nil limit becomes 0.
      {VNum(1), VNil(), VNum(-1), 1, Ok(VNil()), VNum(0), VNum(0), VNum(-1)},
      {VNum(-3), VNil(), VNum(1), 3, Ok(VNil()), VNum(0), VNum(0), VNum(1)},
      // Numeric strings are written back as numbers.
      {VNum(0), VStr("3"), VStr(" 1 "), 3, Ok(VNil()), VNum(3), VNum(3), VNum(1)},
      {VStr("0"), VNum(3), VNum(1), 0, Err(1024), VNil(), VNil(), VNil()},
      {VNil(), VNum(3), VNum(1), 0, Err(1024), VNil(), VNil(), VNil()},
      {VNum(0), VTable(), VNum(1), 0, Err(1024), VNil(), VNil(), VNil()},
      {VNum(0), VNum(3), VStr("x"), 0, Err(1024), VNil(), VNil(), VNil()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.index) + ", " + testing::PrintToString(c.limit) + ", " +
                 testing::PrintToString(c.step));
    ChunkBuilder chunk;
    ChunkFunction& f = MainFunction(chunk, 5);
    LoadOperand(f, 0, c.index);
    LoadOperand(f, 1, c.limit);
    LoadOperand(f, 2, c.step);
    f.EmitABx(OpLoadConstant, 3, f.NumberConstant(0));
    ChunkLabel loop = f.NewLabel();
    f.EmitJumpTo(loop);
    ChunkLabel body = f.Here();
    f.EmitABC(OpAdd, 3, 3, f.RkNumber(1));
    f.Bind(loop);
    f.SetLine(kOpLine);
    f.EmitAsBxTo(OpForLoop, 0, body);
    f.EmitReturn(0, 5);
    int32_t status = Run(chunk);
    // An error must come from the OpForLoop line; the registers are not checked then.
    if (c.error.status != 0) {
      EXPECT_EQ(status, c.error.status);
      EXPECT_EQ(vmEngine.CurrentLine, kOpLine);
      continue;
    }
    ASSERT_EQ(status, 0);
    // The results are index, limit, step and the pass count, with numeric strings and nils written
    // back as numbers.
    EXPECT_EQ(results, (std::vector<Val>{c.finalIndex, c.finalLimit, c.finalStep, VNum(c.passes)}));
  }
}

// A "next" for the generic for: (t, key) -> key, value or nil.
VmCommandResult NativeNext(VmThread* L) {
  while (NativeArgCount(L) < 2) NativePush(L, VmNilObject);
  // Arguments are padded with nil and cut to exactly the table and the key, with room for one slot
  // more. When VmTableNext finds an entry, the top moves to base + 3 and the two slots above the
  // table are returned; otherwise a single nil ends the loop.
  L->top = L->base + 2;
  VmEnsureStack(L, 1);
  if (VmTableNext(L, VmValueTable(L->base), L->base + 1)) {
    L->top = L->base + 3;
    return 2;
  }
  NativePush(L, VmNilObject);
  return 1;
}

// sum = 0; count = 0; for k, v in t do sum = sum + v; count = count + 1 end
// The loop's registers come last: its call clobbers everything above them.
void GenericForChunk(ChunkBuilder& chunk) {
  ChunkFunction& f = MainFunction(chunk, 10);
  // t = {10, 20, 30} at 0..2, R1 is the sum and R2 the count, R3 is t itself rather than a
  // function, and R4 and R5 start nil. TableForPrep jumps to the loop instruction, which calls
  // into R5 and R6 and jumps back to the body while there is an entry. 10 + 20 + 30 gives 60 over
  // 3 passes.
  f.EmitABC(OpNewTable, 0, 0, 0);
  for (int r = 1; r <= 3; r++) f.EmitABx(OpLoadConstant, r, f.NumberConstant(10 * r));
  f.EmitABx(OpSetList, 0, 2);  // t = {10, 20, 30} at 0, 1, 2
  f.EmitABx(OpLoadConstant, 1, f.NumberConstant(0));
  f.EmitABx(OpLoadConstant, 2, f.NumberConstant(0));
  f.EmitABC(OpMove, 3, 0, 0);
  f.EmitABC(OpLoadNil, 4, 5, 0);
  ChunkLabel loop = f.NewLabel();
  f.SetLine(kOpLine);
  f.EmitAsBxTo(OpTableForPrep, 3, loop);
  ChunkLabel body = f.Here();
  f.EmitABC(OpAdd, 1, 1, 6);
  f.EmitABC(OpAdd, 2, 2, f.RkNumber(1));
  f.Bind(loop);
  f.EmitABC(OpTableForLoop, 3, 0, 1);  // R5, R6 = R3(R4, R5)
  f.EmitJumpTo(body);
  f.EmitReturn(1, 3);
}

TEST_F(Interpreter, GenericForOverATableCallsTheGlobalNext) {
  Register("next", NativeNext);
  ChunkBuilder chunk;
  GenericForChunk(chunk);
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(results, (std::vector<Val>{VNum(60), VNum(3)}));
}

TEST_F(Interpreter, GenericForWithoutNextRaises1132) {
  // With no global next registered, the loop over a table fails with 1132 on kOpLine.
  ChunkBuilder chunk;
  GenericForChunk(chunk);
  EXPECT_EQ(Run(chunk), 1132);
  EXPECT_EQ(vmEngine.CurrentLine, kOpLine);
}

// for i in upto3, nil, 0 do sum = sum + i end, over an iterator function.
VmCommandResult UpTo3(VmThread* L) {
  // The second argument is the control value; once it would pass 3, a nil ends the loop.
  double i = NativeArg(L, 2)->n + 1;
  if (i > 3)
    NativePush(L, VmNilObject);
  else
    NativePushNumber(L, i);
  return 1;
}

TEST_F(Interpreter, GenericForOverAnIteratorFunction) {
  Register("upto3", UpTo3);
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 8);
  // R0 is the sum, R1 the iterator, R2 a nil state and R3 the control starting at 0. The calls
  // give 1, 2 and 3, so the sum is 6.
  f.EmitABx(OpLoadConstant, 0, f.NumberConstant(0));
  f.EmitABx(OpGetGlobal, 1, f.StringConstant("upto3"));
  f.EmitABC(OpLoadNil, 2, 2, 0);
  f.EmitABx(OpLoadConstant, 3, f.NumberConstant(0));
  ChunkLabel loop = f.NewLabel();
  f.EmitAsBxTo(OpTableForPrep, 1, loop);
  ChunkLabel body = f.Here();
  f.EmitABC(OpAdd, 0, 0, 3);
  f.Bind(loop);
  f.EmitABC(OpTableForLoop, 1, 0, 0);  // R3 = R1(R2, R3)
  f.EmitJumpTo(body);
  f.EmitReturn(0, 2);
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(results, std::vector<Val>{VNum(6)});
}

TEST_F(Interpreter, WithoutLineInfoErrorsAreOnLine0) {
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 2, 5);
  f.writeLineInfo = false;
  f.EmitABC(OpNewTable, 0, 0, 0);
  f.EmitABC(OpGetTable, 1, 0, f.RkString("x"));
  f.EmitReturn();
  EXPECT_EQ(Run(chunk), 1158);
  EXPECT_EQ(vmEngine.CurrentLine, 0);
}

// ---- The line hook ------------------------------------------------------------------------------------

std::vector<int> hookLines;
// How many RecordLine calls are in progress, and the most seen at once.
int hookDepth, hookMaxDepth;
// Calls the script function probe from inside the hook. probe's own line must not reach the hook
// again while it runs, which hookMaxDepth staying 1 shows.
void RecordLine(VmThread* L, VmDebugRecord* ar) {
  hookDepth++;
  hookMaxDepth = std::max(hookMaxDepth, hookDepth);
  if (ar->event == VM_HOOK_LINE) hookLines.push_back(ar->currentLine);
  // A hook that runs script code does not re-enter itself.
  NativePushGlobal(L, "probe");
  VmCall(L, 0, 0);
  hookDepth--;
}

ChunkFunction& ProbeFunction(ChunkBuilder& chunk) {
  // probe(): a tiny script function on line 50.
  ChunkFunction& p = NestedFunction(chunk.main, 1, 50);
  p.EmitReturn(0, 1);
  return p;
}

TEST_F(Interpreter, LineHookFiresOncePerPassOfAOneLineLoop) {
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 5, 1);
  ProbeFunction(chunk);
  f.EmitClosure(4, 0, {});
  f.EmitABx(OpSetGlobal, 4, f.StringConstant("probe"));
  f.SetLine(2);
  f.EmitABx(OpLoadConstant, 0, f.NumberConstant(0));  // x = 0
  f.EmitABx(OpLoadConstant, 1, f.NumberConstant(0));
  f.EmitABx(OpLoadConstant, 2, f.NumberConstant(5));
  f.EmitABx(OpLoadConstant, 3, f.NumberConstant(1));
  ChunkLabel loop = f.NewLabel();
  f.EmitJumpTo(loop);
  f.SetLine(3);  // for i = 1, 5 do x = x + i end, all on line 3
  ChunkLabel body = f.Here();
  f.EmitABC(OpAdd, 0, 0, 1);
  f.Bind(loop);
  f.EmitAsBxTo(OpForLoop, 1, body);
  f.SetLine(4);
  f.EmitReturn(0, 2);

  hookLines.clear();
  hookDepth = hookMaxDepth = 0;
  VmSetHook(L, RecordLine, VM_MASK_LINE, 0);
  ASSERT_EQ(Run(chunk), 0);
  // The hook is removed right after the run so that nothing later in the fixture triggers it.
  VmSetHook(L, nullptr, 0, 0);
  EXPECT_EQ(results, std::vector<Val>{VNum(15)});
  // The first event only starts tracing; line 3 is entered once and then
  // reached again by each of the 5 backward jumps.
  EXPECT_EQ(hookLines, (std::vector<int>{2, 3, 3, 3, 3, 3, 3, 4}));
  EXPECT_EQ(hookMaxDepth, 1);
}

// The events seen by RecordEvent, in order.
std::vector<int> hookEvents;
void RecordEvent(VmThread*, VmDebugRecord* ar) { hookEvents.push_back(ar->event); }

// Ten instructions on ten lines.
void TenLines(ChunkBuilder& chunk) {
  ChunkFunction& f = MainFunction(chunk, 2);
  for (int i = 0; i < 9; i++) {
    f.SetLine(i + 1);
    f.EmitABx(OpLoadConstant, 0, f.NumberConstant(i));
  }
  f.SetLine(10);
  f.EmitReturn(0, 2);
}

TEST_F(Interpreter, CountHookFiresEveryCountInstructions) {
  ChunkBuilder chunk;
  TenLines(chunk);
  hookEvents.clear();
  VmSetHook(L, RecordEvent, VM_MASK_COUNT, 3);
  ASSERT_EQ(Run(chunk), 0);
  // Ten instructions with a count of 3 give three count events.
  EXPECT_EQ(hookEvents, (std::vector<int>{VM_HOOK_COUNT, VM_HOOK_COUNT, VM_HOOK_COUNT}));
  // With the line hook too, a counted instruction gives no line event; the
  // first line event only starts tracing.
  hookEvents.clear();
  VmSetHook(L, RecordEvent, VM_MASK_COUNT | VM_MASK_LINE, 3);
  ASSERT_EQ(Run(chunk), 0);
  // Shorthand for the two event kinds in the expected list.
  const int C = VM_HOOK_COUNT, N = VM_HOOK_LINE;
  EXPECT_EQ(hookEvents, (std::vector<int>{N, C, N, N, C, N, N, C, N}));
  VmSetHook(L, nullptr, 0, 0);
}

TEST_F(Interpreter, ALineHookAloneKeepsNoInstructionCount) {
  // A player runs with its line hook for hours: nothing may count toward an
  // overflow meanwhile.
  ChunkBuilder chunk;
  TenLines(chunk);
  hookEvents.clear();
  VmSetHook(L, RecordEvent, VM_MASK_LINE, 0);
  // Ten counted instructions would take this value below INT32_MIN, so it coming back unchanged
  // shows that a line hook alone never counts.
  L->hookCount = INT32_MIN + 2;
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(L->hookCount, INT32_MIN + 2);
  // Every line but the first gets its event, as in the count test above.
  EXPECT_EQ(hookEvents.size(), 9u);
  VmSetHook(L, nullptr, 0, 0);
}

}  // namespace
