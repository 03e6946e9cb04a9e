// Starting a program for a benchmark: with only the environment given and
// its standard streams on /dev/null.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Starts words[0] with the arguments words and the environment env (nothing
// else of ours), in the folder cwd (empty: this one); its pid, -1 when it
// cannot be started.
pid_t QuietSpawn(const std::vector<std::string>& words, const std::vector<std::string>& env,
                 const std::string& cwd = "");
