// A requester shown by a program of its own (zenity, the player's message
// box): started with an argument vector, never through a shell, polled
// through a pipe on its standard output, and ended with its process group
// when the run must go on without it.
#pragma once

#include <string>
#include <vector>

#include "platform/requesters/requester_backend.h"

// Starts program with args (args[0] its name) in a process group of its
// own, with the default handling of the break and of a closed pipe;
// standard input holds input (none: /dev/null), standard output goes to
// pending->fd, standard error nowhere. False when it cannot start.
bool StartRequesterProcess(const std::string& program, std::vector<std::string>& args, const std::string& input,
                           zvPendingRequest* pending);
// Reads its output (kept in pending->output, bounded) for at most waitMs
// (-1: until it ends); true once it has ended, with its wait status in
// *status (0xFF00, a failure, when it was lost).
bool PollRequesterProcess(zvPendingRequest* pending, int waitMs, int* status);
// Ends it and whatever it started in its group, and waits for it.
void EndRequesterProcess(zvPendingRequest* pending);
