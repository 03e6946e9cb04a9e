// DebugPrint (with DebugStr and DebugVal) on standard output, and the call
// tracer that DebugOutput switches.
#include <gtest/gtest.h>

#include <string>

#include "tests/libs/support/system_machine.h"
#include "vm/state.h"

namespace {

class SystemDebug : public SystemMachine {
 protected:
  // Runs source and returns what it wrote to standard output.
  std::string Output(const std::string& source, int32_t expected = 0) {
    testing::internal::CaptureStdout();
    int32_t status = RunScript(source);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, expected) << source << " (" << vmEngine.ErrorArgText << ")";
    return out;
  }
};

TEST_F(SystemDebug, DebugPrintWritesEachValueThroughToString) {
  const struct {
    const char* source;
    std::string output;
  } cases[] = {
      {"DebugPrint('hello')", "hello\n"},
      {"DebugPrint(1, 'a', nil, 2.5, -0.125)", "1 a Nil 2.5 -0.125\n"},
      {"DebugStr('x', '')", "x \n"},
      {"DebugVal(1e20)", "1e+20\n"},
      // Texts are written as they are, never used as a format.
      {"DebugPrint('%n%s%d %%')", "%n%s%d %%\n"},
      {"DebugPrint('a\\0b')", std::string("a\0b\n", 4)},
      {"DebugPrint('\\233t\\233')", "\xE9t\xE9\n"},
      {"local t = {} SetMetaTable(t, {__tostring = function(v) return 'T!' end}) DebugPrint(t, 1)", "T! 1\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Output(c.source), c.output) << c.source;
  EXPECT_EQ(Output("DebugPrint({})").rfind("Table: ", 0), 0u);
  EXPECT_EQ(Output("DebugPrint(DebugPrint)").rfind("Function: ", 0), 0u);
}

TEST_F(SystemDebug, DebugPrintFailures) {
  EXPECT_EQ(Output("DebugPrint()", 1014), "");
  // A __tostring that gives no text.
  EXPECT_EQ(Output("local t = {} SetMetaTable(t, {__tostring = function(v) return {} end}) DebugPrint(t)", 1019), "");
  // An error of the conversion is the command's error. The globals stay
  // between runs: tostring is replaced from here on.
  EXPECT_EQ(Output("tostring = function(v) return GetMemoryInfo(9) end DebugPrint(1)", 1055), "");
  // Without the global tostring there is nothing to convert with.
  EXPECT_EQ(Output("tostring = nil DebugPrint(1)", 1132), "");
  EXPECT_STREQ(vmEngine.ErrorArgText, "tostring()");
}

TEST_F(SystemDebug, DebugOutputSwitchesTheCallTracer) {
  std::string out = Output("DebugOutput(1) GetType(5, 'a') ListItems({}) DebugOutput(0) GetType(6)", 1192);
  EXPECT_EQ(out, "Now calling gettype() with arguments #1=(NUMBER)5 #2=(STRING)\"a\" \n");
  EXPECT_EQ(vmEngine.TraceEnabled, 1);
  out = Output("DebugOutput(1) GetType(5) GCInfo() DebugOutput(0) GetType(6)");
  EXPECT_EQ(out,
            "Now calling gettype() with arguments #1=(NUMBER)5 \n"
            "Now calling gcinfo()\n"
            "Now calling debugoutput() with arguments #1=(NUMBER)0 \n");
  EXPECT_EQ(vmEngine.TraceEnabled, 0);
  EXPECT_EQ(Output("DebugOutput()", 1014), "");
}

}  // namespace
