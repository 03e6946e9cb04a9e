// Intervals and time-outs on the virtual clock: their order, their
// arguments, callbacks that clear timers, and the commands' errors.
#include <gtest/gtest.h>

#include "tests/libs/support/event_machine.h"

namespace {

class EventTimers : public EventMachine {};

// Prepended to every timer script: `at` appends the message's action and id, "@", and timer 1's
// reading, then a comma, so an interval with id 1 firing 100 ms after StartTimer(1) logs
// "Interval1@100,".
const char* kRecorder = R"(
log = ""
function at(m) log = log .. m.action .. m.id .. "@" .. GetTimer(1) .. "," end
StartTimer(1)
)";

// One row per scenario: `what` labels the failure trace, `script` runs after kRecorder, and `log`
// is the exact text the global `log` must hold afterwards.
struct TimerCase {
  const char* what;
  const char* script;
  const char* log;
};

// Each WaitEvent call in a script handles one firing, so the number of loop turns fixes how many
// entries the log gets. For example, in the slow case the time-out's callback waits 200 ms, so
// intervals 2 and 3 fire at 210, in the order they were set.
TEST_F(EventTimers, TimersFireInTimeOrderOnTheVirtualClock) {
  const TimerCase cases[] = {
    {"an interval keeps its rhythm beside a time-out",
     "SetInterval(1, at, 100)\nSetTimeout(2, at, 250)\nfor i = 1, 4 do WaitEvent() end",
     "Interval1@100,Interval1@200,Timeout2@250,Interval1@300,"},
    {"an interval and a time-out may share an id",
     "SetInterval(3, at, 100)\nSetTimeout(3, at, 150)\nfor i = 1, 3 do WaitEvent() end",
     "Interval3@100,Timeout3@150,Interval3@200,"},
    {"a second SetInterval replaces function and period",
     "function other(m) log = log .. \"other\" .. m.id .. \"@\" .. GetTimer(1) .. \",\" end\n"
     "SetInterval(1, at, 100)\nSetInterval(1, other, 70)\nfor i = 1, 2 do WaitEvent() end",
     "other1@70,other1@140,"},
    {"ChangeInterval applies from the next re-arm",
     "function c(m) at(m) ChangeInterval(1, 30) end\nSetInterval(1, c, 100)\nfor i = 1, 3 do WaitEvent() end",
     "Interval1@100,Interval1@200,Interval1@230,"},
    {"userdata reaches the callback",
     "function u(m) log = log .. m.userdata .. \",\" end\nSetTimeout(1, u, 10, \"x\")\nWaitEvent()", "x,"},
    {"a time-out that clears the interval polled next leaves the walk sound",
     "function t(m) at(m) ClearInterval(2) end\nSetTimeout(1, t, 100)\nSetInterval(2, at, 100)\n"
     "SetInterval(3, at, 100)\nWaitEvent()\nWaitEvent()",
     "Timeout1@100,Interval3@100,Interval3@200,"},
    {"an interval that clears itself fires once",
     "function s(m) at(m) ClearInterval(m.id) end\nSetInterval(4, s, 50)\nSetTimeout(5, at, 120)\n"
     "WaitEvent()\nWaitEvent()",
     "Interval4@50,Timeout5@120,"},
    {"ClearTimeout before it fires", "SetTimeout(1, at, 50)\nSetTimeout(2, at, 80)\nClearTimeout(1)\nWaitEvent()",
     "Timeout2@80,"},
    {"timers due together fire in the order they were set, whatever their due times",
     "function slow(m) at(m) Wait(200, #MILLISECONDS) end\nSetTimeout(1, slow, 10)\nSetInterval(2, at, 100)\n"
     "SetInterval(3, at, 50)\nWaitEvent()\nWaitEvent()",
     "Timeout1@10,Interval2@210,Interval3@210,Interval3@260,"},
    {"a timer that falls due behind the walk fires in the next pass",
     "function slow(m) at(m) Wait(200, #MILLISECONDS) end\nSetInterval(1, at, 150)\nSetTimeout(2, slow, 10)\n"
     "WaitEvent()\nWaitEvent()",
     "Timeout2@10,Interval1@210,"},
    {"a timer set again goes after the others",
     "SetInterval(1, at, 100)\nSetInterval(2, at, 100)\nSetInterval(1, at, 100)\nWaitEvent()",
     "Interval2@100,Interval1@100,"},
  };
  for (const TimerCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Restarting the machine between cases keeps one case's timers, clock and `log` from leaking
    // into the next; the fixture still tears down once more after the loop.
    TearDown();
    SetUp();
    // A zero result means the whole script ran without an error code, including every WaitEvent.
    ASSERT_EQ(RunWithLabels(std::string(kRecorder) + c.script + "\n"), 0);
    EXPECT_EQ(GlobalBytes("log"), ZStr(c.log));
  }
}

// Each script is expected to stop with the listed error code rather than 0; the cases here share
// one machine.
TEST_F(EventTimers, CommandsRefuseWhatTheyCannotDo) {
  struct Case {
    const char* script;
    int32_t code;
  } cases[] = {
    {"SetInterval(0, f, 10)", 1069},
    {"SetTimeout(-1, f, 10)", 1069},
    {"SetInterval(1, f, 0)", 1055},
    {"SetInterval(1, 5, 10)", 1184},
    {"SetInterval(1, f)", 1014},
    {"SetInterval(1, f, 10, 1, 2)", 1192},
    {"ClearInterval(5)", 1193},
    {"ClearTimeout(5)", 1194},
    {"ChangeInterval(5, 10)", 1193},
    {"SetTimeout(5, f, 10)\nClearInterval(5)", 1193},
    {"function g(m) ClearTimeout(m.id) end\nSetTimeout(6, g, 10)\nWaitEvent()", 1194},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // `f` is defined first so that every call has a valid callback and only the argument under
    // test can cause the refusal.
    EXPECT_EQ(RunWithLabels(std::string("function f() end\n") + c.script + "\n"), c.code);
  }
}

}  // namespace
