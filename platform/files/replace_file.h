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
//
// A regular file that this user may write in a folder that takes no new
// file (the user's own file in another user's folder) cannot be replaced:
// it is written in place instead, as any program that opens it for writing
// would. It is emptied first, so when a write fails its old contents are
// lost; it is then left empty, never holding part of the new contents.
#pragma once

#include "platform/files/chunk_file.h"

// The prefix of the names of replacement files.
inline constexpr char ZV_REPLACEMENT_PREFIX[] = ".zvcopy-";

enum { ZV_REPLACEMENT_NAME_SIZE = 256 };

// How the new contents reach the target.
enum zvReplacementKind {
  ZV_REPLACE_RENAME = 0,   // a new file beside it, renamed over it
  ZV_REPLACE_STREAM = 1,   // the target itself, a device or a FIFO
  ZV_REPLACE_IN_PLACE = 2  // the target itself, a regular file emptied first
};

struct zvReplacement {
  zvChunkFile* file;  // open for writing: the only way to the new contents
  int directory;      // the target's folder, held open; -1 when none
  int inPlace;        // a zvReplacementKind
  int replaces;       // 1: a regular file stood at the target's name (its modes were taken)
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
// the folder. Closes everything. False, with errno saying why, when any
// write to the file ever fell short (even one the writer did not check),
// when any of this failed or the names were tampered with; the replacement
// file is then removed (while its name still is it) and the target was not
// written through. A device or FIFO is only flushed and closed; a file
// written in place is flushed to the disk and closed, and emptied on a
// failure.
bool CommitReplacementFile(zvReplacement* r);
// Closes and removes the replacement file (while its name still is it); a
// file written in place is emptied.
void DiscardReplacementFile(zvReplacement* r);
// 0 when a replacement of target could be made now: target is a regular
// file this user may write, or it is none or a symbolic link and its folder
// can be written, or it is a writable character device or a FIFO. Otherwise an errno value that says why
// (EISDIR for a folder, EINVAL for a socket or block device). Nothing is
// made: a check for settings whose file is written at the end of the run.
int CheckReplacementTarget(const char* target);
