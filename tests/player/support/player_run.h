// Builds applets from test-dialect sources at test time and runs the real
// player program on them, headless.
#pragma once

#include <string>
#include <vector>

#include "tests/player/support/temp_dir.h"
#include "tools/zvpack/applet_writer.h"

struct PlayerRun {
  int status = -1;     // exit status of the player program
  std::string output;  // what it wrote to standard output
  std::string errors;  // what it wrote to standard error
};

// Compiles source (its chunk source name is name) and returns the chunk;
// fails the test on a compile error.
std::vector<uint8_t> CompileForTest(const std::string& source, const std::string& name);
// A line range that maps the compiled lines 1..n of name onto themselves.
AppletLineRange WholeFileRange(const std::string& source, const std::string& name);
// Writes bytes to path.
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// A minimal applet: the script with its line range, nothing else.
std::vector<uint8_t> SimpleApplet(const std::string& source, const std::string& name);
// Runs the player with the arguments, in the folder cwd (empty: the current one).
PlayerRun RunPlayerProgram(const std::vector<std::string>& args, const std::string& cwd = "");
// Runs the player with extra environment entries ("NAME=value") and sends
// it the signal (0: none) again and again until it ends, from the moment its
// standard output holds waitFor; one that has not ended after 30 s is killed
// (status 128 + SIGKILL).
PlayerRun RunPlayerProgramUntilSignal(const std::vector<std::string>& args, int signal,
                                      const std::vector<std::string>& env = {}, const std::string& waitFor = "");
