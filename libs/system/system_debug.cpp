// Debug output: DebugPrint (also DebugStr and DebugVal) writes its
// arguments to standard output, DebugOutput switches the call tracer.
#include <cstdio>
#include <string>

#include "base/error_codes.h"
#include "libs/system/system_commands.h"
#include "player/runtime.h"
#include "vm/call.h"
#include "vm/state.h"

// Each argument through the global "tostring", written as it is (every
// byte, never as a format), separated by one blank, then a line break.
VmCommandResult SystemDebugPrint(VmThread* L) {
  CheckArgCount(L, 1, 0);
  int n = VmGetTop(L);
  std::string line;
  for (int i = 1; i <= n; i++) {
    VmPushString(L, "tostring");
    VmGetTable(L, VM_GLOBALSINDEX);
    if (VmType(L, -1) != VM_TFUNCTION) {
      SetErrorArgText("tostring()");
      return ZV_ERR_FUNCTION_NOT_FOUND;
    }
    VmPushValue(L, i);
    uint32_t code = VmCall(L, 1, 1);
    if (code != 0) return code;
    if (VmType(L, -1) != VM_TSTRING && VmType(L, -1) != VM_TNUMBER) return ZV_ERR_WRONG_TYPE;
    const char* text = VmToString(L, -1);
    if (i > 1) line += ' ';
    line.append(text, VmStrLen(L, -1));
    VmPop(L, 1);
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  return 0;
}

// A non-zero number prints every command call from now on.
VmCommandResult SystemDebugOutput(VmThread* L) {
  CheckArgCount(L, 1, 1);
  vmEngine.TraceEnabled = CheckIntArg(L, 1);
  return 0;
}
