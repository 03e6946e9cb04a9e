// The debug interface seen from running scripts: frame levels, function
// information (what, source, lines, names), the line hook's rule, the short
// source forms, and the variable names in the messages of errors 1131 and 1132.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/support/zvc_machine.h"
#include "tools/zvc/zvc.h"
#include "vm/debug.h"

namespace {

// What VmGetStack and VmGetInfo("Slnu") tell about one level.
struct LevelInfo {
  bool exists = false;
  int frameNumber = 0;
  std::string what, source, shortSource, name, nameKind;
  bool hasName = false;
  int currentLine = 0;
  int lineDefined = 0;
  int upvalueCount = 0;
};

constexpr int kLevels = 6;
LevelInfo seen[kLevels];
int probeCalls = 0;

LevelInfo Describe(VmThread* L, int level) {
  LevelInfo r;
  VmDebugInfo ar{};
  if (!VmGetStack(L, level, &ar)) return r;
  r.exists = true;
  r.frameNumber = ar.frameNumber;
  EXPECT_EQ(VmGetInfo(L, "Slnu", &ar), 1);
  r.what = ar.what;
  r.source = ar.source;
  r.shortSource = ar.shortSource;
  r.hasName = ar.name != nullptr;
  if (ar.name != nullptr) r.name = ar.name;
  r.nameKind = ar.nameKind;
  r.currentLine = ar.currentLine;
  r.lineDefined = ar.lineDefined;
  r.upvalueCount = ar.upvalueCount;
  return r;
}

// probe(): records every level of the stack as the command sees it.
VmCommandResult Probe(VmThread* L) {
  probeCalls++;
  for (int level = 0; level < kLevels; level++) seen[level] = Describe(L, level);
  return 0;
}

// invoke(f): calls f through VmCall, as a command calls a script callback.
VmCommandResult Invoke(VmThread* L) {
  VmPushValue(L, 1);
  return VmCall(L, 0, 0);
}

// setmetatable(t, mt)
VmCommandResult SetMetatable(VmThread* L) {
  VmSetTop(L, 2);
  VmSetMetatable(L, 1);
  return 0;
}

// ---- Hooks ---------------------------------------------------------------

std::vector<int> hookLines;
int hookDepth = 0;
int hookNested = 0;

// Records the line; the record also describes the running function.
void RecordLine(VmThread* L, VmDebugRecord* ar) {
  EXPECT_EQ(ar->event, VM_HOOK_LINE);
  hookLines.push_back(ar->currentLine);
  int line = ar->currentLine;
  EXPECT_EQ(VmGetInfo(L, "Sl", ar), 1);
  EXPECT_EQ(ar->currentLine, line);
  EXPECT_STREQ(ar->shortSource, "debug.zvs");
}

// Call events: what is called, and its current line (none yet).
std::vector<std::string> calledWhat;
void RecordCall(VmThread* L, VmDebugRecord* ar) {
  EXPECT_EQ(ar->event, VM_HOOK_CALL);
  EXPECT_EQ(ar->currentLine, -1);
  EXPECT_EQ(VmGetInfo(L, "Sl", ar), 1);
  EXPECT_EQ(ar->currentLine, -1);
  calledWhat.push_back(ar->what);
}

// A hook that runs script code itself: the global function "inner".
void ReenteringHook(VmThread* L, VmDebugRecord* ar) {
  if (++hookDepth > 1) hookNested++;
  hookLines.push_back(ar->currentLine);
  VmPushString(L, "inner");
  VmGetTable(L, VM_GLOBALSINDEX);
  if (VmType(L, -1) == VM_TFUNCTION)
    EXPECT_EQ(VmCall(L, 0, 0), 0u);
  else
    VmPop(L, 1);
  hookDepth--;
}

// sethook(): installs the recording line hook from inside the script.
VmCommandResult SetHookCommand(VmThread* L) {
  VmSetHook(L, RecordLine, VM_MASK_LINE, 0);
  return 0;
}

class DebugInterface : public ZvcMachine {
 protected:
  void SetUp() override {
    ZvcMachine::SetUp();
    for (LevelInfo& l : seen) l = LevelInfo{};
    probeCalls = 0;
    hookLines.clear();
    calledWhat.clear();
    hookDepth = hookNested = 0;
    Register("probe", Probe);
    Register("invoke", Invoke);
    Register("setmetatable", SetMetatable);
    Register("sethook", SetHookCommand);
  }

  std::vector<uint8_t> Compile(const std::string& source, const std::string& name = "@debug.zvs") {
    ZvcOutput out;
    std::string error;
    if (CompileScript(source, name, ZvcOptions{}, &out, &error) != 0) ADD_FAILURE() << error;
    return out.chunk;
  }

  int32_t RunScript(const std::string& source, const std::string& name = "@debug.zvs") {
    return Run(Compile(source, name));
  }

  // Runs source with a line hook installed before the main call.
  int32_t RunHooked(const std::string& source, VmHook hook) {
    std::vector<uint8_t> chunk = Compile(source);
    VmSetHook(L, hook, VM_MASK_LINE, 0);
    int32_t status = Run(chunk);
    VmSetHook(L, nullptr, 0, 0);
    return status;
  }

  int Count(int line) const {
    int n = 0;
    for (int l : hookLines) n += l == line;
    return n;
  }
};

// ---- Levels and function information ---------------------------------------

TEST_F(DebugInterface, LevelsInsideACommandCalledFromTheMainChunk) {
  ASSERT_EQ(RunScript("x = 1\n"
                      "\n"
                      "Probe()\n"),
            0);
  ASSERT_EQ(probeCalls, 1);
  // Level 0: the command's native frame.
  ASSERT_TRUE(seen[0].exists);
  EXPECT_NE(seen[0].frameNumber, 0);
  EXPECT_EQ(seen[0].what, "C");
  EXPECT_EQ(seen[0].source, "=[C]");
  EXPECT_EQ(seen[0].shortSource, "[C]");
  EXPECT_EQ(seen[0].currentLine, -1);
  EXPECT_EQ(seen[0].lineDefined, -1);
  // Level 1: the main function, at the line of the call.
  ASSERT_TRUE(seen[1].exists);
  EXPECT_EQ(seen[1].frameNumber, seen[0].frameNumber - 1);
  EXPECT_EQ(seen[1].what, "main");
  EXPECT_EQ(seen[1].source, "@debug.zvs");
  EXPECT_EQ(seen[1].shortSource, "debug.zvs");
  EXPECT_EQ(seen[1].lineDefined, 0);
  EXPECT_EQ(seen[1].currentLine, 3);
  EXPECT_FALSE(seen[1].hasName);
  EXPECT_EQ(seen[1].nameKind, "");
  // The machine's base frame is no level.
  EXPECT_FALSE(seen[2].exists);
}

VmCommandResult NegativeLevel(VmThread* L) {
  VmDebugInfo ar{};
  VmPushNumber(L, VmGetStack(L, -1, &ar));
  return 1;
}

TEST_F(DebugInterface, ANegativeLevelDoesNotExist) {
  Register("negativelevel", NegativeLevel);
  ASSERT_EQ(RunScript("r = NegativeLevel()\n"), 0);
  EXPECT_EQ(Global("r"), ZNum(0));
}

TEST_F(DebugInterface, ScriptFunctionsAreZorvaneWithTheirLines) {
  ASSERT_EQ(RunScript("local up = 5\n"
                      "function work(a)\n"
                      "  local b = a + up\n"
                      "  Probe()\n"
                      "end\n"
                      "work(1)\n"),
            0);
  ASSERT_TRUE(seen[1].exists);
  EXPECT_EQ(seen[1].what, "Zorvane");
  EXPECT_EQ(seen[1].lineDefined, 2);
  EXPECT_EQ(seen[1].currentLine, 4);
  EXPECT_EQ(seen[1].upvalueCount, 1);
  EXPECT_EQ(seen[1].name, "work");
  EXPECT_EQ(seen[1].nameKind, "global");
  EXPECT_EQ(seen[2].what, "main");
  EXPECT_EQ(seen[2].currentLine, 6);
  EXPECT_FALSE(seen[3].exists);
}

TEST_F(DebugInterface, ALostTailCallIsALevelOfItsOwn) {
  ASSERT_EQ(RunScript("function g() Probe() end\n"
                      "function f() return g() end\n"
                      "f()\n"),
            0);
  EXPECT_EQ(seen[1].what, "Zorvane");
  EXPECT_EQ(seen[1].lineDefined, 1);
  // The calling instruction (which called f) does not count for a frame that
  // lost a tail call: the name comes from the globals.
  EXPECT_EQ(seen[1].name, "g");
  EXPECT_EQ(seen[1].nameKind, "global");
  ASSERT_TRUE(seen[2].exists);
  EXPECT_EQ(seen[2].frameNumber, 0);
  EXPECT_EQ(seen[2].what, "tail");
  EXPECT_EQ(seen[2].source, "=(tail call)");
  EXPECT_EQ(seen[2].shortSource, "(tail call)");
  EXPECT_EQ(seen[2].currentLine, -1);
  EXPECT_EQ(seen[2].lineDefined, -1);
  EXPECT_EQ(seen[2].nameKind, "");
  EXPECT_EQ(seen[3].what, "main");
  EXPECT_FALSE(seen[4].exists);
}

// ---- Names of called functions -----------------------------------------------

TEST_F(DebugInterface, NamesFromTheCallingInstruction) {
  struct Case {
    const char* script;
    const char* name;
    const char* kind;
  } cases[] = {
      {"PROBE()\n", "probe", "global"},
      {"local f = probe\nf()\n", "f", "local"},
      {"t = {}\nt.check = probe\nt.check()\n", "check", "field"},
      {"t = {}\nt.check = probe\nt:check()\n", "check", "method"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    probeCalls = 0;
    ASSERT_EQ(RunScript(c.script), 0);
    ASSERT_EQ(probeCalls, 1);
    ASSERT_TRUE(seen[0].hasName);
    EXPECT_EQ(seen[0].name, c.name);
    EXPECT_EQ(seen[0].nameKind, c.kind);
  }
}

// A function called by a command through VmCall has no calling instruction:
// only a global function gets a name, from the globals search.
TEST_F(DebugInterface, AFunctionCalledByACommandIsNamedFromTheGlobals) {
  struct Case {
    const char* script;
    const char* name;  // null: no name
  } cases[] = {
      {"function callback() Probe() end\nInvoke(callback)\n", "callback"},
      {"local function hidden() Probe() end\nInvoke(hidden)\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    probeCalls = 0;
    ASSERT_EQ(RunScript(c.script), 0);
    ASSERT_EQ(probeCalls, 1);
    // Levels: probe, the function, invoke, main.
    EXPECT_EQ(seen[1].what, "Zorvane");
    EXPECT_EQ(seen[1].hasName, c.name != nullptr);
    EXPECT_EQ(seen[1].name, c.name != nullptr ? c.name : "");
    EXPECT_EQ(seen[1].nameKind, c.name != nullptr ? "global" : "");
    EXPECT_EQ(seen[2].what, "C");
    EXPECT_EQ(seen[2].name, "invoke");
    EXPECT_EQ(seen[3].what, "main");
  }
}

TEST_F(DebugInterface, InfoOfAFunctionOnTheStack) {
  ASSERT_EQ(RunScript("function f(a, b)\n  return a\nend\n"), 0);
  VmPushString(L, "f");
  VmGetTable(L, VM_GLOBALSINDEX);
  int top = VmGetTop(L);
  VmDebugInfo ar{};
  EXPECT_EQ(VmGetInfo(L, ">Su", &ar), 1);
  EXPECT_EQ(VmGetTop(L), top - 1);  // the function was popped
  EXPECT_STREQ(ar.what, "Zorvane");
  EXPECT_EQ(ar.lineDefined, 1);
  EXPECT_STREQ(ar.shortSource, "debug.zvs");
  EXPECT_EQ(ar.upvalueCount, 0);
  // An unknown option letter gives 0; the others are still filled.
  VmPushString(L, "probe");
  VmGetTable(L, VM_GLOBALSINDEX);
  VmDebugInfo native{};
  EXPECT_EQ(VmGetInfo(L, ">xS", &native), 0);
  EXPECT_STREQ(native.what, "C");
}

VmCommandResult InfoOfANonFunction(VmThread* L) {
  VmPushNumber(L, 1);
  VmDebugInfo ar{};
  VmGetInfo(L, ">S", &ar);
  return 0;
}

TEST_F(DebugInterface, InfoOfANonFunctionRaises1184) {
  VmPushNativeClosure(L, InfoOfANonFunction, 0);
  EXPECT_EQ(VmProtectedCall(L, 0, 0, 0), 1184);
  EXPECT_EQ(vmEngine.ErrorArgNumber, 1);
}

// ---- Short source ------------------------------------------------------------

TEST_F(DebugInterface, ShortSourceForms) {
  const std::string long70(70, 'n');
  const std::string path = "@" + std::string(30, 'd') + "/" + std::string(30, 'f') + ".zvs";  // 65 characters
  const std::string text44 = std::string(44, 't');
  struct Case {
    std::string source;
    std::string shortSource;
  } cases[] = {
      {"=name", "name"},
      {"=" + std::string(59, 'n'), std::string(59, 'n')},
      {"=" + long70, long70.substr(0, 59)},
      {"@dir/file.zvs", "dir/file.zvs"},
      {"@" + std::string(52, 'p'), std::string(52, 'p')},
      {path, "..." + path.substr(path.size() - 52)},
      {"x = 1", "[string \"x = 1\"]"},
      {std::string(43, 't'), "[string \"" + std::string(43, 't') + "\"]"},
      {text44, "[string \"" + text44.substr(0, 43) + "...\"]"},
      {"first line\nsecond line", "[string \"first line...\"]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    probeCalls = 0;
    ASSERT_EQ(RunScript("Probe()\n", c.source), 0);
    ASSERT_EQ(probeCalls, 1);
    EXPECT_EQ(seen[1].source, c.source);
    EXPECT_EQ(seen[1].shortSource, c.shortSource);
    EXPECT_LT(seen[1].shortSource.size(), size_t(VM_SHORT_SOURCE_SIZE));
  }
}

// ---- Variable names in error messages -----------------------------------------

TEST_F(DebugInterface, VariableNamesInTypeErrors) {
  struct Case {
    const char* script;
    int32_t code;
    const char* text;
  } cases[] = {
      {"foo()\n", 1132, "foo()"},
      {"local f\nf()\n", 1132, "f()"},
      {"t = {bar = 5}\nt.bar()\n", 1132, "bar()"},
      {"t = {m = 5}\nt:m()\n", 1132, "m()"},
      {"t = {bar = 5}\nx = t.bar.x\n", 1131, "bar{}"},
      {"t = {bar = 5}\nt.bar.x = 1\n", 1131, "bar{}"},
      {"t = {}\nsetmetatable(t, {__index = {}})\nx = t.bar.x\n", 1131, "bar{}"},
      {"x = missing.y\n", 1131, "missing{}"},
      {"local v = 3\nlocal w = v\nx = w.y\n", 1131, "w{}"},
      {"local g\nfunction h() g() end\nh()\n", 1132, "?" "?()"},  // an upvalue has no name here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    vmEngine.ErrorArgText[0] = '\0';
    EXPECT_EQ(RunScript(c.script), c.code);
    EXPECT_STREQ(vmEngine.ErrorArgText, c.text);
  }
}

// ---- The line hook -------------------------------------------------------------

TEST_F(DebugInterface, ALoopOnOneLineCallsTheHookOncePerIteration) {
  auto eventsOnLoopLine = [&](int iterations) {
    hookLines.clear();
    std::string script = "local n = 0\n"
                         "for i = 1, " + std::to_string(iterations) + " do n = n + i end\n"
                         "total = n\n";
    EXPECT_EQ(RunHooked(script, RecordLine), 0);
    EXPECT_EQ(Global("total"), ZNum(iterations * (iterations + 1) / 2));
    return Count(2);
  };
  int three = eventsOnLoopLine(3);
  int seven = eventsOnLoopLine(7);
  EXPECT_EQ(seven - three, 4);
  EXPECT_EQ(three, 3 + 1);  // entering the line, then each pass
  // The line after the loop is reached once.
  EXPECT_EQ(Count(3), 1);
}

TEST_F(DebugInterface, AWhileLoopOnOneLineCallsTheHookOncePerIteration) {
  ASSERT_EQ(RunHooked("local i = 0\n"
                      "while i < 5 do i = i + 1 end\n"
                      "done = i\n",
                      RecordLine),
            0);
  EXPECT_EQ(Global("done"), ZNum(5));
  // Entering the line, then the jump back after each of the five passes.
  EXPECT_EQ(Count(2), 1 + 5);
}

TEST_F(DebugInterface, TheFirstLineEventOnlyInitialises) {
  // Installed before the run: the first instruction (line 1) gives no event.
  ASSERT_EQ(RunHooked("a = 1\n"
                      "b = 2\n",
                      RecordLine),
            0);
  ASSERT_FALSE(hookLines.empty());
  EXPECT_EQ(Count(1), 0);
  EXPECT_EQ(hookLines.front(), 2);

  // Installed by a command: the next line only initialises, the one after it is reported.
  hookLines.clear();
  ASSERT_EQ(RunScript("SetHook()\n"
                      "a = 1\n"
                      "b = 2\n"
                      "c = 3\n"),
            0);
  VmSetHook(L, nullptr, 0, 0);
  ASSERT_FALSE(hookLines.empty());
  EXPECT_EQ(Count(2), 0);
  EXPECT_EQ(hookLines.front(), 3);
  EXPECT_EQ(Count(4), 1);
}

TEST_F(DebugInterface, AFunctionsFirstInstructionIsANewLine) {
  ASSERT_EQ(RunHooked("function f() a = 1 end\n"
                      "f()\n"
                      "f()\n",
                      RecordLine),
            0);
  // Line 1 of main only initialises; each call enters f on line 1 again.
  ASSERT_GE(hookLines.size(), 4u);
  EXPECT_EQ(std::vector<int>(hookLines.begin(), hookLines.begin() + 4), (std::vector<int>{2, 1, 3, 1}));
}

TEST_F(DebugInterface, CallEventsSeeNoCurrentLineYet) {
  std::vector<uint8_t> chunk = Compile("function f() a = 1 end\n"
                                       "f()\n"
                                       "Probe()\n");
  VmSetHook(L, RecordCall, VM_MASK_CALL, 0);
  ASSERT_EQ(Run(chunk), 0);
  VmSetHook(L, nullptr, 0, 0);
  EXPECT_EQ(calledWhat, (std::vector<std::string>{"main", "Zorvane", "C"}));
}

TEST_F(DebugInterface, TheHookNeverRunsInsideItself) {
  ASSERT_EQ(RunScript("calls = 0\n"
                      "function inner()\n"
                      "  calls = calls + 1\n"
                      "  local x = 1\n"
                      "  x = x + 1\n"
                      "end\n"),
            0);
  ASSERT_EQ(RunHooked("local s = 0\n"
                      "for i = 1, 3 do\n"
                      "  s = s + i\n"
                      "end\n"
                      "sum = s\n",
                      ReenteringHook),
            0);
  EXPECT_EQ(Global("sum"), ZNum(6));
  EXPECT_EQ(hookNested, 0);
  EXPECT_FALSE(hookLines.empty());
  // inner ran once per hook call, and its own lines called no hook.
  EXPECT_EQ(Global("calls"), ZNum(double(hookLines.size())));
  for (int line : hookLines) EXPECT_TRUE(line >= 1 && line <= 5) << line;
}

// ---- Local variables ------------------------------------------------------

// Locals(level): "name=value" for each local of the level's frame that
// VmGetLocal finds, from 1 up to the first it does not find, joined by
// blanks. Each found local pushes exactly one value, a miss none.
VmCommandResult Locals(VmThread* L) {
  VmDebugInfo ar{};
  std::string out;
  if (VmGetStack(L, int(VmToNumber(L, 1)), &ar)) {
    for (int n = 1; n < 50; n++) {
      int top = VmGetTop(L);
      const char* name = VmGetLocal(L, &ar, n);
      if (name == nullptr) {
        EXPECT_EQ(VmGetTop(L), top) << n;
        break;
      }
      EXPECT_EQ(VmGetTop(L), top + 1) << name;
      const char* text = VmToString(L, -1);
      out += std::string(out.empty() ? "" : " ") + name + "=" + (text != nullptr ? text : VmTypeName(VmType(L, -1)));
      VmPop(L, 1);
    }
  }
  VmPushString(L, out.c_str());
  return 1;
}

// SetLocal(level, n, value): the name VmSetLocal gives ("" for none); the
// value is popped either way.
VmCommandResult SetLocal(VmThread* L) {
  VmDebugInfo ar{};
  const char* name = nullptr;
  if (VmGetStack(L, int(VmToNumber(L, 1)), &ar)) {
    VmPushValue(L, 3);
    int top = VmGetTop(L);
    name = VmSetLocal(L, &ar, int(VmToNumber(L, 2)));
    EXPECT_EQ(VmGetTop(L), top - 1);
  }
  VmPushString(L, name != nullptr ? name : "");
  return 1;
}

TEST_F(DebugInterface, GetLocalReadsTheLocalsActiveInAFrame) {
  Register("locals", Locals);
  struct Case {
    const char* script;
    const char* locals;
  } cases[] = {
      {"function work(a, b)\n  local c = a .. b\n  r = Locals(1)\nend\nwork(1, 2)\n", "a=1 b=2 c=12"},
      // Only locals whose scope has begun, and those of a closed block no more.
      {"local before = 5\ndo local inner = 1 end\nr = Locals(1)\nlocal after = 6\n", "before=5"},
      {"local t = {}\nr = Locals(1)\n", "t=table"},
      {"for i = 4, 9, 2 do r = Locals(1) break end\n", "i=4 (for limit)=9 (for step)=2"},
      // The command's own frame, a lost tail call and a level beyond the stack.
      {"r = Locals(0)\n", ""},
      {"function g() r = Locals(2) end\nfunction f() return g() end\nf()\n", ""},
      {"r = Locals(3)\n", ""},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(RunScript(c.script), 0) << c.script;
    EXPECT_EQ(Global("r"), ZStr(c.locals)) << c.script;
  }
}

TEST_F(DebugInterface, SetLocalChangesTheRunningScriptsLocal) {
  Register("setlocal", SetLocal);
  ASSERT_EQ(RunScript("function work(a, b)\n"
                      "  named = SetLocal(1, 2, 'new')\n"
                      "  missing = SetLocal(1, 5, 1)\n"
                      "  return a, b\n"
                      "end\n"
                      "x, y = work(1, 2)\n"
                      "passes = 0\n"
                      "for i = 1, 10 do\n"
                      "  passes = passes + 1\n"
                      "  limit = SetLocal(1, 2, 100)\n"
                      "  counter = SetLocal(1, 1, 10)\n"
                      "end\n"
                      "native = SetLocal(0, 1, 3)\n"),
            0);
  EXPECT_EQ(Global("x"), ZNum(1));
  EXPECT_EQ(Global("y"), ZStr("new"));
  EXPECT_EQ(Global("named"), ZStr("b"));
  EXPECT_EQ(Global("missing"), ZStr(""));
  // The compiler's own loop locals are refused; the loop's counter is not,
  // and set to its limit it ends the loop after this pass.
  EXPECT_EQ(Global("limit"), ZStr(""));
  EXPECT_EQ(Global("counter"), ZStr("i"));
  EXPECT_EQ(Global("passes"), ZNum(1));
  EXPECT_EQ(Global("native"), ZStr(""));
}

TEST_F(DebugInterface, SetHookWithANullHookOrZeroMaskRemovesIt) {
  EXPECT_EQ(VmSetHook(L, RecordLine, VM_MASK_LINE, 3), 1);
  EXPECT_EQ(VmGetHook(L), RecordLine);
  EXPECT_EQ(VmGetHookMask(L), VM_MASK_LINE);
  EXPECT_EQ(VmGetHookCount(L), 3);
  EXPECT_EQ(VmSetHook(L, RecordLine, 0, 0), 1);
  EXPECT_EQ(VmGetHook(L), nullptr);
  EXPECT_EQ(VmGetHookMask(L), 0);
  VmSetHook(L, RecordLine, VM_MASK_LINE, 0);
  EXPECT_EQ(VmSetHook(L, nullptr, VM_MASK_LINE, 0), 1);
  EXPECT_EQ(VmGetHookMask(L), 0);
  ASSERT_EQ(RunScript("a = 1\nb = 2\nc = 3\n"), 0);
  EXPECT_TRUE(hookLines.empty());
}

}  // namespace
