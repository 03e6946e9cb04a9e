// Replacing a file whole: the new contents go to a file of their own beside
// the target, which takes the target's place in one rename only when it is
// complete. Until then the old file stays as it was.
#pragma once

#include <cstddef>

#include "player/platform/chunk_file.h"

// The prefix of the names of replacement files.
inline constexpr char ZV_REPLACEMENT_PREFIX[] = ".zvcopy-";

// Makes a new, empty file with a name of its own in the directory of target
// (a path, assigns resolved) and opens it for writing; its path goes to temp
// (size bytes). Null, with temp empty, when it cannot be made.
zvChunkFile* CreateReplacementFile(const char* target, char* temp, size_t size);
// Writes out what the replacement file still buffers, flushes its data to
// the disk and closes it. False when any of that failed: the file must then
// not replace its target.
bool FinishReplacementFile(zvChunkFile* file);
// Renames the file temp (finished with FinishReplacementFile) to target,
// replacing a file or symbolic link there (never a directory), and flushes
// the directory to the disk. False, with both left as they were, on failure.
bool ReplaceFile(const char* temp, const char* target);
