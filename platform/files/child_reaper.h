// The children of asynchronous runs are reaped when they end, so that none
// is left a zombie while the player runs: by one host thread that sleeps on
// the children's process descriptors, started with the first child and
// stopped and joined by CloseChildReaper.
#pragma once

#include <sys/types.h>

// Reaps the child when it ends. Where no thread can be started it is reaped
// by a later call once it has ended.
void ReapChildLater(pid_t pid);
// Stops and joins the thread. A child still running is not waited for: it
// is the system's once the player has ended.
void CloseChildReaper();
