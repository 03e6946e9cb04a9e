// Runs the applet's preload list before the script starts.
#pragma once

#include "player/player_state.h"

struct VmThread;

// Marks the entries that share one picture file (cache, cacheAlpha, cachedLoad).
void MarkPreloadCache();
// Runs and frees the preload list; the first failing entry's code ends it.
int RunPreloads(VmThread* L, zvPlayerState* state);
