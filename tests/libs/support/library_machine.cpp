/*
 * The base fixture for library tests. SetUp resets the broker, installs the runtime hooks and adds
 * the library constants to the compiler options, and TearDown undoes them in reverse. OpenLibrary
 * finds a library by name in PlayerLibraries and opens it into the globals. The Expect helpers
 * assign an expression to global r through RunScript and compare either its bytes or the run's
 * status.
 */
#include "tests/libs/support/library_machine.h"

#include <cstring>

#include "app/library_table.h"
#include "player/broker.h"
#include "player/runtime.h"

void LibraryMachine::SetUp() {
  ZvcMachine::SetUp();
  ResetBroker();
  InstallRuntimeHooks();
  // Constants go into the options before any compile, so scripts can use names such as #BYTE.
  AddLibraryConstants(&options.constants);
}

void LibraryMachine::TearDown() {
  FreeRuntimeLists();
  ResetBroker();
  ZvcMachine::TearDown();
}

void LibraryMachine::OpenLibrary(const char* name) {
  for (int i = 0; i < PlayerLibraries.count; i++) {
    if (std::strcmp(PlayerLibraries.libraries[i].name, name) != 0) continue;
    // Each open function receives the globals table on the stack.
    VmPushValue(L, VM_GLOBALSINDEX);
    int code = PlayerLibraries.libraries[i].open(L);
    // The stack is emptied, whatever open left on it.
    VmSetTop(L, 0);
    ASSERT_EQ(code, 0) << name;
    return;
  }
  // This is reached only when no library name matches.
  FAIL() << "no library " << name;
}

int32_t LibraryMachine::RunScript(const std::string& source) {
  VmResetEngineGlobals();
  ZvcOutput out;
  std::string error;
  // A compile error becomes a test failure and returns -1, which no expected status matches.
  if (CompileScript(source, "@test", options, &out, &error) != 0) {
    ADD_FAILURE() << error;
    return -1;
  }
  return Run(out.chunk);
}

ZvcVal LibraryMachine::GlobalBytes(const char* name) {
  VmPushString(L, name);
  VmRawGet(L, VM_GLOBALSINDEX);
  ZvcVal v = Global(name);
  // The raw-get result is still on top, and its bytes are copied by VmStrLen's length, so bytes
  // after a zero byte are kept; VmSetTop(L, -2) then pops it.
  if (v.tag == VM_TSTRING) v.s.assign(VmToString(L, -1), VmStrLen(L, -1));
  VmSetTop(L, -2);
  return v;
}

void LibraryMachine::ExpectValue(const std::string& expression, const ZvcVal& expected) {
  std::string source = "r = " + expression;
  ASSERT_EQ(RunScript(source), 0) << source;
  EXPECT_EQ(GlobalBytes("r"), expected) << source;
}

void LibraryMachine::ExpectError(const std::string& expression, int32_t code) {
  std::string source = "r = " + expression;
  EXPECT_EQ(RunScript(source), code) << source;
}

void LibraryMachine::ExpectCases(const std::vector<ExpressionCase>& cases) {
  for (const ExpressionCase& c : cases) ExpectValue(c.expression, c.value);
}

void LibraryMachine::ExpectErrors(const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) ExpectError(c.expression, c.code);
}
