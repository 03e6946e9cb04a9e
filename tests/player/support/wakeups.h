// How often a process wakes: every time one of its threads is switched in
// after it slept (or was switched out), the kernel counts a context switch.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The voluntary and involuntary context switches of all of the process's
// threads, summed; -1 when the process is gone.
long ContextSwitches(pid_t pid);
// Context switches a second of the process over a measuring window of
// seconds (measured on the monotonic clock, however long the window really
// took); -1 when the process ended meanwhile.
double WakeupsPerSecond(pid_t pid, double seconds);
// Starts the player in the folder cwd with the arguments and the extra
// environment entries, standard output into outPath; its pid, -1 when it
// cannot.
pid_t SpawnPlayerIn(const std::string& cwd, const std::vector<std::string>& args,
                    const std::vector<std::string>& env, const std::string& outPath = "/dev/null");
