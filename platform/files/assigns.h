// Assigns: a path that starts with NAME: where NAME is an assign stands for
// a host directory. The player's assigns are
//   PROGDIR:  the applet's directory (the program's until an applet is read),
//   T:        the private temporary directory (see temporary_dir.h),
//   RAM:, ENV: per-user directories of the session ($XDG_RUNTIME_DIR/zorvane,
//             else $TMPDIR or /tmp/zorvane-<uid>), made when first used,
//   FONTS:, LOCALE: $XDG_DATA_HOME/zorvane/Fonts and .../Locale (default
//             ~/.local/share/zorvane),
// and those the user gives in ZV_ASSIGNS as "NAME=dir:NAME2=dir", which may
// also replace RAM:, ENV:, FONTS: and LOCALE:. Names compare without regard
// to case. Any other path goes to the host as it is; the empty path names
// the current directory.
#pragma once

#include <cstddef>

// Room for any host path.
enum { ZV_HOST_PATH_SIZE = 4096, ZV_ASSIGN_NAME_SIZE = 32, ZV_MAX_USER_ASSIGNS = 32 };

// The host path of path in out (size bytes). False when path names an
// assign that has no directory now (T: before it is made, RAM: when no
// private directory can be had) or when the result does not fit.
bool ResolveAssignPath(const char* path, char* out, size_t size);
// True when path starts with the name of an assign and a colon.
bool IsAssignPath(const char* path);

// PROGDIR: from now on (an absolute directory, or relative to the current
// directory at the time of this call; null: the program's own folder
// again). False when it does not fit.
bool SetProgramDirectory(const char* directory);
// Replaces the user assigns with those of text ("NAME=dir:NAME2=dir");
// relative directories are taken against the current directory. Entries
// without a name, an equals sign or a directory, and names of PROGDIR and T,
// are ignored with a line on stderr. Returns the number accepted. Without a
// call, ZV_ASSIGNS is read at the first resolution.
int SetUserAssigns(const char* text);
