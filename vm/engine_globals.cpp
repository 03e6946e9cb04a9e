// The process-wide globals of the engine and the host's service hooks.
#include <cstring>

#include "vm/state.h"

VmEngineGlobals vmEngine;
VmHostHooks vmHostHooks;

// Returns the engine record to its start: no quit request, no error, line -1 (none known), tracing
// off, empty gosub stack.
void VmResetEngineGlobals() {
  vmEngine.QuitFlag.store(0, std::memory_order_relaxed);
  vmEngine.CurrentLine = -1;
  vmEngine.LastError = 0;
  std::memset(vmEngine.ErrorArgText, 0, sizeof vmEngine.ErrorArgText);
  vmEngine.ErrorArgNumber = 0;
  vmEngine.JumpOffset = 0;
  vmEngine.CurrentCallPc = 0;
  vmEngine.TraceEnabled = 0;
  vmEngine.GosubDepth = 0;
  std::memset(vmEngine.GosubStack, 0, sizeof vmEngine.GosubStack);
  std::memset(vmEngine.CurrentCommandName, 0, sizeof vmEngine.CurrentCommandName);
  // Four dashes stand for no command; the zeroing above leaves no tail of a longer earlier name.
  std::strcpy(vmEngine.CurrentCommandName, "----");
}
