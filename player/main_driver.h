// The main driver: start-up in its fixed order, one protected call of the
// script's main chunk, and the one shutdown every run ends with.
#pragma once

#include <cstddef>

#include "player/player_state.h"

struct VmThread;
struct zvLibrarySet;

// One run of the player with the program's command libraries; the
// process's exit status: 0, or 10 when the display server went away.
int RunPlayer(int argc, char** argv, const zvLibrarySet* libraries);
int ShutdownPlayer(int code, VmThread* L, zvPlayerState* state);
// The chunk reader handed to the loader: the whole script in one block.
const char* ReadScriptChunk(VmThread* L, void* data, size_t* size);
int RunScript(VmThread* L);
// The program's own path.
void GetProgramPath(char* buffer, size_t size);
