// A player whose X server stops answering, while the player starts or while
// its script runs: the X library waits in its own code for a reply that
// never comes, where no break is looked at. A break, a hang-up or the
// commodity's quit still ends the player, with its temporary folder removed
// and the failure status.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

// The same signals while the script runs, idle or drawing: the server is
// stopped once the script has begun (its marker file), then the signal
// goes. The server answers again after the test.
TEST(UnansweringServer, ASignalEndsAPlayerWhoseServerStopsMidRun) {
  XvfbServer server;
  ASSERT_TRUE(server.ready()) << "step: starting Xvfb";
  TempDir dir;
  const std::string marker = "OpenFile(9, \"ready\", #MODE_WRITE)\nCloseFile(9)\n";
  struct Applet {
    const char* name;
    std::string source;
  };
  const Applet applets[] = {
      {"idle", marker + "WaitLeftMouse()\nDebugPrint(\"ran on\")\n"},
      {"drawing", "SetFillStyle(#FILLCOLOR)\n" + marker +
                      "local n = 0\n"
                      "while 1 do\n"
                      "  n = n + 1\n"
                      "  Box(n % 200, 10, 40, 30, n % 256)\n"
                      "end\n"},
  };
  struct Case {
    const char* name;
    int signal;
  };
  const Case cases[] = {{"quit", SIGTERM}, {"break", SIGINT}, {"hang-up", SIGHUP}};
  for (const Applet& applet : applets) {
    for (const Case& c : cases) {
      std::string what = std::string(applet.name) + ", " + c.name;
      // The script's marker lands beside its applet.
      std::string folder = dir.File(std::string(applet.name) + "-" + c.name);
      std::string scratch = folder + "/tmp";
      mkdir(folder.c_str(), 0700);
      mkdir(scratch.c_str(), 0700);
      WriteFileBytes(folder + "/run.zva", SimpleApplet(applet.source, applet.name));
      PlayerLaunch launch;
      launch.args = {folder + "/run.zva", "-DEBUGDEVICE", "1"};
      launch.env = {"TMPDIR=" + scratch};
      AddPlayerOnDisplay(&launch.env, server.display());
      launch.signal = c.signal;
      launch.repeatSignal = false;
      std::string ready = folder + "/ready";
      launch.signalReady = [ready] { return access(ready.c_str(), F_OK) == 0; };
      launch.whenReady = [&server] { server.Stop(); };
      launch.deadlineSeconds = 90;
      PlayerRun run = LaunchPlayer(launch);
      std::string state = server.Describe();
      server.Continue();
      EXPECT_EQ(run.status, 10) << what << " (" << state << ")\n" << run.errors;
      EXPECT_EQ(run.output, "") << what;
      EXPECT_NE(run.errors.find("ending at once"), std::string::npos) << what << "\n" << run.errors;
      EXPECT_TRUE(IsEmptyDirectory(scratch)) << what << ": the temporary folder is left behind";
    }
  }
}

// A script that has taken every descriptor the player may have, and then
// a server that stops answering: the forced end still removes the
// temporary folder, with descriptors kept for that from the start.
TEST(UnansweringServer, AForcedEndRemovesTheTemporaryFolderWithTheDescriptorTableFull) {
  XvfbServer server;
  ASSERT_TRUE(server.ready()) << "step: starting Xvfb";
  TempDir dir;
  const std::string source =
      "ExitOnError(False)\n"
      "local n = 100\n"
      "local failed = 0\n"
      "while failed == 0 do\n"
      "  OpenFile(n, \"run.zva\")\n"
      "  failed = GetLastError()\n"
      "  n = n + 1\n"
      "end\n"
      // One freed for the marker, then taken again.
      "CloseFile(n - 2)\n"
      "OpenFile(9, \"ready\", #MODE_WRITE)\n"
      "CloseFile(9)\n"
      "OpenFile(n - 2, \"run.zva\")\n"
      "DebugPrint(failed)\n"
      "WaitLeftMouse()\n";
  std::string scratch = dir.File("tmp");
  mkdir(scratch.c_str(), 0700);
  WriteFileBytes(dir.File("run.zva"), SimpleApplet(source, "full.zvs"));
  PlayerLaunch launch;
  launch.args = {dir.File("run.zva"), "-DEBUGDEVICE", "1"};
  launch.env = {"TMPDIR=" + scratch};
  AddPlayerOnDisplay(&launch.env, server.display());
  launch.wrapper = {"/usr/bin/prlimit", "--nofile=256", "--"};
  launch.signal = SIGTERM;
  launch.repeatSignal = false;
  std::string ready = dir.File("ready");
  launch.signalReady = [ready] { return access(ready.c_str(), F_OK) == 0; };
  launch.whenReady = [&server] { server.Stop(); };
  launch.deadlineSeconds = 90;
  PlayerRun run = LaunchPlayer(launch);
  server.Continue();
  EXPECT_EQ(run.status, 10) << run.errors;
  EXPECT_NE(run.errors.find("ending at once"), std::string::npos) << run.errors;
  EXPECT_TRUE(IsEmptyDirectory(scratch)) << "the temporary folder is left behind";
}

}  // namespace
