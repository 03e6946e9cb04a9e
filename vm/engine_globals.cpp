// The process-wide globals of the engine and the host's service hooks.
#include <cstring>

#include "vm/state.h"

VmEngineGlobals vmEngine;
VmHostHooks vmHostHooks;

void VmResetEngineGlobals() {
  int32_t hookTrap = vmEngine.HookTrap;
  std::memset(&vmEngine, 0, sizeof vmEngine);
  vmEngine.HookTrap = hookTrap;
  vmEngine.CurrentLine = -1;
  std::strcpy(vmEngine.CurrentCommandName, "----");
}
