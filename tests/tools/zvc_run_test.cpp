// Scripts compiled by zvc run with this system's semantics: each case
// compiles a script, runs its main function and reads the globals it set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/support/zvc_machine.h"
#include "tools/zvc/zvc.h"

namespace {

// next(t, k): the generic for's iterator over a table.
VmCommandResult NextCommand(VmThread* L) {
  // Forces exactly two stack slots, the table at 1 and the key at 2, so a missing key becomes nil
  // and any extra arguments are dropped. When VmNext reports another entry it returns two results;
  // otherwise the single nil ends the generic for.
  VmSetTop(L, 2);
  if (VmNext(L, 1)) return 2;
  VmPushNil(L);
  return 1;
}

// waitevent(): jumps to the label in eventLabel on every call (the way the
// event dispatcher answers with a label jump).
int32_t eventLabel = -1;
VmCommandResult WaitEventCommand(VmThread* L) {
  // The jump is relative to the pc of the current call. For example, a label at 40 reached from a
  // call at 12 gives an offset of 28. Returning GosubRequest makes the label's code run and then
  // come back to the call, as WaitingCommandJumpsToALabel checks.
  vmEngine.JumpOffset = eventLabel - vmEngine.CurrentCallPc;
  return GosubRequest;
}

class ZvcRun : public ZvcMachine {
 protected:
  void SetUp() override {
    ZvcMachine::SetUp();
    // Every case gets next, so the `for k, v in next, t` loops work. waitevent is registered only
    // in the test that uses it.
    Register("next", NextCommand);
  }

  // Compiles and runs source; returns the run's status.
  int32_t RunScript(const std::string& source) {
    std::string error;
    // options is read here, so a test must set its constants before running. A failed compile
    // records the compiler's message and returns -1, which also makes Expect's check for 0 fail.
    if (CompileScript(source, "@test", options, &out, &error) != 0) {
      ADD_FAILURE() << error;
      return -1;
    }
    // A status of 0 means the run succeeded. The error tests below expect specific nonzero
    // statuses.
    return Run(out.chunk);
  }

  // Runs source (which must succeed) and compares globals with expected values.
  void Expect(const std::string& source, const std::vector<std::pair<const char*, ZvcVal>>& globals) {
    ASSERT_EQ(RunScript(source), 0) << source;
    // Each global is checked on its own, and the message names the global and the script, so one
    // wrong value doesn't hide the others.
    for (const auto& g : globals) EXPECT_EQ(Global(g.first), g.second) << g.first << " in: " << source;
  }

  // out is overwritten by each compile; the label test reads out.labels after compiling.
  ZvcOptions options;
  ZvcOutput out;
};

TEST_F(ZvcRun, IntegerAndBitOperators) {
  // Division of integers rounds toward zero (-7 // 2 is -3, -7 % 2 is -1), and shifts and bit
  // operators work on unsigned 32 bits: -1 >> 28 is 0xFFFFFFFF >> 28 = 15, and 1 << 32 is 0.
  // Binary ~ is xor (6 ~ 3 = 5) and ^ is a power (2 ^ 10 = 1024).
  Expect("a = 7 // 2 b = -7 // 2 c = -7 % 2 d = 1 << 31 e = -1 >> 28 f = ~0 g = 3 | -1 h = 6 & 3 "
         "i = 6 ~ 3 j = 2 ^ 10 k = 7 / 2 l = 1 << 32",
         {{"a", ZNum(3)}, {"b", ZNum(-3)}, {"c", ZNum(-1)}, {"d", ZNum(2147483648.0)}, {"e", ZNum(15)},
          {"f", ZNum(4294967295.0)}, {"g", ZNum(4294967295.0)}, {"h", ZNum(2)}, {"i", ZNum(5)},
          {"j", ZNum(1024)}, {"k", ZNum(3.5)}, {"l", ZNum(0)}});
}

TEST_F(ZvcRun, OperatorPrecedence) {
  // Worked values: 2 ^ 3 ^ 2 groups right, giving 2 ^ 9 = 512. -2 ^ 2 is -(2 ^ 2) = -4. d is 1 |
  // (2 ~ (3 & (4 << 1))) = 1 | (2 ~ 0) = 3. h is (1 < 2) == 1, which is 1 == 1. i is (not 1) == 0,
  // which is 0 == 0.
  Expect("a = 1 + 2 * 3 b = 2 ^ 3 ^ 2 c = -2 ^ 2 d = 1 | 2 ~ 3 & 4 << 1 e = 1 + 1 << 2 "
         "f = 2 * 3 % 4 g = 'x' .. 1 + 2 h = 1 < 2 == 1 i = not 1 == 0",
         {{"a", ZNum(7)}, {"b", ZNum(512)}, {"c", ZNum(-4)}, {"d", ZNum(3)}, {"e", ZNum(8)},
          {"f", ZNum(2)}, {"g", ZStr("x3")}, {"h", ZNum(1)}, {"i", ZNum(1)}});
}

TEST_F(ZvcRun, ComparisonsAndLogicGiveNumbers) {
  // Comparisons and true/false give 1 or 0, and nil < 5 is true. Zero and '' count as false, so `0
  // and 7` yields 0, `'' or 'x'` yields 'x', and `not ''` is 1, while `nil and 1` keeps nil.
  Expect("a = 1 < 2 b = 2 < 1 c = nil == 0 d = 'x' ~= 'y' e = 3 >= 3 f = nil < 5 "
         "g = true h = false i = nil or 5 j = 0 and 7 k = 3 and 4 l = '' or 'x' m = not nil "
         "n = not 0 o = not 'a' p = not '' q = nil and 1",
         {{"a", ZNum(1)}, {"b", ZNum(0)}, {"c", ZNum(1)}, {"d", ZNum(1)}, {"e", ZNum(1)},
          {"f", ZNum(1)}, {"g", ZNum(1)}, {"h", ZNum(0)}, {"i", ZNum(5)}, {"j", ZNum(0)},
          {"k", ZNum(4)}, {"l", ZStr("x")}, {"m", ZNum(1)}, {"n", ZNum(1)}, {"o", ZNum(0)},
          {"p", ZNum(1)}, {"q", ZNil()}});
}

TEST_F(ZvcRun, ZeroAndEmptyStringAreFalse) {
  // The string '0' is true. The while loop never runs because x is 0, which is why e still gets
  // set.
  Expect("if 0 then a = 1 else a = 2 end if '' then b = 1 else b = 2 end if '0' then c = 1 else c = 2 end "
         "if false then d = 1 elseif nil then d = 2 else d = 3 end x = 0 while x do x = 0 end e = 1",
         {{"a", ZNum(2)}, {"b", ZNum(2)}, {"c", ZNum(1)}, {"d", ZNum(3)}, {"e", ZNum(1)}});
}

TEST_F(ZvcRun, ConstructorsNumberFromZero) {
  std::string items;
  for (int i = 0; i < 40; i++) items += std::to_string(i * 10) + ",";
  // Positional items are numbered from 0, and the call f() in last place expands, so w is {5, 7,
  // 8} at 0, 1 and 2.
  ASSERT_EQ(RunScript("t = {10, 20, 30, n = 3, ['k'] = 'v'} u = {" + items + "} "
                      "function f() return 7, 8 end w = {5, f()}"),
            0);
  EXPECT_EQ(Field("t", ZNum(0)), ZNum(10));
  EXPECT_EQ(Field("t", ZNum(2)), ZNum(30));
  EXPECT_EQ(Field("t", ZNum(3)), ZNil());
  EXPECT_EQ(Field("t", ZStr("n")), ZNum(3));
  EXPECT_EQ(Field("t", ZStr("k")), ZStr("v"));
  for (int i = 0; i < 40; i++) EXPECT_EQ(Field("u", ZNum(i)), ZNum(i * 10)) << i;
  EXPECT_EQ(Field("w", ZNum(1)), ZNum(7));
  EXPECT_EQ(Field("w", ZNum(2)), ZNum(8));
}

TEST_F(ZvcRun, ExtraArgumentsArriveInArgFromZero) {
  // arg holds only the extra arguments, from index 0. For f(1, 2, 3, 4), arg is {2, 3, 4} with
  // arg.n = 3, arg[0] = 2 and arg[2] = 4. A call with no extras gives arg.n = 0, and a missing
  // parameter is nil.
  Expect("function f(a, ...) return a, arg.n, arg[0], arg[2] end x, y, z, w = f(1, 2, 3, 4) "
         "function g(...) return arg.n end n = g() function h(a, b) return b end m = h(1)",
         {{"x", ZNum(1)}, {"y", ZNum(3)}, {"z", ZNum(2)}, {"w", ZNum(4)}, {"n", ZNum(0)}, {"m", ZNil()}});
}

TEST_F(ZvcRun, ClosuresShareAndKeepTheirUpvalues) {
  // The two closures from one counter() call share c: three inc() calls give 3, and get() sees
  // that 3. A second counter() starts again at 1. Each iteration captures its own j, so fs[0]() is
  // 0 and fs[2]() is 20.
  Expect("function counter() local c = 0 return function() c = c + 1 return c end, function() return c end end "
         "inc, get = counter() inc() inc() r = inc() s = get() inc2 = counter() t = inc2() "
         "fs = {} for i = 0, 2 do local j = i * 10 fs[i] = function() return j end end a = fs[0]() b = fs[2]()",
         {{"r", ZNum(3)}, {"s", ZNum(3)}, {"t", ZNum(1)}, {"a", ZNum(0)}, {"b", ZNum(20)}});
}

TEST_F(ZvcRun, Loops) {
  // Traces: d = 10+8+6+4+2 = 30. n gets 1 per outer pass because the inner loop breaks at j == 2.
  // Keys run from 0, so g = (5+0)+(6+1)+(7+2) = 21, while `in t` iterates the table itself, giving
  // h = 18. until sees the body's local z, so q stops at 3. Each repeat iteration gets its own c,
  // so cs[3]() is 3.
  Expect("s = 0 for i = 1, 10 do s = s + i end "
         "d = 0 for i = 10, 1, -2 do d = d + i end "
         "e = 0 for i = 1, 0 do e = 1 end "
         "w = 0 while w < 5 do w = w + 1 if w == 3 then break end end "
         "r = 0 repeat r = r + 1 until r >= 4 "
         "n = 0 for i = 1, 3 do for j = 1, 3 do if j == 2 then break end n = n + 1 end end "
         "t = {5, 6, 7} g = 0 for k, v in next, t do g = g + v + k end "
         "h = 0 for k, v in t do h = h + v end "
         "local q = 0 repeat local z = q q = q + 1 until z >= 2 rq = q "
         "cs = {} repeat local c = q cs[c] = function() return c end q = q + 1 until c >= 4 c3 = cs[3]()",
         {{"s", ZNum(55)}, {"d", ZNum(30)}, {"e", ZNum(0)}, {"w", ZNum(3)}, {"r", ZNum(4)},
          {"n", ZNum(3)}, {"g", ZNum(21)}, {"h", ZNum(18)}, {"rq", ZNum(3)}, {"c3", ZNum(3)}});
}

TEST_F(ZvcRun, ConditionsWithOrChainsEnterTheirBlocks) {
  // A condition whose last operand is a plain value left its true jumps
  // unpatched; the loader refused the chunk.
  Expect("a = 0 b = 0 c = 1 n = 0 while a >= 1 or b or c do n = n + 1 c = 0 end "
         "m = 0 if a or b or c then m = 1 end if a or b or 5 then m = m + 2 end "
         "k = 0 repeat k = k + 1 until k >= 3 or b or a "
         "j = 0 repeat j = j + 1 until j >= 2 or b or 0",
         {{"n", ZNum(1)}, {"m", ZNum(2)}, {"k", ZNum(3)}, {"j", ZNum(2)}});
}

TEST_F(ZvcRun, AssignmentsAndCalls) {
  // All right-hand values are evaluated before any assignment. So `a, b = b, a` swaps, and t[i]
  // uses the old i (1) while i becomes 2. Missing values are nil, a trailing call expands,
  // obj:get(2) passes obj as self (5 + 2), and concatenating nil adds nothing.
  Expect("a, b = 1, 2 a, b = b, a "
         "t = {} local i = 1 i, t[i] = i + 1, 20 ti = i "
         "x, y, z = 1 "
         "function three() return 1, 2, 3 end p, q = three() u, v, w, o = 0, three() "
         "obj = {v = 5} function obj:get(k) return self.v + k end m = obj:get(2) m2 = obj.get(obj, 3) "
         "s = 'a' .. 1 .. 'b' .. 2.5 .. nil "
         "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end f = fib(15)",
         {{"a", ZNum(2)}, {"b", ZNum(1)}, {"ti", ZNum(2)}, {"x", ZNum(1)}, {"y", ZNil()}, {"z", ZNil()},
          {"p", ZNum(1)}, {"q", ZNum(2)}, {"u", ZNum(0)}, {"v", ZNum(1)}, {"w", ZNum(2)}, {"o", ZNum(3)},
          {"m", ZNum(7)}, {"m2", ZNum(8)}, {"s", ZStr("a1b2.5")}, {"f", ZNum(610)}});
  // 20 landed at index 1, the value i had before the multiple assignment.
  EXPECT_EQ(Field("t", ZNum(1)), ZNum(20));
}

TEST_F(ZvcRun, TailCallsDoNotGrowTheFrames) {
  // down recurses 10000 times, each time through a return of a call, and must still return 'done'.
  Expect("function down(n) if n == 0 then return 'done' end return down(n - 1) end r = down(10000)",
         {{"r", ZStr("done")}});
}

TEST_F(ZvcRun, NamesAreCaseInsensitive) {
  // Keywords and names are matched without case. The lower-case lookups find the globals while "X"
  // finds nil, so globals are stored under lower-case names.
  Expect("X = 1 y = x + 1 Local Z = 3 W = z FUNCTION F() RETURN 9 END v = f()",
         {{"x", ZNum(1)}, {"y", ZNum(2)}, {"w", ZNum(3)}, {"v", ZNum(9)}, {"X", ZNil()}});
}

TEST_F(ZvcRun, ScriptConstants) {
  // A constant is used with a # prefix and matched without case (#title finds TITLE): -100000 + 5
  // = -99995.
  AddNumberConstant(&options.constants, "CENTER", -100000);
  AddStringConstant(&options.constants, "TITLE", "Zorvane");
  Expect("a = #CENTER + 5 b = #title", {{"a", ZNum(-99995)}, {"b", ZStr("Zorvane")}});
}

TEST_F(ZvcRun, GosubRunsTheLabelsCodeAndReturns) {
  // The plain `return` ends the main code before the label, and `return gosub` goes back to the
  // statement after the gosub.
  Expect("n = 0 gosub add gosub add r = n return\n::add:: n = n + 1 return gosub",
         {{"n", ZNum(2)}, {"r", ZNum(2)}});
  // Inside loops the subroutine must leave the loop registers alone.
  Expect("s = 0 c = 0 for i = 1, 5 do for k, v in next, {1, 2} do gosub acc end end return\n"
         "::acc:: local t = {s, 10 * 2} s = t[0] + t[1] c = c + 1 return gosub",
         {{"s", ZNum(200)}, {"c", ZNum(10)}});
  // Main-chunk locals declared before the label are shared.
  Expect("local x = 1 for i = 1, 3 do gosub double end y = x return\n::double:: x = x * 2 return gosub",
         {{"y", ZNum(8)}});
  // Nested subroutines.
  Expect("log = '' gosub a return\n::a:: log = log .. 'a' for i = 1, 2 do gosub b end return gosub\n"
         "::b:: log = log .. 'b' return gosub",
         {{"log", ZStr("abb")}});
}

// A waiting command inside a loop jumps to a label's code, which runs above
// the loop's registers and returns to the loop.
TEST_F(ZvcRun, WaitingCommandJumpsToALabel) {
  Register("waitevent", WaitEventCommand);
  std::string script =
      "c = 0 for i = 1, 3 do for k, v in next, {7} do WaitEvent() end end return\n"
      "::onevent:: local t = {c, 1} c = t[0] + t[1] return gosub";
  std::string error;
  ASSERT_EQ(CompileScript(script, "@test", options, &out, &error), 0) << error;
  ASSERT_EQ(out.labels.size(), 1u);
  // WaitEventCommand reads this global when it runs, so it must be set from the compiler's label
  // table before Run.
  eventLabel = out.labels[0].index;
  ASSERT_EQ(Run(out.chunk), 0);
  // 3 outer passes times the one entry of {7} give three jumps, each adding 1 to c.
  EXPECT_EQ(Global("c"), ZNum(3));
}

TEST_F(ZvcRun, ReturnWithoutGosubIsAnError) {
  // A `return gosub` with no gosub to return to ends the run with status 1040.
  EXPECT_EQ(RunScript("x = 1 return gosub"), 1040);
}

TEST_F(ZvcRun, RuntimeErrorsKeepTheirLines) {
  EXPECT_EQ(RunScript("x = 1\ny = 2\nz = 1 / 0"), 1089);
  // The status is 1089 and the engine's current line is 3, the line of the division, not the last
  // line that ran without error.
  EXPECT_EQ(vmEngine.CurrentLine, 3);
}

}  // namespace
