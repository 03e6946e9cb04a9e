// The command libraries' open functions, called from the player's library
// table with the globals table on top of the stack.
#pragma once

struct VmThread;

int OpenStringLibrary(VmThread* L);
int OpenMathLibrary(VmThread* L);
