// A machine with the string and system libraries open as the player opens
// them, the global "_g" as in the player (so that scripts can reach the
// command End, whose name is a keyword of the test dialect, as _g["end"]),
// and the system library closed again after each test.
#pragma once

#include "libs/libraries.h"
#include "tests/libs/support/library_machine.h"

class SystemMachine : public LibraryMachine {
 protected:
  void SetUp() override {
    LibraryMachine::SetUp();
    OpenLibrary("string");
    OpenLibrary("math");
    OpenLibrary("system");
    VmPushString(L, "_g");
    VmPushValue(L, VM_GLOBALSINDEX);
    VmRawSet(L, VM_GLOBALSINDEX);
  }
  void TearDown() override {
    CloseSystemLibrary(L);
    LibraryMachine::TearDown();
  }
};
