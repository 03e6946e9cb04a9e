// Names of the files linked into an applet: the sub-file name that opens
// one through the file layer, and the script's file-name arguments that
// stand for them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/files/chunk_file.h"

struct VmThread;
struct zvPlayerState;

// The sub-file name of a file linked into the applet: its offset in the
// applet plus linkedImageBase, its size, the extension of name and the
// applet's path (scriptFile) as host. Writes at most outSize bytes, always
// terminated; returns 0, or -1 when the name does not fit (out is then empty).
int BuildChunkFileName(const char* name, char* out, size_t outSize, int64_t offset, int64_t size,
                       const zvPlayerState* state);
// The string argument at index; the sub-file name instead when the player's
// linked-file table lists it (without regard to case). The sub-file name
// lives in a buffer that the next call overwrites.
const char* CheckFileNameArg(VmThread* L, int index);
