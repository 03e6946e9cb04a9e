// A stand-in for a program the player starts to show a requester (zenity,
// the box program): a shell script in a folder of its own that records the
// arguments it was started with, one a line, and answers with the output
// and exit status the test gives it. With ZV_FAKE_STDIN=1 in its
// environment it keeps its standard input too; while a file "wait" is in
// its folder it sleeps for a minute instead of answering.
#pragma once

#include <string>
#include <vector>

#include "tests/player/support/temp_dir.h"

class StandInProgram {
 public:
  // The program named name (its file name in the folder).
  explicit StandInProgram(const std::string& name);
  const TempDir& folder() const { return dir_; }
  const std::string& path() const { return path_; }
  // Its next answer.
  void Reply(const std::string& out, int rc) const;
  // The arguments it was last started with (argv[1] on).
  std::vector<std::string> Args() const;
  // The standard input it last read.
  std::string Stdin() const;

 private:
  TempDir dir_;
  std::string path_;
};
