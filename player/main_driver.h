// The main driver: start-up in its fixed order, one protected call of the
// script's main chunk, and the one shutdown every run ends with.
#pragma once

#include <cstddef>

#include "player/player_state.h"

struct VmThread;
struct zvLibrarySet;

// One run of the player with the program's command libraries (the table
// the program hands in, player/library_set.h). Returns the program's exit
// status (platform/system/exit_status.h): a display server that went
// away is reported, so it fails too.
int RunPlayer(int argc, char** argv, const zvLibrarySet* libraries);
// The one shutdown: clean-ups, at most one error report (code > 0 and not
// 1003), then the exit status: ZV_EXIT_FAILED when this or any earlier
// error report was made, else ZV_EXIT_OK.
int ShutdownPlayer(int code, VmThread* L, zvPlayerState* state);
// The chunk reader handed to the loader: the whole script in one block.
const char* ReadScriptChunk(VmThread* L, void* data, size_t* size);
int RunScript(VmThread* L);
// The program's own path.
void GetProgramPath(char* buffer, size_t size);
