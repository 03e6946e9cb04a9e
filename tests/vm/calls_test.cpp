// Calls: argument and result passing, variable arguments, tail calls, the
// limits, the native command protocol, errors and their lines, LastError and
// the call tracer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/vm/support/script_machine.h"
#include "vm/call.h"
#include "vm/debug.h"
#include "vm/error.h"
#include "vm/opcodes.h"

namespace {

const int kCallLine = 12;  // line of the call under test

class Calls : public ScriptMachine {};

// ---- Arguments and results ---------------------------------------------------------------

// A function returning 3 values, called for 0, 1, 3, 5 and all results.
TEST_F(Calls, ResultsAreAdjustedToTheWantedCount) {
  struct Case {
    int c;
    std::vector<Val> expected;  // the C - 1 results, or all for C = 0
  };
  const Case cases[] = {
      {1, {}},
      {2, {VNum(1)}},
      {4, {VNum(1), VNum(2), VNum(3)}},
      {6, {VNum(1), VNum(2), VNum(3), VNil(), VNil()}},
      {0, {VNum(1), VNum(2), VNum(3)}},
  };
  for (const Case& c : cases) {
    ChunkBuilder chunk;
    ChunkFunction& f = MainFunction(chunk, 8);
    ChunkFunction& g = NestedFunction(f, 3);
    for (int r = 0; r < 3; r++) g.EmitABx(OpLoadConstant, r, g.NumberConstant(r + 1));
    g.EmitReturn(0, 4);
    f.EmitABx(OpLoadConstant, 0, f.NumberConstant(-1));
    f.EmitClosure(1, 0, {});
    f.EmitABC(OpCall, 1, 1, c.c);
    if (c.c == 0) {
      f.EmitReturn(1, 0);
    } else {
      f.EmitABx(OpSetGlobal, 1, f.StringConstant("first"));
      f.EmitReturn(1, c.c);
    }
    ASSERT_EQ(Run(chunk), 0);
    EXPECT_EQ(results, c.expected) << "C=" << c.c;
    // Without results the function slot is left as it was.
    if (c.c == 1) {
      EXPECT_EQ(Global("first").tag, VM_TFUNCTION);
    }
  }
}

TEST_F(Calls, VariableArgumentsArriveInATableNumberedFromZero) {
  for (int count : {5, 2, 1, 0}) {
    ChunkBuilder chunk;
    ChunkFunction& f = MainFunction(chunk, 8);
    ChunkFunction& g = NestedFunction(f, 5);  // g(a, b, ...)
    g.paramCount = 2;
    g.isVararg = 1;
    g.EmitABx(OpSetGlobal, 2, g.StringConstant("args"));
    g.EmitABC(OpGetTable, 3, 2, g.RkString("n"));
    g.EmitReturn(0, 5);
    f.EmitClosure(0, 0, {});
    for (int i = 1; i <= count; i++) f.EmitABx(OpLoadConstant, i, f.NumberConstant(10 * i));
    f.EmitABC(OpCall, 0, count + 1, 0);
    f.EmitReturn(0, 0);
    ASSERT_EQ(Run(chunk), 0);
    int extras = std::max(count - 2, 0);
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0], count >= 1 ? VNum(10) : VNil());
    EXPECT_EQ(results[1], count >= 2 ? VNum(20) : VNil());
    EXPECT_EQ(results[2].tag, VM_TTABLE);
    EXPECT_EQ(results[3], VNum(extras));
    for (int i = 0; i < extras; i++) EXPECT_EQ(Field("args", VNum(i)), VNum(10 * (i + 3))) << i;
    EXPECT_EQ(Field("args", VNum(extras)), VNil());
  }
}

TEST_F(Calls, TheMainFunctionTakesVariableArgumentsToo) {
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 3);
  f.isVararg = 1;
  f.EmitABC(OpGetTable, 1, 0, f.RkNumber(0));
  f.EmitABC(OpGetTable, 2, 0, f.RkString("n"));
  f.EmitReturn(1, 3);
  ASSERT_EQ(Run(chunk, {VStr("x"), VNum(2)}), 0);
  EXPECT_EQ(results, (std::vector<Val>{VStr("x"), VNum(2)}));
}

// ---- What follows a call that keeps all its results ----------------------------------------

int openArguments;  // the argument count the last countargs call got
bool callerInside;  // whether the caller's frame lay inside the stack's room
VmCommandResult CountArguments(VmThread* L) {
  openArguments = NativeArgCount(L);
  callerInside = (L->frame - 1)->top <= L->stackLast;
  return 0;
}

// main (250 registers): R[at] = the callee (at 2 or more: above the frame
// of the function called first); R0 = a function that returns nothing,
// called for all its results (which leaves the top at R0); then the
// follower, whose first register lies above R0.
void OpenCallThenFollower(ChunkBuilder& chunk, int at, int follower, bool scriptCallee) {
  ChunkFunction& f = MainFunction(chunk, 250);
  ChunkFunction& none = NestedFunction(f, 1);
  none.EmitReturn();
  if (follower == OpSetListOpen) {
    f.EmitABC(OpNewTable, at, 0, 0);  // the list's table
  } else if (scriptCallee) {
    // All 250 registers of its own, and a call from inside it.
    ChunkFunction& big = NestedFunction(f, 250);
    big.EmitABx(OpGetGlobal, 249, big.StringConstant("countargs"));
    big.EmitABC(OpCall, 249, 1, 1);
    big.EmitReturn();
    f.EmitClosure(at, 1, {});
  } else {
    f.EmitABx(OpGetGlobal, at, f.StringConstant("countargs"));
  }
  f.EmitClosure(0, 0, {});
  f.EmitABC(OpCall, 0, 1, 0);
  switch (follower) {
    case OpCall:
      f.EmitABC(OpCall, at, 0, 1);
      f.EmitReturn();
      break;
    case OpTailCall:
      f.EmitABC(OpTailCall, at, 0, 0);
      f.EmitReturn(at, 0);
      break;
    case OpReturn:
      f.EmitReturn(at, 0);
      break;
    default:  // OpSetListOpen into the table at R[at]
      f.EmitABx(OpSetListOpen, at, 0);
      f.EmitABx(OpSetGlobal, at, f.StringConstant("list"));
      f.EmitReturn();
      break;
  }
}

// The verifier takes any first register after such a call. A call or a
// tail call whose function lies above the values the open call left gets no
// arguments (not a negative count, whose frame would reach past the stack
// room its call made sure of); a return or a list there takes no values.
TEST_F(Calls, AnOpenCallsFollowerAboveItsValuesTakesNone) {
  Register("countargs", CountArguments);
  for (int at : {2, 3, 100, 249})
    for (int follower : {int(OpCall), int(OpTailCall)})
      for (bool script : {false, true}) {
        SCOPED_TRACE(testing::Message() << "R" << at << (follower == OpCall ? " call" : " tail call")
                                        << (script ? " of a script function" : " of a command"));
        ChunkBuilder chunk;
        OpenCallThenFollower(chunk, at, follower, script);
        openArguments = -1000;
        callerInside = false;
        ASSERT_EQ(Run(chunk), 0);
        EXPECT_EQ(openArguments, 0);
        EXPECT_TRUE(callerInside);
      }
  ChunkBuilder returns;
  OpenCallThenFollower(returns, 7, OpReturn, false);
  ASSERT_EQ(Run(returns), 0);
  EXPECT_TRUE(results.empty());
  ChunkBuilder list;
  OpenCallThenFollower(list, 7, OpSetListOpen, false);
  ASSERT_EQ(Run(list), 0);
  EXPECT_EQ(Global("list").tag, VM_TTABLE);
  EXPECT_EQ(Field("list", VNum(0)), VNil());
}

// ---- Tail calls and the limits ---------------------------------------------------------------

int probeFrame, probeFrameCount, probeStackSize;
VmCommandResult Probe(VmThread* L) {
  probeFrame = int(L->frame - L->frames);
  probeFrameCount = L->frameCount;
  probeStackSize = L->stackSize;
  NativePushNumber(L, probeFrame);
  return 1;
}

// f(n): if n == 0 then return probe() end; return f(n - 1), both tail calls.
void TailCallChunk(ChunkBuilder& chunk, int n) {
  ChunkFunction& f = MainFunction(chunk, 2);
  ChunkFunction& g = NestedFunction(f, 4);
  g.paramCount = 1;
  ChunkLabel recurse = g.NewLabel();
  g.EmitABC(OpEqual, 0, 0, g.RkNumber(0));
  g.EmitJumpTo(recurse);
  g.EmitABx(OpGetGlobal, 1, g.StringConstant("probe"));
  g.EmitABC(OpTailCall, 1, 1, 0);
  g.EmitReturn(1, 0);
  g.Bind(recurse);
  g.EmitABx(OpGetGlobal, 1, g.StringConstant("f"));
  g.EmitABC(OpSubtract, 2, 0, g.RkNumber(1));
  g.EmitABC(OpTailCall, 1, 2, 0);
  g.EmitReturn(1, 0);
  f.EmitClosure(0, 0, {});
  f.EmitABx(OpSetGlobal, 0, f.StringConstant("f"));
  f.EmitABx(OpLoadConstant, 1, f.NumberConstant(n));
  f.EmitABC(OpCall, 0, 2, 2);
  f.EmitReturn(0, 2);
}

TEST_F(Calls, TenThousandTailCallsNeedNoMoreFrames) {
  Register("probe", Probe);
  ChunkBuilder shallow;
  TailCallChunk(shallow, 1);
  ASSERT_EQ(Run(shallow), 0);
  int frame = probeFrame, frames = probeFrameCount, stack = probeStackSize;
  EXPECT_EQ(results, std::vector<Val>{VNum(frame)});

  ChunkBuilder deep;
  TailCallChunk(deep, 10000);
  ASSERT_EQ(Run(deep), 0);
  EXPECT_EQ(results, std::vector<Val>{VNum(frame)});
  EXPECT_EQ(probeFrame, frame);
  EXPECT_EQ(probeFrameCount, frames);
  EXPECT_EQ(probeStackSize, stack);
}

// g() returns everything up to the top as its first instruction: its
// registers, whether it was called or tail-called.
TEST_F(Calls, ATailCalledFunctionGetsTheSameFrameAsACalledOne) {
  for (bool tail : {false, true}) {
    ChunkBuilder chunk;
    ChunkFunction& f = MainFunction(chunk, 2);
    ChunkFunction& g = NestedFunction(f, 3);
    g.EmitReturn(0, 0);
    ChunkFunction& h = NestedFunction(f, 6, 40);  // h(): local a, b, c, d = 1, 2, 3, 4; return g()
    for (int r = 0; r < 6; r++) h.EmitABx(OpLoadConstant, r, h.NumberConstant(r + 1));
    h.EmitABx(OpGetGlobal, 0, h.StringConstant("g"));
    h.EmitABC(tail ? OpTailCall : OpCall, 0, 1, 0);
    h.EmitReturn(0, 0);
    f.EmitClosure(0, 0, {});
    f.EmitABx(OpSetGlobal, 0, f.StringConstant("g"));
    f.EmitClosure(0, 1, {});
    f.EmitABC(OpCall, 0, 1, 0);
    f.EmitReturn(0, 0);
    ASSERT_EQ(Run(chunk), 0);
    EXPECT_EQ(results, std::vector<Val>(3, VNil())) << (tail ? "tail call" : "call");
  }
}

// The global `name` is a function (on line 30) that calls the global
// `callee` on line 31; the main function defines it and calls it.
void CallingChunk(ChunkBuilder& chunk, const char* name, const char* callee) {
  ChunkFunction& f = MainFunction(chunk, 2);
  ChunkFunction& g = NestedFunction(f, 2);
  g.EmitABx(OpGetGlobal, 0, g.StringConstant(callee));
  g.EmitABC(OpCall, 0, 1, 1);
  g.EmitReturn();
  f.EmitClosure(0, 0, {});
  f.EmitABx(OpSetGlobal, 0, f.StringConstant(name));
  f.EmitABC(OpCall, 0, 1, 1);
  f.EmitReturn();
}

TEST_F(Calls, EndlessRecursionIsCaughtAs1134) {
  ChunkBuilder chunk;
  CallingChunk(chunk, "r", "r");
  EXPECT_EQ(Run(chunk), 1134);
  EXPECT_EQ(vmEngine.CurrentLine, 31);
  EXPECT_LE(L->frameCount, 4096);
  // The machine runs on, and overflows the same way a second time.
  EXPECT_EQ(CallGlobal("r"), 1134);
  EXPECT_LE(L->frameCount, 4096);
  ChunkBuilder after;
  ChunkFunction& a = MainFunction(after, 2);
  a.EmitABx(OpLoadConstant, 0, a.NumberConstant(3));
  a.EmitReturn(0, 2);
  ASSERT_EQ(Run(after), 0);
  EXPECT_EQ(results, std::vector<Val>{VNum(3)});
}

int reentries;
// reenter(): calls the global h, a script function that calls reenter again.
VmCommandResult Reenter(VmThread* L) {
  reentries++;
  NativePushGlobal(L, "h");
  uint32_t error = VmCall(L, 0, 0);
  return error;
}

TEST_F(Calls, NativeNestingStopsAtTwoHundredWith1134) {
  Register("reenter", Reenter);
  ChunkBuilder chunk;
  CallingChunk(chunk, "h", "reenter");
  reentries = 0;
  EXPECT_EQ(Run(chunk), 1134);
  // The protected call is the first nested call, each reenter adds one: the
  // 199th reenter makes the 200th.
  EXPECT_EQ(reentries, 199);
  reentries = 0;
  EXPECT_EQ(CallGlobal("h"), 1134);
  EXPECT_EQ(reentries, 199);
}

// ---- Calling what is not a function -------------------------------------------------------------

VmCommandResult CallTarget(VmThread* L) {
  // Returns its argument count and the type of its first argument.
  int n = NativeArgCount(L);
  int tag = NativeArg(L, 1)->tag;
  NativePushNumber(L, n);
  NativePushNumber(L, tag);
  return 2;
}

TEST_F(Calls, ATableWithACallMethodIsCalledWithItselfFirst) {
  Register("setmetatable", NativeSetMetatable);
  Register("target", CallTarget);
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 6);
  f.EmitABC(OpNewTable, 0, 0, 0);
  f.EmitABC(OpNewTable, 1, 0, 0);
  f.EmitABx(OpGetGlobal, 2, f.StringConstant("target"));
  f.EmitABC(OpSetTable, 1, f.RkString("__call"), 2);
  f.EmitABx(OpGetGlobal, 2, f.StringConstant("setmetatable"));
  f.EmitABC(OpMove, 3, 0, 0);
  f.EmitABC(OpMove, 4, 1, 0);
  f.EmitABC(OpCall, 2, 3, 1);
  f.EmitABC(OpMove, 2, 0, 0);
  f.EmitABx(OpLoadConstant, 3, f.NumberConstant(5));
  f.EmitABC(OpCall, 2, 2, 3);  // t(5)
  f.EmitReturn(2, 3);
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(results, (std::vector<Val>{VNum(2), VNum(VM_TTABLE)}));
}

TEST_F(Calls, CallingANonFunctionRaises1132WithTheName) {
  SetGlobal("number", VNum(5));
  SetGlobal("tbl", VTable());
  struct Case {
    const char* text;
    int kind;  // 0 global, 1 field of t, 2 local, 3 global table
  };
  const Case cases[] = {{"foo()", 0}, {"number()", 0}, {"bar()", 1}, {"fn()", 2}, {"tbl()", 3}};
  for (const Case& c : cases) {
    ChunkBuilder chunk;
    ChunkFunction& f = MainFunction(chunk, 3);
    switch (c.kind) {
      case 0: f.EmitABx(OpGetGlobal, 1, f.StringConstant(std::string(c.text, std::strlen(c.text) - 2))); break;
      case 1:
        f.EmitABC(OpNewTable, 0, 0, 0);
        f.EmitABC(OpSetTable, 0, f.RkString("bar"), f.RkNumber(1));
        f.EmitABC(OpGetTable, 1, 0, f.RkString("bar"));
        break;
      case 2:
        f.EmitABx(OpLoadConstant, 1, f.NumberConstant(1));
        f.AddLocal("t", 0, 3);
        f.AddLocal("fn", 1, 3);
        break;
      case 3: f.EmitABx(OpGetGlobal, 1, f.StringConstant("tbl")); break;
    }
    f.SetLine(kCallLine);
    f.EmitABC(OpCall, 1, 1, 1);
    f.SetLine(kCallLine + 1);
    f.EmitReturn();
    EXPECT_EQ(Run(chunk), 1132) << c.text;
    EXPECT_STREQ(vmEngine.ErrorArgText, c.text);
    EXPECT_EQ(vmEngine.CurrentLine, kCallLine) << c.text;
  }
}

TEST_F(Calls, AnErrorClosesTheUpvaluesOfTheFramesItEnds) {
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 2);
  ChunkFunction& g = NestedFunction(f, 3);  // local x = 5; getter = function() return x end; error
  EmitGetterOfFive(g);
  g.EmitABC(OpNewTable, 2, 0, 0);
  g.EmitABC(OpGetTable, 2, 2, g.RkString("x"));
  g.EmitReturn();
  f.EmitClosure(0, 0, {});
  f.EmitABC(OpCall, 0, 1, 1);
  f.EmitReturn();
  EXPECT_EQ(Run(chunk), 1158);
  EXPECT_EQ(L->openUpvalues, nullptr);
  ASSERT_EQ(CallGlobal("getter"), 0);
  EXPECT_EQ(results, std::vector<Val>{VNum(5)});
}

std::vector<int> locatedLines;
void RecordLocate(VmThread*) { locatedLines.push_back(vmEngine.CurrentLine); }

VmCommandResult CallNil(VmThread* L) {
  NativePush(L, VmNilObject);
  return VmCall(L, 0, 0);
}

TEST_F(Calls, ErrorsRecordTheLineThenLetThePlayerLocateTheCommand) {
  Register("callnil", CallNil);
  vmHostHooks.LocateCurrentCommand = RecordLocate;
  locatedLines.clear();
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 2);
  f.EmitABx(OpGetGlobal, 0, f.StringConstant("missing"));
  f.SetLine(kCallLine);
  f.EmitABC(OpCall, 0, 1, 1);
  f.EmitReturn();
  EXPECT_EQ(Run(chunk), 1132);
  EXPECT_EQ(locatedLines, std::vector<int>{kCallLine});
  // Raised in a native frame: no line of its own, no variable name.
  locatedLines.clear();
  EXPECT_EQ(CallGlobal("callnil"), 1132);
  EXPECT_EQ(locatedLines, std::vector<int>{-1});
  EXPECT_STREQ(vmEngine.ErrorArgText, "?" "?()");
}

std::vector<int> hookEvents;
void RecordEvent(VmThread*, VmDebugRecord* ar) { hookEvents.push_back(ar->event); }

TEST_F(Calls, CallAndReturnHooksSeeEveryCallAndEachLostTailCall) {
  Register("nothing", [](VmThread*) -> VmCommandResult { return 0; });
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 2);
  ChunkFunction& g = NestedFunction(f, 2);  // g(): return h()
  g.EmitABx(OpGetGlobal, 0, g.StringConstant("h"));
  g.EmitABC(OpTailCall, 0, 1, 0);
  g.EmitReturn(0, 0);
  NestedFunction(f, 1, 40).EmitReturn();  // h()
  f.EmitClosure(0, 1, {});
  f.EmitABx(OpSetGlobal, 0, f.StringConstant("h"));
  f.EmitClosure(0, 0, {});
  f.EmitABC(OpCall, 0, 1, 1);
  f.EmitABx(OpGetGlobal, 0, f.StringConstant("nothing"));
  f.EmitABC(OpCall, 0, 1, 1);
  f.EmitReturn();
  hookEvents.clear();
  VmSetHook(L, RecordEvent, VM_MASK_CALL | VM_MASK_RET, 0);
  ASSERT_EQ(Run(chunk), 0);
  VmSetHook(L, nullptr, 0, 0);
  const int C = VM_HOOK_CALL, R = VM_HOOK_RET, T = VM_HOOK_TAILRET;
  // main, g, h (replacing g); h returns with g lost; nothing; main returns.
  EXPECT_EQ(hookEvents, (std::vector<int>{C, C, C, R, T, C, R, R}));
}

// ---- The native protocol ----------------------------------------------------------------------------

VmCommandResult PushThreeReturnTwo(VmThread* L) {
  for (int i = 1; i <= 3; i++) NativePushNumber(L, 100 + i);
  return 2;
}
VmCommandResult PushOneReturnFive(VmThread* L) {
  NativePushNumber(L, 11);
  return 5;
}
VmCommandResult PushNoneReturn999(VmThread*) { return 999; }

TEST_F(Calls, NativeResultsAreTheTopmostValuesAndNeverMoreThanPushed) {
  Register("three", PushThreeReturnTwo);
  Register("five", PushOneReturnFive);
  Register("many", PushNoneReturn999);
  struct Case {
    const char* command;
    int c;
    std::vector<Val> expected;
  };
  const Case cases[] = {
      {"three", 0, {VNum(102), VNum(103)}},
      {"three", 4, {VNum(102), VNum(103), VNil()}},
      {"five", 0, {VNum(11)}},
      {"five", 4, {VNum(11), VNil(), VNil()}},
      {"many", 0, {}},
      {"many", 3, {VNil(), VNil()}},
  };
  for (const Case& c : cases) {
    ChunkBuilder chunk;
    ChunkFunction& f = MainFunction(chunk, 5);
    for (int r = 0; r < 5; r++) f.EmitABx(OpLoadConstant, r, f.NumberConstant(-1));
    f.EmitABx(OpGetGlobal, 0, f.StringConstant(c.command));
    f.EmitABC(OpCall, 0, 1, c.c);
    f.EmitReturn(0, c.c == 0 ? 0 : c.c);
    ASSERT_EQ(Run(chunk), 0);
    EXPECT_EQ(results, c.expected) << c.command << " C=" << c.c;
  }
}

VmCommandResult Fail(VmThread* L) {
  NativePushNumber(L, 5);  // pushed values of a failing command are no results
  vmEngine.ErrorArgNumber = 3;
  return 1173;
}

// The main function calls fail() on kCallLine, or g() there, which calls
// fail() on line 31; three results wanted.
void FailingChunk(ChunkBuilder& chunk, bool nested) {
  ChunkFunction& f = MainFunction(chunk, 5);
  ChunkFunction& g = NestedFunction(f, 2);
  g.EmitABx(OpGetGlobal, 0, g.StringConstant("fail"));
  g.EmitABC(OpCall, 0, 1, 1);
  g.EmitReturn();
  for (int r = 0; r < 5; r++) f.EmitABx(OpLoadConstant, r, f.NumberConstant(1));
  if (nested)
    f.EmitClosure(1, 0, {});
  else
    f.EmitABx(OpGetGlobal, 1, f.StringConstant("fail"));
  f.SetLine(kCallLine);
  f.EmitABC(OpCall, 1, 1, 4);
  f.SetLine(kCallLine + 1);
  f.EmitABx(OpSetGlobal, 0, f.StringConstant("after"));
  f.EmitReturn(0, 5);
}

TEST_F(Calls, ACommandErrorIsRaisedWithItsLine) {
  Register("fail", Fail);
  for (CommandErrors mode : {CommandErrors::kEngineDefault, CommandErrors::kRaise}) {
    for (bool nested : {false, true}) {
      SCOPED_TRACE(std::string(nested ? "nested" : "main") +
                   (mode == CommandErrors::kRaise ? ", player" : ", engine"));
      UseCommandErrors(mode);
      vmEngine.QuitFlag = 0;
      vmEngine.LastError = 0;
      ChunkBuilder chunk;
      FailingChunk(chunk, nested);
      EXPECT_EQ(Run(chunk), 1173);
      EXPECT_EQ(vmEngine.CurrentLine, nested ? 31 : kCallLine);
      EXPECT_EQ(vmEngine.LastError, 1173);
      EXPECT_EQ(vmEngine.ErrorArgNumber, 3);
      EXPECT_EQ(Global("after"), VNil());
    }
  }
}

TEST_F(Calls, WithScriptErrorsOffAFailingCommandGivesNilResults) {
  Register("fail", Fail);
  UseCommandErrors(CommandErrors::kIgnore);
  ChunkBuilder chunk;
  FailingChunk(chunk, false);
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(results, (std::vector<Val>{VNum(1), VNil(), VNil(), VNil()}));
  EXPECT_EQ(Global("after"), VNum(1));
  EXPECT_EQ(vmEngine.LastError, 1173);
}

VmCommandResult GetLastError(VmThread* L) {
  NativePushNumber(L, vmEngine.LastError);
  return 1;
}

// fail(); a = getlasterror(); fail(); nothing(); b = getlasterror(); return a, b
void LastErrorChunk(ChunkBuilder& chunk) {
  ChunkFunction& f = MainFunction(chunk, 3);
  auto call = [&f](const char* name, int reg, int results) {
    f.EmitABx(OpGetGlobal, reg, f.StringConstant(name));
    f.EmitABC(OpCall, reg, 1, results + 1);
  };
  call("fail", 2, 0);
  call("getlasterror", 0, 1);
  call("fail", 2, 0);
  call("nothing", 2, 0);
  call("getlasterror", 1, 1);
  f.EmitReturn(0, 3);
}

VmCommandResult DoNothing(VmThread*) { return 0; }

TEST_F(Calls, LastErrorIsClearedBeforeEveryCommandButGetLastError) {
  Register("fail", Fail);
  Register("getlasterror", GetLastError);
  Register("nothing", DoNothing);
  UseCommandErrors(CommandErrors::kIgnore);
  ChunkBuilder chunk;
  LastErrorChunk(chunk);
  vmHostHooks.GetLastErrorCommand = GetLastError;
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(results, (std::vector<Val>{VNum(1173), VNum(0)}));
  // Without the host naming it, getlasterror is a command like any other.
  vmHostHooks.GetLastErrorCommand = nullptr;
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(results, (std::vector<Val>{VNum(0), VNum(0)}));
}

// callfail(): calls fail through VmCall and returns the code it got.
VmCommandResult CallFail(VmThread* L) {
  NativePushGlobal(L, "fail");
  uint32_t code = VmCall(L, 0, 0);
  NativePushNumber(L, code);
  // Directly under a protected call the code is not reported either.
  NativePushGlobal(L, "fail");
  int32_t status = VmProtectedCall(L, 0, 0, 0);
  NativePushNumber(L, status);
  return 2;
}

TEST_F(Calls, VmCallReturnsACommandsErrorCodeWithoutRaisingIt) {
  Register("fail", Fail);
  Register("callfail", CallFail);
  UseCommandErrors(CommandErrors::kRaise);
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 2);
  f.EmitABx(OpGetGlobal, 0, f.StringConstant("callfail"));
  f.EmitABC(OpCall, 0, 1, 3);
  f.EmitReturn(0, 3);
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(results, (std::vector<Val>{VNum(1173), VNum(0)}));
  EXPECT_EQ(vmEngine.QuitFlag, 0);
}

// pcall(name): runs the global under a protected call, returns the status.
VmCommandResult ProtectedByName(VmThread* L) {
  const VmValue* name = NativeArg(L, 1);
  NativePushGlobal(L, ToVal(name).s.c_str());
  NativePushNumber(L, VmProtectedCall(L, 0, 0, 0));
  return 1;
}

TEST_F(Calls, AProtectedCallInsideACommandCatchesOnlyItsOwnErrors) {
  Register("pcall", ProtectedByName);
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 3);
  ChunkFunction& bad = NestedFunction(f, 2);  // bad(): local t = {}; return t.x
  bad.EmitABC(OpNewTable, 0, 0, 0);
  bad.EmitABC(OpGetTable, 1, 0, bad.RkString("x"));
  bad.EmitReturn(1, 2);
  f.EmitClosure(0, 0, {});
  f.EmitABx(OpSetGlobal, 0, f.StringConstant("bad"));
  f.EmitABx(OpGetGlobal, 0, f.StringConstant("pcall"));
  f.EmitABx(OpLoadConstant, 1, f.StringConstant("bad"));
  f.EmitABC(OpCall, 0, 2, 2);
  f.EmitABC(OpAdd, 0, 0, f.RkNumber(1));
  f.EmitReturn(0, 2);
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(results, std::vector<Val>{VNum(1159)});
}

// ---- The call tracer ---------------------------------------------------------------------------------

VmCommandResult DisplayBrush(VmThread*) { return 0; }

void* seenTable;
void* seenFunction;
VmCommandResult Show(VmThread* L) {
  seenTable = NativeArg(L, 3)->gc;
  seenFunction = NativeArg(L, 4)->gc;
  return 0;
}

class Tracer : public ScriptMachine {
 protected:
  void SetUp() override {
    ScriptMachine::SetUp();
    Register("displaybrush", DisplayBrush);
    Register("show", Show);
    vmEngine.TraceEnabled = 1;
  }
};

TEST_F(Tracer, PrintsEveryNativeCallWithItsArguments) {
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 4);
  f.EmitABx(OpGetGlobal, 0, f.StringConstant("displaybrush"));
  f.EmitABx(OpLoadConstant, 1, f.NumberConstant(1));
  f.EmitABx(OpLoadConstant, 2, f.NumberConstant(-100000));
  f.EmitABC(OpCall, 0, 3, 1);
  f.EmitABx(OpGetGlobal, 0, f.StringConstant("displaybrush"));
  f.EmitABC(OpCall, 0, 1, 1);
  f.EmitReturn();
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(printed,
            "Now calling displaybrush() with arguments #1=(NUMBER)1 #2=(NUMBER)-100000 \n"
            "Now calling displaybrush()\n");
}

TEST_F(Tracer, ShowsEachTypeOfArgument) {
  SetGlobal("flag", VBool(true));
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 8);
  f.EmitABx(OpGetGlobal, 0, f.StringConstant("show"));
  f.EmitABC(OpLoadNil, 1, 1, 0);
  f.EmitABx(OpLoadConstant, 2, f.StringConstant("abc"));
  f.EmitABC(OpNewTable, 3, 0, 0);
  f.EmitABx(OpGetGlobal, 4, f.StringConstant("displaybrush"));
  f.EmitABx(OpGetGlobal, 5, f.StringConstant("flag"));
  f.EmitABx(OpLoadConstant, 6, f.NumberConstant(2.5));
  f.EmitABC(OpCall, 0, 7, 1);
  f.EmitReturn();
  ASSERT_EQ(Run(chunk), 0);
  char expected[512];
  std::snprintf(expected, sizeof expected,
                "Now calling show() with arguments #1=(NIL) #2=(STRING)\"abc\" #3=(TABLE)%p "
                "#4=(FUNCPTR)%p #5=(INTERNAL)1 #6=(NUMBER)2.5 \n",
                seenTable, seenFunction);
  EXPECT_EQ(printed, expected);
}

TEST_F(Tracer, NamesAFieldByItsKey) {
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 3);
  f.EmitABC(OpNewTable, 0, 0, 0);
  f.EmitABx(OpGetGlobal, 1, f.StringConstant("displaybrush"));
  f.EmitABC(OpSetTable, 0, f.RkString("draw"), 1);
  f.EmitABC(OpGetTable, 1, 0, f.RkString("draw"));
  f.EmitABx(OpLoadConstant, 2, f.StringConstant("x"));
  f.EmitABC(OpCall, 1, 2, 1);
  f.EmitReturn();
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(printed, "Now calling draw() with arguments #1=(STRING)\"x\" \n");
}

VmCommandResult QuitThenCall(VmThread* L) {
  vmEngine.QuitFlag = 1;
  NativePushGlobal(L, "displaybrush");
  return VmCall(L, 0, 0);
}

TEST_F(Tracer, StaysSilentOnceQuitFlagIsSet) {
  Register("quitthencall", QuitThenCall);
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 2);
  f.EmitABx(OpGetGlobal, 0, f.StringConstant("quitthencall"));
  f.EmitABC(OpCall, 0, 1, 1);
  f.EmitABx(OpGetGlobal, 0, f.StringConstant("displaybrush"));
  f.EmitABC(OpCall, 0, 1, 1);
  f.EmitReturn();
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(printed, "Now calling quitthencall()\n");
}

TEST_F(Tracer, IsSilentWhenSwitchedOffOrWithoutOutput) {
  vmEngine.TraceEnabled = 0;
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 2);
  f.EmitABx(OpGetGlobal, 0, f.StringConstant("displaybrush"));
  f.EmitABC(OpCall, 0, 1, 1);
  f.EmitReturn();
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(printed, "");
  vmEngine.TraceEnabled = 1;
  vmHostHooks.PrintFormatted = nullptr;
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(printed, "");
}

}  // namespace
