// Spawn attributes that start a program with the system's handling of the
// signals the tests send (a break, the quit key, a hang-up, a quit), whatever
// the test program itself was started to ignore: a player keeps ignoring a
// break it was started to ignore, and a test run in the background of a
// shell script would otherwise start every player so.
#pragma once

#include <spawn.h>

#include <csignal>

// Initialises attr; destroy it with posix_spawnattr_destroy.
inline void InitDefaultSignalAttributes(posix_spawnattr_t* attr) {
  posix_spawnattr_init(attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int s : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(attr, &defaults);
  posix_spawnattr_setflags(attr, POSIX_SPAWN_SETSIGDEF);
}
