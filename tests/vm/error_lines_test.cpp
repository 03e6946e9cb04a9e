// Errors and the debug interface see the line of the instruction that is
// running, also right after calls and returns between script functions,
// which the interpreter makes without leaving its loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/support/zvc_machine.h"
#include "tools/zvc/zvc.h"
#include "vm/debug.h"

namespace {

// fail(): a command that fails with 1173.
VmCommandResult FailCommand(VmThread*) { return 1173; }

// whereami(): stores the caller's current line in the global "line".
VmCommandResult WhereAmICommand(VmThread* L) {
  VmDebugInfo ar;
  double line = -2;
  if (VmGetStack(L, 1, &ar) && VmGetInfo(L, "l", &ar)) line = ar.currentLine;
  VmPushString(L, "line");
  VmPushNumber(L, line);
  VmSetTable(L, VM_GLOBALSINDEX);
  return 0;
}

// hostmemorygone(): every later allocation of the host fails.
VmCommandResult HostMemoryGoneCommand(VmThread*) {
  vmAllocFailAfter = 0;
  return 0;
}

// budgetfull(): the memory budget leaves no room beyond what is held.
VmCommandResult BudgetFullCommand(VmThread* L) {
  VmSetMemoryBudget(L, L->global->allocatedBytes + L->global->chargedBytes);
  return 0;
}

class ErrorLines : public ZvcMachine {
 protected:
  void SetUp() override {
    ZvcMachine::SetUp();
    Register("fail", FailCommand);
    Register("whereami", WhereAmICommand);
    Register("hostmemorygone", HostMemoryGoneCommand);
    Register("budgetfull", BudgetFullCommand);
  }
  void TearDown() override {
    vmAllocFailAfter = -1;
    VmSetMemoryBudget(L, 0);
    ZvcMachine::TearDown();
  }

  int32_t RunScript(const std::string& source) {
    ZvcOutput out;
    std::string error;
    int status = CompileScript(source, "@test", ZvcOptions{}, &out, &error);
    EXPECT_EQ(status, 0) << error;
    return status == 0 ? Run(out.chunk) : -1;
  }
};

// Every script first calls and returns from script functions on lines 1 to
// 3, so that the failing instruction follows such calls.
const char* const kPrelude =
    "local function inc(x) return x + 1 end\n"
    "local function twice(x) return inc(inc(x)) end\n"
    "local a = twice(inc(1))\n";

struct LineCase {
  const char* body;  // from line 4 on
  int32_t code;
  int32_t line;
  const char* text;  // ErrorArgText, or null when not checked
};

TEST_F(ErrorLines, RaisedErrorsReportTheRunningLine) {
  const LineCase cases[] = {
      {"local b = a\nlocal c = b / 0", 1089, 5, nullptr},
      {"local b = twice(a)\nlocal c = b % 0\nlocal d = 1", 1089, 5, nullptr},
      {"local b = a // 0.5", 1089, 4, nullptr},
      {"local t = {}\nlocal b = t.missing", 1158, 5, "\"missing\""},
      {"local function get(t)\n  return t.x\nend\nlocal b = get({})", 1158, 5, "\"x\""},
      {"local t = {bar = 5}\nlocal b = twice(1)\nlocal c = t.bar.x", 1131, 6, "bar{}"},
      {"local b = twice(1)\nundefinedfunction()", 1132, 5, "undefinedfunction()"},
      {"for i = 1, {} do end", 1024, 4, nullptr},
      {"local b = twice(2)\nlocal s = 'a' .. {}", 1130, 5, nullptr},
      {"local b = {} + twice(1)", 1030, 4, nullptr},
      {"local b = twice(1)\nif b < '2' then end", 1129, 5, nullptr},
      {"local inf = 1e308 * 10\nlocal t = {}\nt[inf - inf] = twice(1)", 1207, 6, nullptr},
      {"local b = twice(1)\nreturn gosub", 1040, 5, nullptr},
      {"local b = twice(1)\nlocal c = inc(b)\nfail()", 1173, 6, nullptr},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.body);
    vmEngine.CurrentLine = -1;
    vmEngine.ErrorArgText[0] = '\0';
    EXPECT_EQ(RunScript(std::string(kPrelude) + c.body), c.code);
    EXPECT_EQ(vmEngine.CurrentLine, c.line);
    if (c.text != nullptr) {
      EXPECT_STREQ(vmEngine.ErrorArgText, c.text);
    }
  }
}

// Memory the budget refuses is an error of the script's line; the host's
// own shortage is raised as it comes, without looking for a line (which
// leaves the line of the last report).
TEST_F(ErrorLines, OnlyTheBudgetsRefusalTakesTheLine) {
  struct Case {
    const char* what;
    const char* refuse;  // the command that makes the next allocation fail
    int32_t line;
  };
  const Case cases[] = {{"the budget", "budgetfull", 5}, {"the host", "hostmemorygone", -1}};
  for (const Case& c : cases) {
    vmEngine.CurrentLine = -1;
    EXPECT_EQ(RunScript(std::string(kPrelude) + c.refuse + "()\nlocal t = {1, 2, 3, 4, 5, 6, 7, 8}"), 1000)
        << c.what;
    vmAllocFailAfter = -1;
    VmSetMemoryBudget(L, 0);
    EXPECT_EQ(vmEngine.CurrentLine, c.line) << c.what;
  }
}

TEST_F(ErrorLines, CommandsSeeTheLineOfTheirCall) {
  ASSERT_EQ(RunScript(std::string(kPrelude) + "local b = twice(a)\n\nwhereami()"), 0);
  EXPECT_EQ(Global("line"), ZNum(6));
  ASSERT_EQ(RunScript(std::string(kPrelude) +
                      "local function deep(x)\n"
                      "  local y = inc(x)\n"
                      "  whereami()\n"
                      "  return y\n"
                      "end\n"
                      "local b = deep(deep(1))"),
            0);
  EXPECT_EQ(Global("line"), ZNum(6));
}

}  // namespace
