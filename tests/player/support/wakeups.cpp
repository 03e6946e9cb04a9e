/*
 * Measures how often a process's threads are switched in, by summing the per-thread context-switch
 * counters in /proc before and after a sleep, and starts the player through a shell so that it
 * runs in a chosen folder with chosen environment entries.
 */
#include "tests/player/support/wakeups.h"

#include <dirent.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "tests/player/support/x_display.h"
#include "zv_test_programs.h"

long ContextSwitches(pid_t pid) {
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return -1;
  long total = 0;
  while (dirent* e = readdir(dir)) {
    // Skips the "." and ".." entries, which are not threads.
    if (e->d_name[0] == '.') continue;
    std::ifstream status(tasks + "/" + e->d_name + "/status");
    std::string line;
    while (std::getline(status, line)) {
      // rfind at position 0 is a prefix test; atol skips the blanks after the colon.
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        total += std::atol(line.c_str() + line.find(':') + 1);
    }
  }
  closedir(dir);
  return total;
}

static double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double WakeupsPerSecond(pid_t pid, double seconds) {
  long before = ContextSwitches(pid);
  double start = Now();
  // Splits the window into whole seconds and nanoseconds, so that 1.5 becomes {1, 500000000}.
  timespec window{time_t(seconds), long((seconds - double(time_t(seconds))) * 1e9)};
  // When a signal interrupts the sleep, nanosleep writes the time still left into window, so the
  // loop sleeps only the rest.
  while (nanosleep(&window, &window) != 0) {
  }
  long after = ContextSwitches(pid);
  double took = Now() - start;
  if (before < 0 || after < 0) return -1;
  // For example, 300 switches over 1.5 s give 200 a second.
  return double(after - before) / took;
}

pid_t SpawnPlayerIn(const std::string& cwd, const std::vector<std::string>& args,
                    const std::vector<std::string>& env, const std::string& outPath) {
  // The shell goes to the folder and becomes the player (same pid); env
  // sets the entries, so that they win over the same names inherited (a
  // shell keeps only one of two).
  std::string line = "cd \"$0\" && exec env \"$@\"";
  // After "-c line" the next word is $0, here cwd, and the rest are "$@": the env entries, then
  // the player, then its arguments.
  std::vector<std::string> words = {"sh", "-c", line, cwd};
  words.insert(words.end(), env.begin(), env.end());
  words.push_back(ZV_PLAYER_PATH);
  words.insert(words.end(), args.begin(), args.end());
  return SpawnWithOutput(words, {}, outPath);
}
