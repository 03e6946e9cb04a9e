// A player whose X server stops answering while the player starts: the X
// library waits in its own code for a reply that never comes, where no
// break is looked at. A break, a hang-up or the commodity's quit still ends
// the player, with its temporary folder removed and the failure status.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <string>

#include "tests/player/support/player_run.h"
#include "tests/player/support/temp_dir.h"
#include "tests/player/support/x_display.h"

namespace {

// The sockets of the display's X server in /proc/net/unix: its listening
// ones, and one more for each connection made to it, taken or not (a
// stopped server takes none, and the kernel queues them under its path).
int ServerSockets(const std::string& display) {
  std::ifstream table("/proc/net/unix");
  std::string line, path = "/tmp/.X11-unix/X" + display.substr(1);
  int n = 0;
  while (std::getline(table, line))
    n += line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0;
  return n;
}

TEST(UnansweringServer, ASignalEndsAPlayerWaitingForItsDisplay) {
  XvfbServer server;
  ASSERT_TRUE(server.ready()) << "step: starting Xvfb";
  TempDir dir;
  WriteFileBytes(dir.File("box.zva"), SimpleApplet("DebugPrint(\"shown\")\nWaitLeftMouse()\n", "box.zvs"));
  server.Stop();
  struct Case {
    const char* name;
    int signal;
  };
  // One signal each: the first quit is a close request, which nothing takes
  // while the start waits.
  const Case cases[] = {{"quit", SIGTERM}, {"break", SIGINT}, {"hang-up", SIGHUP}};
  for (const Case& c : cases) {
    std::string scratch = dir.File(c.name);
    mkdir(scratch.c_str(), 0700);
    PlayerLaunch launch;
    launch.args = {dir.File("box.zva"), "-DEBUGDEVICE", "1"};
    launch.env = {"TMPDIR=" + scratch};
    AddPlayerOnDisplay(&launch.env, server.display());
    launch.signal = c.signal;
    launch.repeatSignal = false;
    // Sent once the player has connected and waits for the server's answer
    // (the connections of the cases before stay queued).
    std::string display = server.display();
    const int listening = ServerSockets(display);
    launch.signalReady = [display, listening] { return ServerSockets(display) > listening; };
    launch.deadlineSeconds = 90;
    PlayerRun run = LaunchPlayer(launch);
    EXPECT_EQ(run.status, 10) << c.name << "\n" << run.errors;
    EXPECT_EQ(run.output, "") << c.name;
    EXPECT_NE(run.errors.find("ending at once"), std::string::npos) << c.name << "\n" << run.errors;
    EXPECT_TRUE(IsEmptyDirectory(scratch)) << c.name << ": the temporary folder is left behind";
  }
}

}  // namespace
