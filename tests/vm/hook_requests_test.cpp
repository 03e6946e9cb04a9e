// Line hooks called on request, and busy loops ended from outside: a request
// made by another thread reaches a script that never waits, and so does a
// quit.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/support/zvc_machine.h"
#include "tools/zvc/zvc.h"
#include "vm/debug.h"

namespace {

constexpr double kPasses = 2e8;  // far more than any of these loops may run

std::atomic<int> looping{0};
int hookCalls = 0;
std::vector<int> hookLines;
int requestsInHook = 0;  // further requests the hook makes of itself
bool quitInHook = false;

// started(): the script is about to loop.
VmCommandResult Started(VmThread*) {
  looping.store(1);
  return 0;
}

void OnRequest(VmThread*, VmDebugRecord* ar) {
  hookCalls++;
  hookLines.push_back(ar->event == VM_HOOK_LINE ? ar->currentLine : -1);
  if (requestsInHook > 0) {
    requestsInHook--;
    VmRequestHookCall();
  }
  if (quitInHook) vmEngine.QuitFlag = 1;
}

// request(): asks for a hook call, as a signal handler marking the pump does.
VmCommandResult Request(VmThread*) {
  VmRequestHookCall();
  return 0;
}

void WaitUntilLooping() {
  while (looping.load() == 0) std::this_thread::yield();
}

class HookRequests : public ZvcMachine {
 protected:
  void SetUp() override {
    ZvcMachine::SetUp();
    Register("started", Started);
    Register("request", Request);
    looping.store(0);
    hookCalls = 0;
    hookLines.clear();
    requestsInHook = 0;
    quitInHook = false;
    // No request of an earlier test may be left over.
    vmEngine.HookTrap.fetch_and(~VM_TRAP_REQUEST);
  }
  void TearDown() override {
    VmSetHook(L, nullptr, 0, 0);
    ZvcMachine::TearDown();
  }

  // Runs the chunk while another thread does `act` once the script loops;
  // expects the loop to have ended early and cleanly.
  void RunBusyLoop(const char* source, void (*act)()) {
    std::vector<uint8_t> chunk = Compile(source);
    looping.store(0);
    hookCalls = 0;
    std::thread other([act] {
      WaitUntilLooping();
      act();
    });
    int32_t status = Run(chunk);
    other.join();
    EXPECT_EQ(status, 0);
    EXPECT_LT(Global("n").n, kPasses);
    vmEngine.QuitFlag = 0;
  }

  std::vector<uint8_t> Compile(const std::string& source) {
    ZvcOutput out;
    std::string error;
    ZvcOptions options;
    AddNumberConstant(&options.constants, "PASSES", kPasses);
    if (CompileScript(source, "@requests.zvs", options, &out, &error) != 0) ADD_FAILURE() << error;
    return out.chunk;
  }
};

// Loops that never wait: on one line, over several lines, and through calls.
const char* const kBusyLoops[] = {
    "n = 0 started() for i = 1, #PASSES do n = i end\n",
    "n = 0\nstarted()\nwhile n < #PASSES do\n  n = n + 1\nend\n",
    "local function step(x) return x + 1 end\nn = 0\nstarted()\nwhile n < #PASSES do n = step(n) end\n",
};

TEST_F(HookRequests, WithoutARequestTheHookIsNeverCalled) {
  VmSetHook(L, OnRequest, VM_MASK_LINE | VM_MASK_ON_REQUEST, 0);
  EXPECT_EQ(VmGetHookMask(L), VM_MASK_LINE | VM_MASK_ON_REQUEST);
  ASSERT_EQ(Run(Compile("local s = 0\nfor i = 1, 100 do\n  s = s + i\nend\nt = s\n")), 0);
  EXPECT_EQ(Global("t"), ZNum(5050));
  EXPECT_EQ(hookCalls, 0);
}

TEST_F(HookRequests, ARequestIsServedOnceByTheNextInstruction) {
  VmSetHook(L, OnRequest, VM_MASK_LINE | VM_MASK_ON_REQUEST, 0);
  VmRequestHookCall();
  ASSERT_EQ(Run(Compile("local a = 1\nlocal b = 2\nlocal c = 3\n")), 0);
  EXPECT_EQ(hookLines, std::vector<int>{1});
  // A request made while the hook runs gives one more call, at the step after.
  hookLines.clear();
  requestsInHook = 1;
  VmRequestHookCall();
  ASSERT_EQ(Run(Compile("local a = 1\nlocal b = 2\nlocal c = 3\n")), 0);
  EXPECT_EQ(hookLines, (std::vector<int>{1, 2}));
}

TEST_F(HookRequests, OnRequestNeedsALineHook) {
  // Alone the bit removes the hook; with the count hook it is dropped.
  VmSetHook(L, OnRequest, VM_MASK_ON_REQUEST, 0);
  EXPECT_EQ(VmGetHookMask(L), 0);
  VmSetHook(L, OnRequest, VM_MASK_COUNT | VM_MASK_ON_REQUEST, 5);
  EXPECT_EQ(VmGetHookMask(L), VM_MASK_COUNT);
}

TEST_F(HookRequests, ARequestFromAnotherThreadReachesABusyLoop) {
  for (const char* source : kBusyLoops) {
    SCOPED_TRACE(source);
    quitInHook = true;  // as the pump does on a break
    VmSetHook(L, OnRequest, VM_MASK_LINE | VM_MASK_ON_REQUEST, 0);
    RunBusyLoop(source, VmRequestHookCall);
    EXPECT_EQ(hookCalls, 1);
  }
}

void Quit() { vmEngine.QuitFlag.store(1); }

TEST_F(HookRequests, AQuitFromAnotherThreadEndsABusyLoop) {
  // With no hook at all, and with a line hook on request.
  for (int mask : {0, VM_MASK_LINE | VM_MASK_ON_REQUEST}) {
    for (const char* source : kBusyLoops) {
      SCOPED_TRACE(std::string(source) + " mask " + std::to_string(mask));
      VmSetHook(L, OnRequest, mask, 0);
      RunBusyLoop(source, Quit);
      EXPECT_EQ(hookCalls, 0);
    }
  }
}

// A hook that quits (the pump taking a break) stops the script before the
// instruction it was called for: that one may be the call of a command that
// waits for a break, which the pump has taken already.
TEST_F(HookRequests, AQuitInTheHookStopsTheInstructionItCameBefore) {
  quitInHook = true;
  VmSetHook(L, OnRequest, VM_MASK_LINE | VM_MASK_ON_REQUEST, 0);
  ASSERT_EQ(Run(Compile("local a = 5\nrequest()\ng = a\n")), 0);
  EXPECT_EQ(hookLines, std::vector<int>{3});
  EXPECT_EQ(Global("g"), ZNil()) << "the instruction after the quit ran";
  vmEngine.QuitFlag = 0;
}

TEST_F(HookRequests, AThreadWithoutHooksDropsARequest) {
  VmRequestHookCall();
  ASSERT_EQ(Run(Compile("local a = 1\n")), 0);
  EXPECT_EQ(vmEngine.HookTrap & VM_TRAP_REQUEST, 0);
}

}  // namespace
