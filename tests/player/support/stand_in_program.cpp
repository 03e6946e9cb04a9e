// A stand-in for a program that shows a requester.
#include "tests/player/support/stand_in_program.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

StandInProgram::StandInProgram(const std::string& name) : path_(dir_.File(name)) {
  // The folder is named in the script itself: the program needs nothing of
  // its environment, PATH included.
  const std::string folder = "'" + dir_.path() + "'";
  std::ofstream(path_) << "#!/bin/sh\n"
                          "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << folder << "/args\n"
                       << "if [ \"$ZV_FAKE_STDIN\" = 1 ]; then /bin/cat > " << folder << "/stdin; fi\n"
                       << "if [ -e " << folder << "/wait ]; then exec /bin/sleep 60; fi\n"
                       << "/bin/cat " << folder << "/out\n"
                       << "exit $(/bin/cat " << folder << "/rc)\n";
  chmod(path_.c_str(), 0755);
}

void StandInProgram::Reply(const std::string& out, int rc) const {
  std::ofstream(dir_.File("out")) << out;
  std::ofstream(dir_.File("rc")) << rc;
}

std::vector<std::string> StandInProgram::Args() const {
  std::ifstream in(dir_.File("args"));
  std::vector<std::string> args;
  std::string line;
  while (std::getline(in, line)) args.push_back(line);
  return args;
}

std::string StandInProgram::Stdin() const {
  std::stringstream text;
  text << std::ifstream(dir_.File("stdin")).rdbuf();
  return text.str();
}
