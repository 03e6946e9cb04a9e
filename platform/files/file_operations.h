// Deleting, renaming and making directories.
#pragma once

#include <sys/types.h>

#include <cstdint>

// Deletes a file, an empty directory or a symbolic link (never what it
// points at). A delete-protected object (protection bit 1) and a directory
// that still holds entries stay. False when nothing was deleted.
bool DeletePath(const char* path);
// Renames or moves within one file system. An existing object at the new
// path is never replaced: the rename then fails. False on failure.
bool RenamePath(const char* oldPath, const char* newPath);
// 0, or 1084 when the directory cannot be made (it exists already, or its
// parent is missing); the caller fills ErrorArgText. The mode is the one of
// mkdir (less the umask).
int32_t CreateDirectory(const char* path, mode_t mode = 0777);
// Whether the host can name the path at all: assigns resolved it fits a
// host path, and no part of it is longer than a host name may be. A path
// that fails this names nothing, and nothing should be made on its way.
bool HostCanHoldPath(const char* path);
