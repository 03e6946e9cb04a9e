// Gosub jumps and returns, the jump markers that commands return to send the
// script to a label, and QuitFlag stopping the interpreter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/vm/support/script_machine.h"
#include "vm/call.h"
#include "vm/error.h"
#include "vm/opcodes.h"

namespace {

const int kSubLine = 20;  // line of every subroutine's code

class Gosub : public ScriptMachine {};

TEST_F(Gosub, GosubJumpsAndTheReturnContinuesAfterTheJump) {
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 2);
  ChunkLabel sub = f.NewLabel();
  f.EmitABx(OpLoadConstant, 0, f.NumberConstant(1));
  f.EmitGosubTo(sub);
  f.EmitABC(OpMultiply, 0, 0, f.RkNumber(10));
  f.EmitGosubTo(sub);
  f.EmitReturn(0, 2);
  f.Bind(sub);
  f.SetLine(kSubLine);
  f.EmitABC(OpAdd, 0, 0, f.RkNumber(1));
  f.EmitGosubReturn();
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(results, std::vector<Val>{VNum(21)});  // (1 + 1) * 10 + 1
  EXPECT_EQ(vmEngine.GosubDepth, 0);
}

TEST_F(Gosub, GosubFlagsOtherThanTwoArePlainJumps) {
  for (int flag : {0, 1, 3}) {
    ChunkBuilder chunk;
    ChunkFunction& f = MainFunction(chunk, 2);
    ChunkLabel target = f.NewLabel();
    f.EmitABx(OpLoadConstant, 0, f.NumberConstant(1));
    f.EmitJumpTo(target, flag);
    f.EmitABx(OpLoadConstant, 0, f.NumberConstant(2));
    f.Bind(target);
    f.EmitReturn(0, 2);
    ASSERT_EQ(Run(chunk), 0);
    EXPECT_EQ(results, std::vector<Val>{VNum(1)}) << "flag " << flag;
    EXPECT_EQ(vmEngine.GosubDepth, 0) << "flag " << flag;
  }
}

TEST_F(Gosub, ReturnWithoutGosubRaises1040) {
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 2);
  f.SetLine(kSubLine);
  f.EmitGosubReturn();
  f.EmitReturn();
  EXPECT_EQ(Run(chunk), 1040);
  EXPECT_EQ(vmEngine.CurrentLine, kSubLine);
}

TEST_F(Gosub, The4097thNestedGosubRaises1066) {
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 2);
  f.EmitABx(OpLoadConstant, 0, f.NumberConstant(0));
  f.SetLine(kSubLine);
  ChunkLabel top = f.Here();
  f.EmitABC(OpAdd, 0, 0, f.RkNumber(1));
  f.EmitABx(OpSetGlobal, 0, f.StringConstant("count"));
  f.EmitGosubTo(top);
  f.EmitReturn();
  EXPECT_EQ(Run(chunk), 1066);
  EXPECT_EQ(Global("count"), VNum(4097));
  EXPECT_EQ(vmEngine.GosubDepth, 4096);
  EXPECT_EQ(vmEngine.CurrentLine, kSubLine);
}

// main: gosub sub; sub calls f, whose code does a gosub return.
TEST_F(Gosub, ReturnInAnotherFrameRaises1040) {
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 2);
  ChunkFunction& g = NestedFunction(f, 1);
  g.EmitGosubReturn();
  g.EmitReturn();
  ChunkLabel sub = f.NewLabel();
  f.EmitGosubTo(sub);
  f.EmitABx(OpSetGlobal, 0, f.StringConstant("resumed"));
  f.EmitReturn();
  f.Bind(sub);
  f.SetLine(kSubLine);
  f.EmitClosure(0, 0, {});
  f.EmitABC(OpCall, 0, 1, 1);
  f.EmitGosubReturn();
  EXPECT_EQ(Run(chunk), 1040);
  EXPECT_EQ(vmEngine.CurrentLine, 31);
  EXPECT_EQ(Global("resumed"), VNil());
}

// g(mode): mode 1 pushes a gosub entry (its subroutine leaves by a plain
// return, or fails when failInSub); mode 2 counts itself in the global
// "returns" and does a gosub return; mode 3 pushes an entry and then
// tail-calls g(2); any other mode returns at once.
void AddModeFunction(ChunkFunction& f, bool failInSub = false) {
  ChunkFunction& g = NestedFunction(f, 4);
  g.paramCount = 1;
  ChunkLabel notReturn = g.NewLabel(), notPush = g.NewLabel(), notTail = g.NewLabel(), sub = g.NewLabel();
  g.EmitABC(OpEqual, 0, 0, g.RkNumber(2));
  g.EmitJumpTo(notReturn);
  g.EmitABx(OpGetGlobal, 1, g.StringConstant("returns"));
  g.EmitABC(OpAdd, 1, 1, g.RkNumber(1));
  g.EmitABx(OpSetGlobal, 1, g.StringConstant("returns"));
  g.EmitGosubReturn();
  g.Bind(notReturn);
  g.EmitABC(OpEqual, 0, 0, g.RkNumber(1));
  g.EmitJumpTo(notPush);
  g.EmitGosubTo(sub);
  g.EmitReturn(0, 2);
  g.Bind(notPush);
  g.EmitABC(OpEqual, 0, 0, g.RkNumber(3));
  g.EmitJumpTo(notTail);
  g.EmitJump(0, VM_GOSUB_FLAG);  // push the next position and go on there
  g.EmitABx(OpGetGlobal, 1, g.StringConstant("g"));
  g.EmitABx(OpLoadConstant, 2, g.NumberConstant(2));
  g.EmitABC(OpTailCall, 1, 2, 0);
  g.EmitReturn(1, 0);
  g.Bind(notTail);
  g.EmitReturn(0, 2);
  g.Bind(sub);
  g.EmitABx(OpSetGlobal, 0, g.StringConstant("insub"));
  if (failInSub) {
    g.EmitABC(OpNewTable, 1, 0, 0);
    g.EmitABC(OpGetTable, 1, 1, g.RkString("missing"));
  }
  g.EmitReturn(0, 2);  // leaves the subroutine by a plain return
}

// Main calls g(first), then g(second); both at the same frame position.
void TwoCalls(ChunkBuilder& chunk, int first, int second) {
  ChunkFunction& f = MainFunction(chunk, 3);
  AddModeFunction(f);
  f.EmitClosure(0, 0, {});
  f.EmitABx(OpSetGlobal, 0, f.StringConstant("g"));
  for (int mode : {first, second}) {
    f.EmitABx(OpGetGlobal, 0, f.StringConstant("g"));
    f.EmitABx(OpLoadConstant, 1, f.NumberConstant(mode));
    f.EmitABC(OpCall, 0, 2, 2);
  }
  f.EmitReturn(0, 2);
}

TEST_F(Gosub, ReturnAfterThePushingFrameEndedRaises1040) {
  // g(1) leaves an entry behind; main's own gosub return must not take it.
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 3);
  AddModeFunction(f);
  f.EmitClosure(0, 0, {});
  f.EmitABx(OpLoadConstant, 1, f.NumberConstant(1));
  f.EmitABC(OpCall, 0, 2, 1);
  f.SetLine(kSubLine);
  f.EmitGosubReturn();
  f.EmitReturn();
  EXPECT_EQ(Run(chunk), 1040);
  EXPECT_EQ(vmEngine.CurrentLine, kSubLine);
}

TEST_F(Gosub, ReturnInALaterCallOfTheSameFunctionRaises1040) {
  ChunkBuilder chunk;
  TwoCalls(chunk, 1, 2);
  EXPECT_EQ(Run(chunk), 1040);
  EXPECT_EQ(vmEngine.CurrentLine, 31);
  EXPECT_EQ(Global("returns"), VNum(1));
}

TEST_F(Gosub, ReturnAfterATailCallReplacedThePushingFrameRaises1040) {
  ChunkBuilder chunk;
  TwoCalls(chunk, 1, 1);  // check the fixture's plain path first
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(Global("insub"), VNum(1));
  ChunkBuilder tail;
  TwoCalls(tail, 3, 1);
  EXPECT_EQ(Run(tail), 1040);
  EXPECT_EQ(vmEngine.CurrentLine, 31);
  EXPECT_EQ(Global("returns"), VNum(1));
}

// pcallg(mode): runs g(mode) under a protected call and returns its status.
VmCommandResult ProtectedG(VmThread* L) {
  VmValue mode = *NativeArg(L, 1);
  NativePushGlobal(L, "g");
  NativePush(L, mode);
  int32_t status = VmProtectedCall(L, 1, 0, 0);
  NativePushNumber(L, status);
  return 1;
}

TEST_F(Gosub, ReturnAfterAnErrorEndedThePushingFrameRaises1040) {
  Register("pcallg", ProtectedG);
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 4);
  AddModeFunction(f, true);
  f.EmitClosure(0, 0, {});
  f.EmitABx(OpSetGlobal, 0, f.StringConstant("g"));
  // g(1) fails inside its subroutine; g(2) then runs in the same frame position.
  f.EmitABx(OpGetGlobal, 2, f.StringConstant("pcallg"));
  f.EmitABx(OpLoadConstant, 3, f.NumberConstant(1));
  f.EmitABC(OpCall, 2, 2, 2);
  f.EmitABC(OpMove, 1, 2, 0);
  f.EmitABx(OpGetGlobal, 2, f.StringConstant("pcallg"));
  f.EmitABx(OpLoadConstant, 3, f.NumberConstant(2));
  f.EmitABC(OpCall, 2, 2, 2);
  f.EmitABC(OpMove, 0, 2, 0);
  f.EmitReturn(0, 3);
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(results, (std::vector<Val>{VNum(1040), VNum(1158)}));
  EXPECT_EQ(Global("returns"), VNum(1));
}

// ---- Jump markers ------------------------------------------------------------------------------

int labelIndex;    // where the marker commands send the script
int markerCalls;   // calls of the marker commands
int seenCallPc;    // CurrentCallPc as the last marker command saw it

VmCommandResult JumpTo(VmThread* L) {
  markerCalls++;
  seenCallPc = vmEngine.CurrentCallPc;
  vmEngine.JumpOffset = labelIndex - vmEngine.CurrentCallPc;
  NativePushNumber(L, 99);  // pushed values of a marker call are no results
  return GosubRequest;
}

// The first call asks for the label and its own repetition; the second
// returns 7.
VmCommandResult JumpAndRepeat(VmThread* L) {
  if (++markerCalls == 1) {
    vmEngine.JumpOffset = labelIndex - vmEngine.CurrentCallPc;
    return GosubRepeatRequest;
  }
  NativePushNumber(L, 7);
  return 1;
}

class Markers : public ScriptMachine {
 protected:
  void SetUp() override {
    ScriptMachine::SetUp();
    Register("jumpto", JumpTo);
    Register("repeat", JumpAndRepeat);
    markerCalls = 0;
    seenCallPc = -1;
  }
};

TEST_F(Markers, GosubRequestJumpsToTheLabelAndReturnsAfterTheCall) {
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 3);
  ChunkLabel sub = f.NewLabel();
  f.EmitABx(OpLoadConstant, 0, f.NumberConstant(0));
  f.EmitABx(OpLoadConstant, 2, f.NumberConstant(5));
  f.EmitABx(OpGetGlobal, 1, f.StringConstant("jumpto"));
  int call = f.EmitABC(OpCall, 1, 1, 3);  // two results wanted: both nil
  f.EmitABC(OpAdd, 0, 0, f.RkNumber(100));
  f.EmitReturn(0, 4);
  f.Bind(sub);
  f.SetLine(kSubLine);
  f.EmitABC(OpAdd, 0, 0, f.RkNumber(1));
  f.EmitGosubReturn();
  labelIndex = f.LabelPosition(sub);
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(results, (std::vector<Val>{VNum(101), VNil(), VNil()}));
  EXPECT_EQ(seenCallPc, call + 1);
  EXPECT_EQ(markerCalls, 1);
  EXPECT_EQ(vmEngine.GosubDepth, 0);
}

TEST_F(Markers, GosubRepeatRequestCallsTheCommandAgainAfterTheSubroutine) {
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 2);
  ChunkLabel sub = f.NewLabel();
  f.EmitABx(OpLoadConstant, 0, f.NumberConstant(0));
  f.EmitABx(OpGetGlobal, 1, f.StringConstant("repeat"));
  f.EmitABC(OpCall, 1, 1, 2);
  f.EmitReturn(0, 3);
  f.Bind(sub);
  f.SetLine(kSubLine);
  f.EmitABC(OpAdd, 0, 0, f.RkNumber(1));
  f.EmitGosubReturn();
  labelIndex = f.LabelPosition(sub);
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(markerCalls, 2);
  EXPECT_EQ(results, (std::vector<Val>{VNum(1), VNum(7)}));
  EXPECT_EQ(vmEngine.GosubDepth, 0);
}

int labelArguments;  // the argument count countargs got
bool callerInside;  // whether the caller's frame lay inside the stack's room
VmCommandResult CountArguments(VmThread* L) {
  labelArguments = NativeArgCount(L);
  callerInside = (L->frame - 1)->top <= L->stackLast;
  return 0;
}

// A marker from a call that keeps all its results sends the script to the
// label with the top where the call's values would start. A call there
// whose arguments run to the top, with its function far above that, gets
// no arguments: a script function called so gets its frame inside the stack.
TEST_F(Markers, ACallAtTheLabelAfterAnOpenMarkerCallGetsNoArguments) {
  Register("countargs", CountArguments);
  for (bool script : {false, true}) {
    ChunkBuilder chunk;
    ChunkFunction& f = MainFunction(chunk, 250);
    ChunkFunction& big = NestedFunction(f, 250);
    big.EmitABx(OpGetGlobal, 249, big.StringConstant("countargs"));
    big.EmitABC(OpCall, 249, 1, 1);
    big.EmitReturn();
    ChunkLabel sub = f.NewLabel();
    f.EmitABx(OpGetGlobal, 0, f.StringConstant("jumpto"));
    f.EmitABC(OpCall, 0, 1, 0);
    f.EmitReturn(0, 0);
    f.Bind(sub);
    if (script) f.EmitClosure(249, 0, {});
    else f.EmitABx(OpGetGlobal, 249, f.StringConstant("countargs"));
    f.EmitABC(OpCall, 249, 0, 1);
    f.EmitGosubReturn();
    labelIndex = f.LabelPosition(sub);
    labelArguments = -1000;
    callerInside = false;
    markerCalls = 0;
    ASSERT_EQ(Run(chunk), 0) << script;
    EXPECT_EQ(labelArguments, 0) << script;
    EXPECT_TRUE(callerInside) << script;
    EXPECT_EQ(markerCalls, 1);
  }
}

TEST_F(Markers, ATargetOutsideTheCodeRaises1202) {
  const int line = 9;
  for (int target : {-1, -1000, 6, 7, 1 << 30}) {
    ChunkBuilder chunk;
    ChunkFunction& f = MainFunction(chunk, 2);
    f.EmitABx(OpGetGlobal, 0, f.StringConstant("jumpto"));
    f.SetLine(line);
    f.EmitABC(OpCall, 0, 1, 1);
    f.SetLine(1);
    f.EmitABx(OpSetGlobal, 0, f.StringConstant("after"));
    f.EmitReturn();  // 4 instructions: 0 .. 3
    for (int pad = 0; pad < 2; pad++) f.EmitReturn();  // 0 .. 5
    labelIndex = target;
    EXPECT_EQ(Run(chunk), 1202) << "target " << target;
    EXPECT_EQ(vmEngine.CurrentLine, line);
    EXPECT_EQ(vmEngine.GosubDepth, 0);
    EXPECT_EQ(Global("after"), VNil());
  }
}

TEST_F(Markers, AJumpRequestOutsideTheMainFunctionRaises1202) {
  for (const char* command : {"jumpto", "repeat"}) {
    markerCalls = 0;
    ChunkBuilder chunk;
    ChunkFunction& f = MainFunction(chunk, 2);
    ChunkFunction& g = NestedFunction(f, 2);
    ChunkLabel sub = g.NewLabel();
    g.EmitABx(OpGetGlobal, 0, g.StringConstant(command));
    g.EmitABC(OpCall, 0, 1, 1);
    g.EmitReturn();
    g.Bind(sub);
    g.EmitGosubReturn();
    labelIndex = g.LabelPosition(sub);
    f.EmitClosure(0, 0, {});
    f.EmitABC(OpCall, 0, 1, 1);
    f.EmitReturn();
    EXPECT_EQ(Run(chunk), 1202) << command;
    EXPECT_EQ(vmEngine.CurrentLine, 31);
    EXPECT_EQ(markerCalls, 1);
  }
}

TEST_F(Markers, AMarkerWithAFullGosubStackRaises1066) {
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 2);
  ChunkLabel top = f.NewLabel(), over = f.NewLabel(), push = f.NewLabel(), sub = f.NewLabel();
  f.EmitABx(OpLoadConstant, 0, f.NumberConstant(0));
  f.Bind(top);
  f.EmitABC(OpAdd, 0, 0, f.RkNumber(1));
  f.EmitABC(OpLessEqual, 1, 0, f.RkNumber(4096));  // count <= 4096: push once more
  f.EmitJumpTo(push);
  f.EmitJumpTo(over);
  f.Bind(push);
  f.EmitGosubTo(top);
  f.Bind(over);
  f.EmitABx(OpGetGlobal, 1, f.StringConstant("jumpto"));
  f.SetLine(kSubLine);
  f.EmitABC(OpCall, 1, 1, 1);
  f.EmitReturn();
  f.Bind(sub);
  f.EmitGosubReturn();
  labelIndex = f.LabelPosition(sub);
  EXPECT_EQ(Run(chunk), 1066);
  EXPECT_EQ(markerCalls, 1);
  EXPECT_EQ(vmEngine.GosubDepth, 4096);
  EXPECT_EQ(vmEngine.CurrentLine, kSubLine);
}

// A native callback into script code (which itself calls commands) leaves
// CurrentCallPc as it found it, so a later jump request lands right.
VmCommandResult CallBackThenJump(VmThread* L) {
  int before = vmEngine.CurrentCallPc;
  NativePushGlobal(L, "callback");
  uint32_t error = VmCall(L, 0, 0);
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(vmEngine.CurrentCallPc, before);
  NativePushGlobal(L, "callback");
  EXPECT_EQ(VmProtectedCall(L, 0, 0, 0), 0);
  EXPECT_EQ(vmEngine.CurrentCallPc, before);
  markerCalls++;
  vmEngine.JumpOffset = labelIndex - vmEngine.CurrentCallPc;
  return GosubRequest;
}

VmCommandResult Nothing(VmThread*) { return 0; }

TEST_F(Markers, CurrentCallPcIsRestoredAroundCallsFromNativeCode) {
  Register("callbackthenjump", CallBackThenJump);
  Register("nothing", Nothing);
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 3);
  ChunkFunction& cb = NestedFunction(f, 2, 40);  // callback(): nothing(); nothing()
  for (int i = 0; i < 4; i++) cb.EmitABx(OpLoadConstant, 1, cb.NumberConstant(i));
  cb.EmitABx(OpGetGlobal, 0, cb.StringConstant("nothing"));
  cb.EmitABC(OpCall, 0, 1, 1);
  cb.EmitReturn();
  ChunkLabel sub = f.NewLabel();
  f.EmitClosure(0, 0, {});
  f.EmitABx(OpSetGlobal, 0, f.StringConstant("callback"));
  f.EmitABx(OpLoadConstant, 0, f.NumberConstant(0));
  f.EmitABx(OpGetGlobal, 1, f.StringConstant("callbackthenjump"));
  f.EmitABC(OpCall, 1, 1, 1);
  f.EmitABC(OpAdd, 0, 0, f.RkNumber(100));
  f.EmitReturn(0, 2);
  f.Bind(sub);
  f.EmitABC(OpAdd, 0, 0, f.RkNumber(1));
  f.EmitGosubReturn();
  labelIndex = f.LabelPosition(sub);
  ASSERT_EQ(Run(chunk), 0);
  EXPECT_EQ(markerCalls, 1);
  EXPECT_EQ(results, std::vector<Val>{VNum(101)});
}

TEST_F(Markers, MarkersOutsideTheInterpreterGiveNoResults) {
  // Called through VmCall a marker is no jump: the wanted results are nil.
  labelIndex = 0;
  NativePushGlobal(L, "jumpto");
  NativePushNumber(L, 1);
  VmValue* func = L->top - 2;
  ASSERT_EQ(VmCall(L, 1, 2), 0u);
  EXPECT_EQ(L->top, func + 2);
  EXPECT_EQ(ToVal(func), VNil());
  EXPECT_EQ(ToVal(func + 1), VNil());
  L->top = func;
  EXPECT_EQ(vmEngine.GosubDepth, 0);
}

// ---- QuitFlag --------------------------------------------------------------------------------------

VmCommandResult Quit(VmThread*) {
  vmEngine.QuitFlag = 1;
  return 0;
}

TEST_F(Gosub, QuitFlagStopsBeforeTheNextInstruction) {
  Register("quit", Quit);
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 3);
  ChunkFunction& g = NestedFunction(f, 3);  // g(): local x = 5; getter = function() return x end; quit(); after = 1
  EmitGetterOfFive(g);
  g.EmitABx(OpGetGlobal, 2, g.StringConstant("quit"));
  g.EmitABC(OpCall, 2, 1, 1);
  g.EmitABx(OpSetGlobal, 0, g.StringConstant("after"));
  g.EmitReturn();
  f.EmitClosure(0, 0, {});
  f.EmitABC(OpCall, 0, 1, 1);
  f.EmitABx(OpSetGlobal, 0, f.StringConstant("mainafter"));
  f.EmitReturn();
  EXPECT_EQ(Run(chunk), 0);
  EXPECT_EQ(Global("after"), VNil());
  EXPECT_EQ(Global("mainafter"), VNil());
  // The stopped frames' upvalues are closed: the getter still sees 5.
  EXPECT_EQ(L->openUpvalues, nullptr);
  vmEngine.QuitFlag = 0;
  ASSERT_EQ(CallGlobal("getter"), 0);
  EXPECT_EQ(results, std::vector<Val>{VNum(5)});
}

// g(n): if n > 0 then g(n - 1) else quit() end; after = 1 (calls, not tail calls)
TEST_F(Gosub, QuitFlagStopsAfterTheFrameArrayMoved) {
  Register("quit", Quit);
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 2);
  ChunkFunction& g = NestedFunction(f, 3);
  g.paramCount = 1;
  ChunkLabel recurse = g.NewLabel(), done = g.NewLabel();
  g.EmitABC(OpEqual, 0, 0, g.RkNumber(0));
  g.EmitJumpTo(recurse);
  g.EmitABx(OpGetGlobal, 1, g.StringConstant("quit"));
  g.EmitABC(OpCall, 1, 1, 1);
  g.EmitJumpTo(done);
  g.Bind(recurse);
  g.EmitABx(OpGetGlobal, 1, g.StringConstant("g"));
  g.EmitABC(OpSubtract, 2, 0, g.RkNumber(1));
  g.EmitABC(OpCall, 1, 2, 1);
  g.Bind(done);
  g.EmitABx(OpSetGlobal, 0, g.StringConstant("after"));
  g.EmitReturn();
  f.EmitClosure(0, 0, {});
  f.EmitABx(OpSetGlobal, 0, f.StringConstant("g"));
  f.EmitABx(OpLoadConstant, 1, f.NumberConstant(100));  // far beyond the first 8 frames
  f.EmitABC(OpCall, 0, 2, 1);
  f.EmitABx(OpSetGlobal, 0, f.StringConstant("mainafter"));
  f.EmitReturn();
  int framesBefore = L->frameCount;
  EXPECT_EQ(Run(chunk), 0);
  EXPECT_GT(L->frameCount, framesBefore);
  EXPECT_EQ(Global("after"), VNil());
  EXPECT_EQ(Global("mainafter"), VNil());
}

TEST_F(Gosub, QuitFlagStopsEveryActivation) {
  // A command sets QuitFlag inside a script callback: the callback, the
  // command's caller and the main function all stop.
  Register("quit", Quit);
  Register("pcallg", ProtectedG);
  ChunkBuilder chunk;
  ChunkFunction& f = MainFunction(chunk, 3);
  ChunkFunction& g = NestedFunction(f, 2);
  g.EmitABx(OpGetGlobal, 0, g.StringConstant("quit"));
  g.EmitABC(OpCall, 0, 1, 1);
  g.EmitABx(OpSetGlobal, 0, g.StringConstant("after"));
  g.EmitReturn();
  f.EmitClosure(0, 0, {});
  f.EmitABx(OpSetGlobal, 0, f.StringConstant("g"));
  f.EmitABx(OpGetGlobal, 0, f.StringConstant("pcallg"));
  f.EmitABC(OpCall, 0, 1, 1);
  f.EmitABx(OpSetGlobal, 0, f.StringConstant("mainafter"));
  f.EmitReturn();
  EXPECT_EQ(Run(chunk), 0);
  EXPECT_EQ(Global("after"), VNil());
  EXPECT_EQ(Global("mainafter"), VNil());
}

}  // namespace
