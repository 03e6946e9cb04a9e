// Starting programs. A command line is run by the host's shell
// (/bin/sh -c) with no input (/dev/null) and the player's own output.
#pragma once

#include <sys/types.h>

// "program arguments", or the program alone when arguments is NULL, in
// memory of exactly the needed length (the caller frees it), or NULL. A
// leading assign of the program is resolved, and the program is quoted for
// the shell; the arguments are shell text.
char* BuildCommandLine(const char* program, const char* arguments);
// Runs the command line in a process group of its own. Asynchronous:
// returns at once, and the child reaper reaps the program when it ends
// (CloseChildReaper stops it); otherwise
// returns when it has ended, and a break meanwhile is passed on to its
// process group. The process id, or -1 when nothing was run.
pid_t SpawnCommandLine(const char* program, const char* arguments, bool asynchronous);
// The same without the process id: whether the program could be started or
// how it ended is not reported.
void RunCommandLine(const char* program, const char* arguments, bool asynchronous);
