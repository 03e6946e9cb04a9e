// A real X server for the tests that drive the player's window: Xvfb on a
// display of the test's own, started and stopped by the test, and the
// programs run on it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Xvfb on the display (":91"), stopped when the object goes; extra
// arguments go to Xvfb ("-noreset" keeps what clients set up, such as the
// root's colour, after the last one has gone).
class XvfbServer {
 public:
  explicit XvfbServer(const char* display, const std::vector<std::string>& extra = {});
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  // True once it answers (it is given 10 s).
  bool ready() const { return ready_; }

 private:
  const char* display_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

// Starts words (found on PATH) with the extra environment entries, standard
// input from /dev/null and standard output into outPath; -1 when it cannot.
pid_t SpawnWithOutput(const std::vector<std::string>& words, const std::vector<std::string>& env,
                      const std::string& outPath = "/dev/null");
// Runs a shell command line on the display and returns its standard output.
std::string RunOnDisplay(const char* display, const std::string& command);
// Waits up to 30 s for the process; -1 (after killing it) when it did not end.
int WaitForEnd(pid_t pid);

// The player on the display: the entries that put it there with SDL's X11
// driver and no session bus (the test's X server has none, and libdbus would
// try to start one through it and keep its allocation until exit), added to
// env.
void AddPlayerOnDisplay(std::vector<std::string>* env, const char* display);
// Ends a player with the break (SIGINT) and waits for it; its wait status, or
// -1 when *pid names none. *pid becomes -1.
int EndWithBreak(pid_t* pid);
