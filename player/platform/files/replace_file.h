// Replacing a file whole: the new contents go to a file of their own beside
// the target, which takes the target's place in one rename only when it is
// complete. Until then the old file stays as it was.
//
// The folder may be writable by others, who can rename, remove or replace
// the replacement file while it is written. So the file is written only
// through the descriptor that created it (never opened again by name), every
// name is taken relative to the folder held open, and the rename happens only
// while the replacement's name still is the file written; after it, the
// target's name must be that file, or the replacement counts as failed.
#pragma once

#include "player/platform/files/chunk_file.h"

// The prefix of the names of replacement files.
inline constexpr char ZV_REPLACEMENT_PREFIX[] = ".zvcopy-";

enum { ZV_REPLACEMENT_NAME_SIZE = 256 };

struct zvReplacement {
  zvChunkFile* file;  // open for writing: the only way to the new contents
  int directory;      // the target's folder, held open; -1 when none
  char name[ZV_REPLACEMENT_NAME_SIZE];    // the replacement file's name in it
  char target[ZV_REPLACEMENT_NAME_SIZE];  // the target's name in it
};

// Makes a new, empty file with a name of its own in the folder of target (a
// path, assigns resolved) and opens it for writing. It has the permission
// bits of the file it is to replace (never its set-id bits), or, when target
// is no file yet (or a symbolic link), those of any new file (0666 less the
// umask). False, with nothing made, when it cannot be made.
bool CreateReplacementFile(const char* target, zvReplacement* r);
// Writes out what the file still buffers, flushes it to the disk, renames it
// over the target (a file or symbolic link there, never a folder) and flushes
// the folder. Closes everything. False when any of that failed or the names
// were tampered with; the replacement file is then removed (while its name
// still is it) and the target was not written through.
bool CommitReplacementFile(zvReplacement* r);
// Closes and removes the replacement file (while its name still is it).
void DiscardReplacementFile(zvReplacement* r);
