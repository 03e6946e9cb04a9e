// The process-wide globals of the engine and the host's service hooks.
#include <cstring>

#include "vm/state.h"

VmEngineGlobals vmEngine;
VmHostHooks vmHostHooks;

void VmResetEngineGlobals() {
  std::memset(&vmEngine, 0, sizeof vmEngine);
  vmEngine.CurrentLine = -1;
  std::strcpy(vmEngine.CurrentCommandName, "----");
}
