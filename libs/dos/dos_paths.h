// What the dos library's path, directory, copy and delete commands share:
// their error codes, the path argument reader and MakePath.
#pragma once

#include <cstdint>

#include "libs/dos/dos_files.h"
#include "platform/files/examine.h"
#include "platform/files/locks.h"

struct VmThread;

// The string argument at index as a path, or null when it holds a zero byte
// (no path can, and a cut name would name another object): the caller then
// returns ZV_ERR_WRONG_USAGE.
const char* CheckPathArg(VmThread* L, int index);

// Makes the directory path and every missing directory on the way. Each
// prefix of the path that ends at a slash, and the whole path, must be a
// directory or is made one; an empty prefix (a path that starts with a
// slash) is the root or the current directory. 0, ZV_ERR_OUT_OF_MEMORY, or
// ZV_ERR_CANNOT_MAKE_DIRECTORY with the whole path in ErrorArgText when a
// prefix is no directory or cannot be made. Existing directories stay as
// they are. A path the host cannot hold (too long, or a part longer than a
// host name) is refused before anything is made.
int32_t MakePath(const char* path);

// Locks path (shared) and examines it, with path in ErrorArgText: 0 with the
// lock, which the caller releases, and info; ZV_ERR_CANNOT_LOCK; or the
// examination's code, with nothing held.
int32_t LockAndExamine(const char* path, zvLock** lock, zvFileInfo* info);

// table[key] = value for the new table on top of the stack.
void SetTableNumber(VmThread* L, const char* key, double value);
void SetTableString(VmThread* L, const char* key, const char* value);
