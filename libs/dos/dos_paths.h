// What the dos library's path, directory, copy and delete commands share:
// their error codes, the path argument reader and MakePath.
#pragma once

#include <cstdint>

#include "libs/dos/dos_files.h"
#include "player/platform/files/examine.h"
#include "player/platform/files/locks.h"

struct VmThread;

// The error codes of the path commands beside those of the file commands.
enum {
  DOS_USER_ABORT = 1003,
  DOS_LOCK_DIRECTORY = 1043,
  DOS_CANNOT_WRITE_FILE = 1052,
  DOS_WALK_TOO_DEEP = 1066,
  DOS_CANNOT_MAKE_DIRECTORY = 1084,
  DOS_CANNOT_DELETE = 1142,
  DOS_CANNOT_EXAMINE = 1143,
  DOS_CANNOT_RENAME = 1144,
  DOS_NOT_A_DIRECTORY = 1249,
  DOS_CANNOT_SET_ATTRIBUTES = 1281,
  DOS_CANNOT_SET_DATE = 1282,
  DOS_CANNOT_SET_COMMENT = 1283,
  DOS_BAD_DATE = 1284,
  DOS_CANNOT_LOCK = 1285,
};

// The string argument at index as a path, or null when it holds a zero byte
// (no path can, and a cut name would name another object): the caller then
// returns DOS_WRONG_USAGE.
const char* CheckPathArg(VmThread* L, int index);

// Makes the directory path and every missing directory on the way. Each
// prefix of the path that ends at a slash, and the whole path, must be a
// directory or is made one; an empty prefix (a path that starts with a
// slash) is the root or the current directory. 0, DOS_OUT_OF_MEMORY, or
// DOS_CANNOT_MAKE_DIRECTORY with the whole path in ErrorArgText when a
// prefix is no directory or cannot be made. Existing directories stay as
// they are. A path the host cannot hold (too long, or a part longer than a
// host name) is refused before anything is made.
int32_t MakePath(const char* path);

// Locks path (shared) and examines it, with path in ErrorArgText: 0 with the
// lock, which the caller releases, and info; DOS_CANNOT_LOCK; or the
// examination's code, with nothing held.
int32_t LockAndExamine(const char* path, zvLock** lock, zvFileInfo* info);

// table[key] = value for the new table on top of the stack.
void SetTableNumber(VmThread* L, const char* key, double value);
void SetTableString(VmThread* L, const char* key, const char* value);
