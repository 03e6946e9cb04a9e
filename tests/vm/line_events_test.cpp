// The line events a debug hook receives, checked against the rule they
// follow: a count hook with a count of 1 sees every instruction (its frame,
// its index and its line); from that trace the rule gives the line events
// due (a function's first instruction, a line other than the one traced last
// in that frame, a position not beyond the one traced last), and a line hook
// on the same script must receive exactly those, in that order, with the same
// lines and frames. The first event after VmSetHook only starts tracing.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/tools/support/zvc_machine.h"
#include "tools/zvc/zvc.h"
#include "vm/debug.h"

namespace {

struct Step {
  int frame;
  int pc;
  int line;
  bool operator==(const Step& o) const { return frame == o.frame && pc == o.pc && line == o.line; }
};

void PrintTo(const Step& s, std::ostream* os) {
  *os << "{frame " << s.frame << ", pc " << s.pc << ", line " << s.line << "}";
}

std::vector<Step> steps;  // what the hook of the current run saw
std::vector<int> events;  // the event of each step
bool inconsistent = false;

// Records the running instruction of the hook's frame. The debug interface
// must report the same line as the event record and the same frame as the
// running one.
void RecordStep(VmThread* L, VmDebugRecord* ar) {
  VmCallFrame* frame = L->frames + ar->frameNumber;
  VmDebugInfo info{};
  info.frameNumber = ar->frameNumber;
  if (ar->event == VM_HOOK_LINE || ar->event == VM_HOOK_COUNT) {
    if (frame != L->frame) inconsistent = true;
    if (!VmGetStack(L, 0, &info) || info.frameNumber != ar->frameNumber) inconsistent = true;
  }
  VmGetInfo(L, "l", &info);
  if (ar->event == VM_HOOK_LINE && info.currentLine != ar->currentLine) inconsistent = true;
  steps.push_back(Step{ar->frameNumber, VmFrameCurrentPc(L, frame), info.currentLine});
  events.push_back(ar->event);
}

// The line events that the rule gives for a trace of every instruction.
std::vector<Step> LineEventsOf(const std::vector<Step>& trace) {
  std::map<int, Step> lastTraced;  // by frame
  std::vector<Step> events;
  bool first = true;
  for (const Step& s : trace) {
    auto last = lastTraced.find(s.frame);
    bool due = s.pc == 0 || last == lastTraced.end() || s.line != last->second.line || s.pc <= last->second.pc;
    lastTraced[s.frame] = s;
    if (!due) continue;
    if (!first) events.push_back(s);
    first = false;
  }
  return events;
}

// next(t, k): the generic for's iterator.
VmCommandResult NextCommand(VmThread* L) {
  VmSetTop(L, 2);
  if (VmNext(L, 1)) return 2;
  VmPushNil(L);
  return 1;
}

// invoke(f, x): calls f(x) through VmCall, as a command calls a callback.
VmCommandResult Invoke(VmThread* L) {
  VmPushValue(L, 1);
  VmPushValue(L, 2);
  return VmCall(L, 1, 0);
}

// waitevent(): jumps to the label "onevent", as the event dispatcher does.
int32_t eventLabel = -1;
VmCommandResult WaitEvent(VmThread*) {
  vmEngine.JumpOffset = eventLabel - vmEngine.CurrentCallPc;
  return GosubRequest;
}

struct Script {
  const char* name;
  const char* source;
};

// Loops on one line and on several, calls, recursion, tail calls, closures,
// callbacks through a command, gosub jumps and a label jump.
const Script kScripts[] = {
  {"one-line loops", "local s = 0 for i = 1, 5 do s = s + i end\nlocal n = 0 while n < 4 do n = n + 1 end\n"},
  {"multi-line loops",
   "local s = 0\nfor i = 1, 4 do\n  if i % 2 == 0 then\n    s = s + i\n  else\n    s = s - 1\n  end\nend\n"
   "local n = 0\nrepeat\n  n = n + 1\nuntil n >= 3\nlocal t = {3, 4, 5}\nfor k, v in next, t do\n  s = s + v\nend\n"},
  {"calls and recursion",
   "local function fib(n)\n  if n < 2 then return n end\n  return fib(n - 1) + fib(n - 2)\nend\n"
   "local function twice(f, x) return f(f(x)) end\nlocal r = fib(6)\nr = twice(function(x) return x * 2 end, r)\n"},
  {"tail calls",
   "local function down(n)\n  if n == 0 then return 0 end\n  return down(n - 1)\nend\nlocal x = down(4)\nx = down(2) x = x + 1\n"},
  {"closures and callbacks",
   "local function counter()\n  local c = 0\n  return function(step)\n    c = c + step\n    return c\n  end\nend\n"
   "local c = counter()\nfor i = 1, 3 do\n  invoke(c, i)\nend\ninvoke(function(x)\n  local y = x\n  return y\nend, 7)\n"},
  {"gosub", "n = 0\ngosub add\nfor i = 1, 2 do gosub add end\nr = n\nreturn\n::add::\nn = n + 1\nreturn gosub\n"},
  {"label jump", "c = 0\nfor i = 1, 2 do\n  WaitEvent()\nend\nreturn\n::onevent::\nc = c + 1\nreturn gosub\n"},
};

class LineEvents : public ZvcMachine {
 protected:
  void SetUp() override {
    ZvcMachine::SetUp();
    Register("next", NextCommand);
    Register("invoke", Invoke);
    Register("waitevent", WaitEvent);
  }

  // Runs the chunk with the recording hook installed for the given mask.
  std::vector<Step> Trace(const std::vector<uint8_t>& chunk, int mask, int count) {
    steps.clear();
    events.clear();
    inconsistent = false;
    VmSetHook(L, RecordStep, mask, count);
    EXPECT_EQ(Run(chunk), 0);
    VmSetHook(L, nullptr, 0, 0);
    EXPECT_FALSE(inconsistent);
    return steps;
  }
};

TEST_F(LineEvents, ALineHookSeesExactlyTheEventsOfTheRule) {
  for (const Script& s : kScripts) {
    SCOPED_TRACE(s.name);
    ZvcOutput out;
    std::string error;
    ASSERT_EQ(CompileScript(s.source, "@lines.zvs", ZvcOptions{}, &out, &error), 0) << error;
    eventLabel = -1;
    for (const ZvcLabel& l : out.labels) eventLabel = l.name == "onevent" ? l.index : eventLabel;
    std::vector<Step> every = Trace(out.chunk, VM_MASK_COUNT, 1);
    ASSERT_EQ(events, std::vector<int>(every.size(), VM_HOOK_COUNT));
    std::vector<Step> expected = LineEventsOf(every);
    ASSERT_GT(expected.size(), 3u);
    EXPECT_EQ(Trace(out.chunk, VM_MASK_LINE, 0), expected);
    EXPECT_EQ(events, std::vector<int>(expected.size(), VM_HOOK_LINE));
    // The call and return events of a wider mask change nothing about them.
    std::vector<Step> wide = Trace(out.chunk, VM_MASK_LINE | VM_MASK_CALL | VM_MASK_RET, 0);
    std::vector<Step> lines;
    for (size_t n = 0; n < wide.size(); n++)
      if (events[n] == VM_HOOK_LINE) lines.push_back(wide[n]);
    EXPECT_EQ(lines, expected);
    EXPECT_GT(wide.size(), lines.size());
  }
}

}  // namespace
