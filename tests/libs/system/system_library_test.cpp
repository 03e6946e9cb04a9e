// The system library's commands on values, errors, iteration and what the
// player knows about itself, run from scripts on a machine that opened the
// library through the player's library table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "libs/system/date_numbers.h"
#include "player/broker.h"
#include "platform/files/assigns.h"
#include "platform/locale/catalogs.h"
#include "platform/locale/dates.h"
#include "platform/locale/messages.h"
#include "platform/system/memory_info.h"
#include "player/player_state.h"
#include "tests/libs/support/system_machine.h"
#include "tests/player/support/catalog_writer.h"
#include "tests/player/support/temp_dir.h"
#include "vm/aux.h"
#include "vm/state.h"
#include "zv_flavour.h"

namespace {

class SystemLibrary : public SystemMachine {};

// A native command that pushes the boolean true and returns one result, so scripts can obtain a
// boolean, which GetType reports as -1 and IIf rejects.
VmCommandResult MakeBoolean(VmThread* L) {
  VmPushBoolean(L, 1);
  return 1;
}

// Pushes a NaN number: RawGet finds nothing under it, and RawSet refuses it as a key with 1207.
VmCommandResult MakeNaN(VmThread* L) {
  VmPushNumber(L, std::nan(""));
  return 1;
}

// count(...) gives the number of values it was called with.
const std::string kCount = "function count(...) return arg.n end\n";

TEST_F(SystemLibrary, TheTableRegistersEveryCommand) {
  const char* const names[] = {
      "wait", "opencatalog", "closecatalog", "getcatalogstring", "getdate", "gettime", "getweekday",
      "getdatenum", "gettimer", "pausetimer", "resumetimer", "starttimer", "stoptimer", "getmemoryinfo", "end",
      "geterrorname", "sort", "debugstr", "debugval", "debugprint", "exitonerror", "getlasterror", "debugoutput",
      "gettype", "iif", "insertitem", "removeitem", "listitems", "unpack", "setmetatable", "getmetatable",
      "rawequal", "rawget", "rawset", "gcinfo", "collectgarbage", "error", "waittimer", "ipairs", "pairs",
      "nextitem", "getversion", "getcommandline", "getprograminfo", "systemrequest", "filerequest", "pathrequest",
      "stringrequest"};
  // Each global is looked up by its lower-case name.
  for (const char* name : names) EXPECT_EQ(Global(name).tag, VM_TFUNCTION) << name;
  // The iterator is reachable as nextitem, not under the name next.
  EXPECT_EQ(Global("next").tag, VM_TNIL);
  // The engine must recognise GetLastError, so that the call does not clear LastError.
  VmPushString(L, "getlasterror");
  VmRawGet(L, VM_GLOBALSINDEX);
  EXPECT_EQ(VmToNativeFunction(L, -1), vmHostHooks.GetLastErrorCommand);
  // If the hook were null and the lookup also gave null, the equality above would pass, so the
  // hook is checked on its own.
  EXPECT_NE(vmHostHooks.GetLastErrorCommand, nullptr);
  // Pops the function so the stack is left as the test found it.
  VmPop(L, 1);
}

TEST_F(SystemLibrary, ConstantsHaveTheirValues) {
  // #NIL and #SECONDS both have the value 0, and the type numbers match GetType's results below:
  // #NUMBER 2, #STRING 3, #TABLE 4, #FUNCTION 5.
  ExpectCases({
      {"#SECONDS", ZNum(0)},       {"#MILLISECONDS", ZNum(1)},   {"#TICKS", ZNum(2)},
      {"#DATEYEAR", ZNum(0)},      {"#DATEMONTH", ZNum(1)},      {"#DATEDAY", ZNum(2)},
      {"#DATETIME", ZNum(3)},      {"#CHIPMEMORY", ZNum(0)},     {"#FASTMEMORY", ZNum(1)},
      {"#NIL", ZNum(0)},           {"#REQ_NORMAL", ZNum(0)},     {"#REQ_MULTISELECT", ZNum(1)},
      {"#REQ_SAVEMODE", ZNum(2)},  {"#STRING", ZNum(3)},         {"#LONG", ZNum(1)},
      {"#FLOAT", ZNum(1)},         {"#INTEGER", ZNum(1)},        {"#NUMBER", ZNum(2)},
      {"#FUNCTION", ZNum(5)},      {"#TABLE", ZNum(4)},          {"#BYTE", ZNum(7)},
      {"#SHORT", ZNum(6)},         {"#WORD", ZNum(6)},           {"#PRGTYPE_SCRIPT", ZNum(0)},
      {"#PRGTYPE_APPLET", ZNum(1)}, {"#PRGTYPE_PROGRAM", ZNum(2)},
  });
  // The same values in the registry, where scripts of the player look them up.
  double number = -1;
  // The name is found in either case: the upper-case and the lower-case spellings both give 2.
  ASSERT_EQ(LookupConstant(L, "PRGTYPE_PROGRAM", nullptr, &number), 1);
  EXPECT_EQ(number, 2);
  ASSERT_EQ(LookupConstant(L, "req_savemode", nullptr, &number), 1);
  EXPECT_EQ(number, 2);
}

TEST_F(SystemLibrary, GetTypeAndIIf) {
  // Makes MakeBoolean callable from scripts, so that a boolean can be passed to GetType and IIf.
  Register("makeboolean", MakeBoolean);
  // IIf's truth rule, traced: 0, nil and the empty string choose the third argument, while -0.5
  // and the text '0' choose the second.
  ExpectCases({
      {"GetType(nil)", ZNum(0)},
      {"GetType(0)", ZNum(2)},
      {"GetType('')", ZNum(3)},
      {"GetType('12')", ZNum(3)},
      {"GetType({})", ZNum(4)},
      {"GetType(GetType)", ZNum(5)},
      {"GetType(function() end)", ZNum(5)},
      {"GetType(MakeBoolean())", ZNum(-1)},
      {"IIf(1, 'a', 'b')", ZStr("a")},
      {"IIf(-0.5, 'a', 'b')", ZStr("a")},
      {"IIf(0, 'a', 'b')", ZStr("b")},
      {"IIf('', 'a', 'b')", ZStr("b")},
      {"IIf('0', 'a', 'b')", ZStr("a")},
      {"IIf(nil, 'a', 'b')", ZStr("b")},
      {"IIf(1, nil, 'b')", ZNil()},
  });
  // Tables, functions and booleans are no condition at all and give 1019. GetType takes exactly
  // one argument: none gives 1014 and two give 1192.
  ExpectErrors({
      {"IIf({}, 1, 2)", 1019},
      {"IIf(GetType, 1, 2)", 1019},
      {"IIf(MakeBoolean(), 1, 2)", 1019},
      {"IIf(1, 2)", 1014},
      {"GetType()", 1014},
      {"GetType(1, 2)", 1192},
  });
  // The chosen value is the argument itself, not a copy of a table.
  ExpectValue("(function() local t = {} return IIf(1, t, 0) == t end)()", ZNum(1));
}

TEST_F(SystemLibrary, MetatablesAndRawAccess) {
  Register("makenan", MakeNaN);
  // RawGet({5}, 0) gives 5 because list items start at index 0, and a nil key is read as 0 too. In
  // the __index case, t.x goes through __index and gives 'x!', while RawGet sees nil, type 0, so
  // the result is "x!0".
  ExpectCases({
      {"GetMetaTable({})", ZNil()},
      {"GetMetaTable(1)", ZNil()},
      {"GetMetaTable('text')", ZNil()},
      {"(function() local t, m = {}, {} return SetMetaTable(t, m) == t and GetMetaTable(t) == m end)()", ZNum(1)},
      {"(function() local t = {} SetMetaTable(t, {}) SetMetaTable(t, nil) return GetMetaTable(t) end)()", ZNil()},
      {"(function() local t = {} SetMetaTable(t, {__metatable = 'locked'}) return GetMetaTable(t) end)()",
       ZStr("locked")},
      {"(function() local t = {} SetMetaTable(t, {__index = function(t, k) return k .. '!' end})"
       " return t.x .. GetType(RawGet(t, 'x')) end)()",
       ZStr("x!0")},
      {"RawEqual(1, 1)", ZNum(1)},
      {"RawEqual(1, '1')", ZNum(0)},
      {"RawEqual({}, {})", ZNum(0)},
      {"(function() local t = {} return RawEqual(t, t) end)()", ZNum(1)},
      {"RawGet({5}, 0)", ZNum(5)},
      {"RawGet({5}, nil)", ZNum(5)},
      {"RawGet({}, MakeNaN())", ZNil()},
  });
  // __eq is not asked by RawEqual.
  ExpectValue("(function() local m = {__eq = function() return 1 end} local a, b = {}, {}"
              " SetMetaTable(a, m) SetMetaTable(b, m) return (a == b) .. RawEqual(a, b) end)()",
              ZStr("10"));
  // RawSet gives the table and passes __newindex by.
  ASSERT_EQ(RunScript("hits = 0 t = {} SetMetaTable(t, {__newindex = function(t, k, v) hits = hits + 1 end})\n"
                      "same = RawSet(t, 'a', 5) == t  t.b = 6  a = t.a  b = RawGet(t, 'b')"),
            0);
  // Only t.b went through __newindex, so hits is 1. RawSet stored a directly, and b was never
  // stored, so it reads nil.
  EXPECT_EQ(Global("hits"), ZNum(1));
  EXPECT_EQ(Global("same"), ZNum(1));
  EXPECT_EQ(Global("a"), ZNum(5));
  EXPECT_EQ(Global("b"), ZNil());
  // 1139 marks a non-table where a table is needed. 1236 is a metatable that is neither a table
  // nor nil. 1237 is a change to a metatable guarded by __metatable, even a change to nil.
  ExpectErrors({
      {"SetMetaTable(1, {})", 1139},
      {"SetMetaTable({}, 5)", 1236},
      {"SetMetaTable({}, 'x')", 1236},
      {"SetMetaTable({})", 1014},
      {"(function() local t = {} SetMetaTable(t, {__metatable = 1}) SetMetaTable(t, {}) end)()", 1237},
      {"(function() local t = {} SetMetaTable(t, {__metatable = 1}) SetMetaTable(t, nil) end)()", 1237},
      {"RawGet(1, 'x')", 1139},
      {"RawSet('t', 'x', 1)", 1139},
      {"RawSet({}, MakeNaN(), 1)", 1207},
      {"RawSet({}, 1)", 1014},
  });
}

TEST_F(SystemLibrary, IterationVisitsListsFromZeroAndWholeTables) {
  ASSERT_EQ(RunScript(kCount +
                      "s = 0 n = 0 for i, v in IPairs({10, 20, 30}) do s = s + v n = n + i end\n"
                      "t = {1, 2} t[3] = 5 c = 0 for i, v in IPairs(t) do c = c + 1 end\n"
                      "e = 0 for i, v in IPairs({}) do e = e + 1 end\n"
                      "f, tt, start = IPairs(t) same = f == IPairs and tt == t\n"
                      "i1, v1 = IPairs({7, 8}, 0)  none = count(IPairs({7, 8}, 1))\n"
                      "sum = 0 keys = 0 for k, v in Pairs({a = 1, b = 2, 5}) do sum = sum + v keys = keys + 1 end\n"
                      "g, gt, gk = Pairs(t) psame = g == NextItem and gt == t\n"
                      "k0, v0 = NextItem({5})  kend = NextItem({})\n"),
            0);
  // The list {10, 20, 30} sits at indices 0, 1 and 2: s = 60 and n = 0 + 1 + 2 = 3.
  EXPECT_EQ(Global("s"), ZNum(60));
  EXPECT_EQ(Global("n"), ZNum(3));
  // t holds indices 0 and 1, and t[3] leaves a gap at 2, so IPairs stops after two items.
  EXPECT_EQ(Global("c"), ZNum(2));
  EXPECT_EQ(Global("e"), ZNum(0));
  // IPairs returns itself as the iterator and -1 as the control value, so the first step lands on
  // index 0.
  EXPECT_EQ(Global("same"), ZNum(1));
  EXPECT_EQ(Global("start"), ZNum(-1));
  // Called directly with index 0, IPairs steps to 1 and gives 1 and 8. From index 1 there is no
  // next item, so it returns no values at all.
  EXPECT_EQ(Global("i1"), ZNum(1));
  EXPECT_EQ(Global("v1"), ZNum(8));
  EXPECT_EQ(Global("none"), ZNum(0));
  // Pairs visits every key: a, b and the list item 5 at index 0, so sum = 1 + 2 + 5 = 8 over three
  // keys.
  EXPECT_EQ(Global("sum"), ZNum(8));
  EXPECT_EQ(Global("keys"), ZNum(3));
  EXPECT_EQ(Global("psame"), ZNum(1));
  // Pairs gives nil as its starting key.
  EXPECT_EQ(Global("gk"), ZNil());
  EXPECT_EQ(Global("k0"), ZNum(0));
  EXPECT_EQ(Global("v0"), ZNum(5));
  EXPECT_EQ(Global("kend"), ZNil());
  // 1205 is NextItem given a key that is not in the table.
  ExpectErrors({{"IPairs(5)", 1139}, {"Pairs('t')", 1139}, {"NextItem(nil)", 1139}, {"NextItem({}, 'x')", 1205}});
}

TEST_F(SystemLibrary, CollectorInformationAndThreshold) {
  // 20000 short-lived tables leave garbage behind, so a full collection must lower the in-use
  // figure.
  ASSERT_EQ(RunScript("for i = 1, 20000 do local t = {i, i .. 'x'} end\n"
                      "before, threshold = GCInfo() CollectGarbage() after = GCInfo()\n"
                      "CollectGarbage(100000) a2, t2 = GCInfo()"),
            0);
  ZvcVal before = Global("before"), after = Global("after");
  ASSERT_EQ(before.tag, VM_TNUMBER);
  EXPECT_GT(before.n, 0);
  EXPECT_LT(after.n, before.n);
  EXPECT_EQ(Global("threshold").tag, VM_TNUMBER);
  // A number given to CollectGarbage becomes the threshold, which GCInfo reports as its second
  // value.
  EXPECT_EQ(Global("t2"), ZNum(100000));
  // GCInfo takes no argument (1192). A non-number threshold gives 1137, the code for a missing
  // number.
  ExpectErrors({{"GCInfo(1)", 1192}, {"CollectGarbage({})", 1137}});
}

TEST_F(SystemLibrary, ErrorTextIsTheMessageVerbatim) {
  // Texts full of format directives must come back unchanged, which shows the message argument is
  // copied, not used as a format.
  for (const char* text : {"%n%s", "100% sure %d %ld %", "plain"}) {
    std::string source = std::string("Error('") + text + "')";
    EXPECT_EQ(RunScript(source), 1238) << source;
    char message[ZV_ERROR_MESSAGE_SIZE];
    EXPECT_STREQ(FormatErrorText(1238, message, sizeof message), text);
  }
  // A text beyond the message argument's room is cut, never overrun.
  EXPECT_EQ(RunScript("local s = '' for i = 1, 500 do s = s .. '0123456789' end Error(s)"), 1238);
  // The 5000-character text fills ErrorArgText up to its last byte, which is kept for the
  // terminator.
  EXPECT_EQ(std::strlen(vmEngine.ErrorArgText), sizeof vmEngine.ErrorArgText - 1);
  // 1138 is a table where a text is needed, unlike 1137 for a number.
  ExpectErrors({{"Error()", 1014}, {"Error({})", 1138}});
}

TEST_F(SystemLibrary, GetErrorNameFormatsLikeTheReport) {
  // The numeric text '1019' is read as the number 1019. Codes outside the table, below or above
  // it, give the unknown-code text.
  ExpectCases({
      {"GetErrorName(1000)", ZStr("Out of memory!")},
      {"GetErrorName(999)", ZStr("Unknown error code!")},
      {"GetErrorName(1305)", ZStr("Unknown error code!")},
      {"GetErrorName('1019')", ZStr("Wrong data type specified!")},
  });
  // The current message arguments fill the placeholder.
  ASSERT_EQ(RunScript("ExitOnError(0) GetTimer(77) r = GetErrorName(1180)"), 0);
  // With ExitOnError off, GetTimer(77) fails without ending the script and leaves 77 as the
  // message argument that 1180's placeholder takes.
  EXPECT_EQ(Global("r"), ZStr("Could not find timer 77!"));
  ASSERT_EQ(RunScript("ExitOnError(0) Error('%s and %d') r = GetErrorName(1238)"), 0);
  EXPECT_EQ(Global("r"), ZStr("%s and %d"));
  ASSERT_EQ(RunScript("ExitOnError(0) Error('%s!') r = GetErrorName(1025)"), 0);
  // The argument text '%s!' left by Error is put into 1025's placeholder verbatim, not expanded
  // again.
  EXPECT_EQ(Global("r"), ZStr("Cannot open %s! !"));
  ExpectErrors({{"GetErrorName()", 1014}, {"GetErrorName({})", 1137}});
}

TEST_F(SystemLibrary, ExitOnErrorOffLetsFailingCommandsContinue) {
  ASSERT_EQ(RunScript(kCount +
                      "ExitOnError(0)\n"
                      "n = count(GetMemoryInfo(5)) e = GetLastError() again = GetLastError()\n"
                      "GetMemoryInfo(5) GetType(1) cleared = GetLastError()\n"
                      "SetMetaTable({}, 5) m = GetLastError()\n"
                      "ExitOnError(1)"),
            0);
  // A failing command returns no values, so n is 0. Reading LastError does not clear it (again is
  // still 1055), but the successful GetType(1) does.
  EXPECT_EQ(Global("n"), ZNum(0));
  EXPECT_EQ(Global("e"), ZNum(1055));
  EXPECT_EQ(Global("again"), ZNum(1055));
  EXPECT_EQ(Global("cleared"), ZNum(0));
  EXPECT_EQ(Global("m"), ZNum(1236));
  EXPECT_EQ(zvBroker.ExitOnError, 1);
  // Switched on again, the same failure ends the script.
  EXPECT_EQ(RunScript("ExitOnError(0) ExitOnError(1) GetMemoryInfo(5) r = 1"), 1055);
  EXPECT_EQ(Global("r"), ZNil());
  // Errors raised by the argument readers end the script either way.
  EXPECT_EQ(RunScript("ExitOnError(0) GetMemoryInfo({}) r = 2"), 1137);
  // Resets the broker, whose state these runs changed, before the next test.
  ResetBroker();
}

TEST_F(SystemLibrary, EndStopsBeforeTheNextInstruction) {
  // End sets the quit flag. The run still returns 0, and the assignment to b is never reached.
  EXPECT_EQ(RunScript("a = 1 _g['end']() b = 2"), 0);
  EXPECT_EQ(Global("a"), ZNum(1));
  EXPECT_EQ(Global("b"), ZNil());
  EXPECT_EQ(vmEngine.QuitFlag, 1);
  // End takes no argument.
  EXPECT_EQ(RunScript("_g['end'](1)"), 1192);
}

TEST_F(SystemLibrary, GetVersionDescribesThePlayer) {
  ASSERT_EQ(RunScript("v = GetVersion() a = v.application .. '|' .. v.version .. '|' .. v.version_date .. '|'"
                      " .. v.kernel .. '|' .. v.kernel_date .. '|' .. v.beta  p = v.platform"),
            0);
  EXPECT_EQ(Global("a"), ZStr("ZorvanePlayer|3.1|22.03.08|3.1|22.03.08|1"));
#if defined(ZV_FLAVOUR_MORPHOS)
  EXPECT_EQ(Global("p"), ZStr("MorphOS"));
#else
  EXPECT_EQ(Global("p"), ZStr("AmigaOS4"));
#endif
}

TEST_F(SystemLibrary, CommandLineAndProgramInfoComeFromThePlayerState) {
  // Without a player state (no "clargs"): nothing on the command line, a script.
  ASSERT_EQ(RunScript("t, n = GetCommandLine() first = RawGet(t, 0) k, s, p = GetProgramInfo()"), 0);
  EXPECT_EQ(Global("n"), ZNum(0));
  EXPECT_EQ(Global("first"), ZNil());
  EXPECT_EQ(Global("k"), ZNum(0));

  // calloc zeroes the state, so linkedImageBase, isApplet and the other fields start at 0.
  zvPlayerState* state = static_cast<zvPlayerState*>(std::calloc(1, sizeof(zvPlayerState)));
  ASSERT_NE(state, nullptr);
  char foo[] = "FOO", bar[] = "bar baz", flag[] = "flag";
  // The arguments form a linked list ending at second, whose parameter is null and is read back as
  // an empty string.
  zvCommandLineArg second = {nullptr, flag, nullptr};
  zvCommandLineArg first = {&second, foo, bar};
  state->commandLineArgs = &first;
  std::strcpy(state->scriptFile, "work/show.zva");
  std::strcpy(state->programPath, "/usr/bin/ZorvanePlayer");
  state->isApplet = 1;
  // GetCommandLine and GetProgramInfo find the state through the registry key "clargs".
  SetRegistryPointer(L, "clargs", state);
  const std::string read = "t, n = GetCommandLine() a0, p0, a1, p1 = t[0].arg, t[0].param, t[1].arg, t[1].param\n"
                           "k, s, p = GetProgramInfo() c = count(GetProgramInfo())";
  ASSERT_EQ(RunScript(kCount + read), 0);
  EXPECT_EQ(Global("n"), ZNum(2));
  EXPECT_EQ(Global("a0"), ZStr("FOO"));
  EXPECT_EQ(Global("p0"), ZStr("bar baz"));
  EXPECT_EQ(Global("a1"), ZStr("flag"));
  EXPECT_EQ(Global("p1"), ZStr(""));
  // isApplet 1 gives kind 1 (#PRGTYPE_APPLET), followed by the script file and the program path:
  // three values.
  EXPECT_EQ(Global("k"), ZNum(1));
  EXPECT_EQ(Global("s"), ZStr("work/show.zva"));
  EXPECT_EQ(Global("p"), ZStr("/usr/bin/ZorvanePlayer"));
  EXPECT_EQ(Global("c"), ZNum(3));

  state->isApplet = 0;
  ASSERT_EQ(RunScript(kCount + read), 0);
  // With isApplet 0 the kind is 0, #PRGTYPE_SCRIPT.
  EXPECT_EQ(Global("k"), ZNum(0));

  // An applet appended to the program: the program and its path alone.
  state->linkedImageBase = 4096;
  ASSERT_EQ(RunScript(kCount + read), 0);
  // A non-zero linkedImageBase gives kind 2 (#PRGTYPE_PROGRAM) and the program path only, so two
  // values are returned.
  EXPECT_EQ(Global("k"), ZNum(2));
  EXPECT_EQ(Global("s"), ZStr("/usr/bin/ZorvanePlayer"));
  EXPECT_EQ(Global("p"), ZNil());
  EXPECT_EQ(Global("c"), ZNum(2));

  // Paths that fill their whole field are read within it.
  std::memset(state->scriptFile, 'a', sizeof state->scriptFile);
  state->linkedImageBase = 0;
  // scriptFile now has no terminator, and the text read is exactly ZV_PATH_SIZE characters long.
  ASSERT_EQ(RunScript(kCount + read + " len = StrLen(s)"), 0);
  EXPECT_EQ(Global("len"), ZNum(ZV_PATH_SIZE));

  // The registry pointer is cleared before the state is freed, so that no later run reads freed
  // memory.
  SetRegistryPointer(L, "clargs", nullptr);
  std::free(state);
  ExpectErrors({{"GetCommandLine(1)", 1192}, {"GetProgramInfo(1)", 1192}, {"GetVersion(1)", 1192}});
}

TEST_F(SystemLibrary, GetMemoryInfoReportsTheHostsAvailableMemory) {
  TempDir dir;
  // Only the MemAvailable line is read, in kB: 1234 kB gives 1234 * 1024 bytes for both memory
  // kinds.
  std::string text = "MemTotal: 99999 kB\nMemAvailable:   1234 kB\n";
  dir.Write("meminfo", std::vector<uint8_t>(text.begin(), text.end()));
  std::string source = dir.File("meminfo");
  SetMemoryInfoSource(source.c_str());
  ExpectCases({
      {"GetMemoryInfo(#CHIPMEMORY)", ZNum(1234 * 1024)},
      {"GetMemoryInfo(#FASTMEMORY)", ZNum(1234 * 1024)},
      {"GetMemoryInfo('1')", ZNum(1234 * 1024)},
  });
  // Unset again before the temporary directory disappears.
  SetMemoryInfoSource(nullptr);
  // Only kinds 0 and 1 exist; 2 and -1 fail with 1055.
  ExpectErrors({{"GetMemoryInfo(2)", 1055}, {"GetMemoryInfo(-1)", 1055}, {"GetMemoryInfo()", 1014}});
}

// The language variables, saved and restored around a test.
class LanguageEnvironment {
 public:
  // Records each of the four variables, then unsets it, so the test alone decides the language.
  LanguageEnvironment() {
    for (int i = 0; i < 4; i++) {
      const char* v = std::getenv(kNames[i]);
      had_[i] = v != nullptr;
      if (v != nullptr) saved_[i] = v;
      unsetenv(kNames[i]);
    }
  }
  // Puts each variable back: the saved text if it was set, otherwise removed.
  ~LanguageEnvironment() {
    for (int i = 0; i < 4; i++) {
      if (had_[i]) {
        setenv(kNames[i], saved_[i].c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }

 private:
  static constexpr const char* kNames[4] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  bool had_[4] = {};
  std::string saved_[4];
};

TEST_F(SystemLibrary, TheScriptCatalogGivesItsTextsOrTheDefaults) {
  LanguageEnvironment environment;
  // With LANGUAGE set to de and the other three cleared, the catalog under the deutsch directory
  // is the one that opens.
  setenv("LANGUAGE", "de", 1);
  TempDir program;
  ASSERT_TRUE(SetProgramDirectory(program.path().c_str()));
  InstallCatalog(program.path(), "deutsch", "show.catalog",
                 CatalogWriter().Version("$VER: show.catalog 2.0").Strings({{1, "eins"}, {2, "%s zwei"}}).Build());
  // Traced: a comes before any catalog is open, so it is the default. b and c come from the
  // catalog, %s kept as text. d has no entry and gives the default. e comes after CloseCatalog.
  // Version 2 accepts the 2.0 catalog, version 3 does not. The missing catalog gives defaults.
  ASSERT_EQ(RunScript("a = GetCatalogString(1, 'one')\n"
                      "OpenCatalog('show.catalog', 0)\n"
                      "b, c, d = GetCatalogString(1, 'one'), GetCatalogString(2, 'two'), GetCatalogString(3, 'three')\n"
                      "CloseCatalog() e = GetCatalogString(1, 'one')\n"
                      "OpenCatalog('show.catalog', 2) f = GetCatalogString(1, 'one')\n"
                      "OpenCatalog('show.catalog', 3) g = GetCatalogString(1, 'one')\n"
                      "OpenCatalog('missing.catalog', 0) h = GetCatalogString(1, 'one\\0two')"),
            0);
  EXPECT_EQ(Global("a"), ZStr("one"));
  EXPECT_EQ(Global("b"), ZStr("eins"));
  EXPECT_EQ(Global("c"), ZStr("%s zwei"));
  EXPECT_EQ(Global("d"), ZStr("three"));
  EXPECT_EQ(Global("e"), ZStr("one"));
  EXPECT_EQ(Global("f"), ZStr("eins"));
  EXPECT_EQ(Global("g"), ZStr("one"));
  // GlobalBytes keeps the zero byte inside the default text, which an ordinary string read would
  // cut.
  EXPECT_EQ(GlobalBytes("h"), ZStr(std::string("one\0two", 7)));
  // The shutdown closes a catalog the script left open.
  ASSERT_EQ(RunScript("OpenCatalog('show.catalog', 0)"), 0);
  // Closing the library closes the catalog the script left open, after which the lookup gives the
  // default.
  CloseSystemLibrary(L);
  EXPECT_STREQ(GetScriptCatalogText(1, "one"), "one");
  // Clearing the program directory keeps later tests from finding this temporary catalog.
  SetProgramDirectory("");
  ExpectErrors({{"OpenCatalog('x')", 1014}, {"OpenCatalog({}, 0)", 1138}, {"GetCatalogString('x', 'y')", 1137},
                {"CloseCatalog(1)", 1192}});
}

// A text of the date formatter read before and after the script: the
// script's must be one of them (the clock may pass a boundary in between).
TEST_F(SystemLibrary, DateAndTimeTextsComeFromTheSystemDate) {
  char before[4][ZV_DATE_TEXT_SIZE], after[4][ZV_DATE_TEXT_SIZE];
  char usaBefore[ZV_DATE_TEXT_SIZE], usaAfter[ZV_DATE_TEXT_SIZE];
  // Fills the DOS date, the time and the weekday, and writes the time that goes with the USA date
  // into texts[3].
  auto read = [&usaBefore, &usaAfter](char (*texts)[ZV_DATE_TEXT_SIZE], bool first) {
    FormatCurrentDate(ZV_DATE_DOS, texts[0], nullptr);
    FormatCurrentDate(ZV_DATE_TIME, texts[1], nullptr);
    FormatCurrentDate(ZV_DATE_WEEKDAY, texts[2], nullptr);
    FormatCurrentDate(ZV_DATE_USA_TIME, first ? usaBefore : usaAfter, texts[3]);
  };
  read(before, true);
  ASSERT_EQ(RunScript("d = GetDate() t = GetTime() ts = GetTime(1) w = GetWeekday()\n"
                      "y, m, day, clock, other = GetDateNum(#DATEYEAR), GetDateNum(#DATEMONTH), GetDateNum(#DATEDAY),"
                      " GetDateNum(#DATETIME), GetDateNum(4)"),
            0);
  read(after, false);
  auto oneOf = [](const ZvcVal& v, const std::string& a, const std::string& b) {
    return v == ZStr(a) || v == ZStr(b);
  };
  EXPECT_TRUE(oneOf(Global("d"), before[0], after[0]));
  EXPECT_TRUE(oneOf(Global("ts"), before[1], after[1]));
  // GetTime without an argument gives the first five characters of the time, hh:mm.
  EXPECT_TRUE(oneOf(Global("t"), std::string(before[1], 5), std::string(after[1], 5)));
  EXPECT_TRUE(oneOf(Global("w"), before[2], after[2]));
  EXPECT_EQ(std::strlen(before[0]), 9u);  // dd-mmm-yy
  EXPECT_EQ(std::strlen(before[1]), 8u);  // hh:mm:ss
  double year = Global("y").n;
  // The USA date is mm-dd-yy: the month at offset 0, the day at 3 and the two-digit year at 6,
  // taken as 20yy.
  EXPECT_TRUE(year == 2000 + std::atoi(usaBefore + 6) || year == 2000 + std::atoi(usaAfter + 6));
  double month = Global("m").n;
  EXPECT_TRUE(month == std::atoi(usaBefore) || month == std::atoi(usaAfter));
  double day = Global("day").n;
  EXPECT_TRUE(day == std::atoi(usaBefore + 3) || day == std::atoi(usaAfter + 3));
  // clockOf turns hh:mm:ss into the number hhmmss: 12:34:56 gives 123456.
  auto clockOf = [](const char* t) { return std::atoi(t) * 10000 + std::atoi(t + 3) * 100 + std::atoi(t + 6); };
  double clock = Global("clock").n;
  EXPECT_TRUE(clock == clockOf(before[3]) || clock == clockOf(after[3]));
  // A field number beyond #DATETIME gives 0.
  EXPECT_EQ(Global("other"), ZNum(0));
  ExpectErrors({{"GetDate(1)", 1192}, {"GetTime(1, 2)", 1192}, {"GetDateNum()", 1014}, {"GetDateNum({})", 1137}});
}

TEST(DateNumbers, FieldsOfTheUsaDateAndTheTime) {
  const struct {
    int32_t which;
    const char* date;
    const char* time;
    int32_t number;
  } cases[] = {
      {0, "03-15-24", "12:34:56", 2024},
      {0, "12-31-99", "23:59:59", 2099},
      {0, "01-01-00", "00:00:00", 2000},
      {1, "03-15-24", "12:34:56", 3},
      {2, "03-15-24", "12:34:56", 15},
      {3, "03-15-24", "12:34:56", 123456},
      {3, "03-15-24", "00:00:07", 7},
      {3, "03-15-24", "23:59:59", 235959},
      {4, "03-15-24", "12:34:56", 0},
      {-1, "03-15-24", "12:34:56", 0},
      {0, "03-15-2", "12:34:56", 0},
      {1, "", "", 0},
      {3, "03-15-24", "12:34", 0},
      {2, "03-x5-24", "12:34:56", 0},
  };
  // Field 0 is 2000 plus the two-digit year, so 99 gives 2099. A short or non-numeric date, a time
  // without seconds, and field numbers outside 0 to 3 all give 0.
  for (const auto& c : cases)
    EXPECT_EQ(DateNumberFromTexts(c.which, c.date, c.time), c.number) << c.which << " " << c.date << " " << c.time;
}

}  // namespace
