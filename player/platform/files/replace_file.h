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
//
// Only a regular file (or a symbolic link) is ever replaced. A character
// device or a FIFO is written into where it is, as cp does: nothing is put
// in its place. A folder, a socket or a block device is refused.
#pragma once

#include "player/platform/files/chunk_file.h"

// The prefix of the names of replacement files.
inline constexpr char ZV_REPLACEMENT_PREFIX[] = ".zvcopy-";

enum { ZV_REPLACEMENT_NAME_SIZE = 256 };

struct zvReplacement {
  zvChunkFile* file;  // open for writing: the only way to the new contents
  int directory;      // the target's folder, held open; -1 when none
  int inPlace;        // 1: file is the target itself, a device or a FIFO
  char name[ZV_REPLACEMENT_NAME_SIZE];    // the replacement file's name in it
  char target[ZV_REPLACEMENT_NAME_SIZE];  // the target's name in it
};

// Makes a new, empty file with a name of its own in the folder of target (a
// path, assigns resolved) and opens it for writing. It has the permission
// bits of the file it is to replace (never its set-id bits) and, where this
// user may give them, its owner and group; when target is no file yet (or a
// symbolic link), the modes of any new file (0666 less the umask). A target
// that is a character device or a FIFO is opened itself, without waiting (a
// FIFO nobody reads fails). False, with errno set and nothing made, when it
// cannot be made or the target is a folder, a socket or a block device.
bool CreateReplacementFile(const char* target, zvReplacement* r);
// Writes out what the file still buffers, flushes it to the disk, renames it
// over the target (a file or symbolic link there, never a folder) and flushes
// the folder. Closes everything. False when any of that failed or the names
// were tampered with; the replacement file is then removed (while its name
// still is it) and the target was not written through. A device or FIFO
// written in place is only flushed and closed.
bool CommitReplacementFile(zvReplacement* r);
// Closes and removes the replacement file (while its name still is it).
void DiscardReplacementFile(zvReplacement* r);
// 0 when a replacement of target could be made now: its folder can be
// written and target is none, a regular file, a symbolic link, a writable
// character device or a FIFO. Otherwise an errno value that says why
// (EISDIR for a folder, EINVAL for a socket or block device). Nothing is
// made: a check for settings whose file is written at the end of the run.
int CheckReplacementTarget(const char* target);
