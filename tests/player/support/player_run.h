// Builds applets from test-dialect sources at test time and runs the real
// player program on them, headless.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/player/support/temp_dir.h"
#include "tools/zvpack/applet_writer.h"

struct PlayerRun {
  int status = -1;     // exit status of the player program
  std::string output;  // what it wrote to standard output
  std::string errors;  // what it wrote to standard error
  // The largest resident size it reached (with a wrapper: the wrapper's).
  // Unless measured on its own (PlayerLaunch::ownPeak), at least the test
  // program's: the player's process starts out sharing the test's memory.
  long peakKilobytes = 0;
};

// Compiles source (its chunk source name is name) and returns the chunk;
// fails the test on a compile error.
std::vector<uint8_t> CompileForTest(const std::string& source, const std::string& name);
// A line range that maps the compiled lines 1..n of name onto themselves.
AppletLineRange WholeFileRange(const std::string& source, const std::string& name);
// The whole contents of the file at path ("" when it cannot be read).
std::string ReadFileText(const std::string& path);
// Whether the file at path holds the text.
bool FileHoldsText(const std::string& path, const std::string& text);
// Writes bytes to path.
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// A minimal applet: the script with its line range, nothing else.
std::vector<uint8_t> SimpleApplet(const std::string& source, const std::string& name);
// A script that makes a brush of mib MiB of pixels and fills it with a
// colour, so that every byte of it is held.
std::string FilledBrushScript(int mib);
// What the player holds for each byte of pictures in this build (a
// sanitizer's shadow of it included): the filled brush's run's peak above an
// idle run's, over the brush's size. Peaks in kilobytes.
double HeldPerPictureByte(long idleKilobytes, long filledKilobytes, int mib);
// Runs the player with the arguments, in the folder cwd (empty: the current one).
PlayerRun RunPlayerProgram(const std::vector<std::string>& args, const std::string& cwd = "");
// Runs the player with extra environment entries ("NAME=value") and sends
// it the signal (0: none) again and again until it ends; one that has not
// ended after two minutes is killed (status 128 + SIGKILL).
// With waitFor, the first signal waits until the player's standard output
// holds that text.
PlayerRun RunPlayerProgramUntilSignal(const std::vector<std::string>& args, int signal,
                                      const std::vector<std::string>& env = {}, const std::string& waitFor = "");

// One signal of a sequence: sent once, when ready says so (none: at once),
// standard output holds waitFor, the player handles the signal, and the
// step before it has reached the player (it is no longer pending in /proc).
struct PlayerSignalStep {
  int signal = 0;
  std::function<bool()> ready;
  std::string waitFor;
};

// How a test starts the player when it needs more than the above.
struct PlayerLaunch {
  std::string program;               // the program to run (empty: the player)
  std::vector<std::string> args;     // the player's arguments
  std::vector<std::string> env;      // extra environment entries ("NAME=value")
  std::string cwd;                   // its current folder (empty: this one)
  std::vector<std::string> wrapper;  // a program that runs the player, with its arguments (setpriv, prlimit)
  int signal = 0;                    // sent once the player handles it (0: none)
  std::function<bool()> signalReady;  // when given, the signal waits until it is true
  std::string waitFor;               // when given, the signal waits until standard output holds it
  int signalAfterMs = -1;            // when given, the signal waits that long after the start, and goes
                                     // while the player holds it (blocked) too, not only once it handles it
  bool repeatSignal = true;          // sent again every 20 ms until the player ends
  bool stormSignal = false;          // once due, sent again with no pause until the player has ended,
                                     // through its end too (whether it still handles the signal or not)
  bool closedOutput = false;         // standard output is a pipe nobody reads
  std::vector<PlayerSignalStep> steps;  // signals sent one after the other (after signal, if any)
  int deadlineSeconds = 120;         // a player still running then is killed (a failure of the test)
  std::function<void()> whenReady;   // run once, when the signal would be due, before it goes
  // peakKilobytes is the player's own, measured by a program (GNU time)
  // that runs it from a process of its own; no signal may be given.
  bool ownPeak = false;
};
// Runs the player as launch says; one that has not ended after the
// deadline (two minutes unless given) is killed (status 128 + SIGKILL) and
// the test fails with the step the run was at.
PlayerRun LaunchPlayer(const PlayerLaunch& launch);
// The wrapper that runs the player as the unprivileged user nobody when the
// test runs as root; none otherwise (the test is unprivileged already).
std::vector<std::string> UnprivilegedWrapper();
// Runs the applet with "-DEBUGDEVICE 1" in the folder cwd, headless, as the
// unprivileged user (see UnprivilegedWrapper).
PlayerRun RunAppletUnprivileged(const std::string& applet, const std::string& cwd);
// Makes path and what it holds belong to nobody when the test runs as root.
void GiveToUnprivilegedUser(const std::string& path);
