// The draw library's commands, one file per group.
#pragma once

#include "vm/aux.h"

VmCommandResult DrawSetFillStyle(VmThread* L);
VmCommandResult DrawSetFormStyle(VmThread* L);
