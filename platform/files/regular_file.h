// Opening the files the player reads for itself (pictures, sounds, fonts,
// catalogs, icons, the applet, its link files): only regular files, and
// never by waiting. A FIFO without a writer would hold the open up for
// good, a device would hand out bytes without end; both are refused.
#pragma once

// Opens path (relative to the folder dirFd, or AT_FDCWD) read-only when it
// is a regular file: anything else is not opened at all, and a name changed
// to something else in the meantime is opened without blocking and closed
// again. The descriptor (close-on-exec, blocking as usual), or -1 with errno
// set (EINVAL for a file that is not regular).
int OpenRegularFile(int dirFd, const char* path);
