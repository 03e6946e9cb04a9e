// The X server (Xvfb) killed under a running player: the run still ends
// through the player's shutdown. The file the script was writing holds
// every line it wrote, a copy under way leaves nothing behind, the private
// T: folder is gone, the loss is reported on standard error and the player
// exits with a failure status.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/player/support/player_run.h"
#include "tests/player/support/temp_dir.h"
#include "tests/player/support/x_display.h"
#include "tools/zvpack/applet_writer.h"

namespace {

// The script copies a file; at the copy's first status call it fills a file
// of its own and one in T: line by line, then (busy) goes on writing with a
// pause now and then, or waits a minute, until the player ends. The copy's
// replacement file stays open meanwhile.
std::string Script(const TempDir& dir, bool busy) {
  return std::string("busy = ") + (busy ? "1" : "0") + "\n" +
         "OpenFile(1, '" + dir.File("out.txt") + "', #MODE_WRITE)\n" +
         "OpenFile(2, 'T:scratch', #MODE_WRITE)\n"
         "n = 0\n"
         "function status(m)\n"
         "  while 1 do\n"
         "    n = n + 1\n"
         "    WriteLine(1, 'line ' .. n)\n"
         "    WriteLine(2, 'line ' .. n)\n"
         "    if n == 300 then\n"
         "      DebugPrint('writing')\n"
         "      if busy == 0 then Wait(60, #SECONDS) end\n"
         "    end\n"
         "    if n % 100 == 0 then Wait(1, #MILLISECONDS) end\n"
         "  end\n"
         "end\n"
         "CopyFile('" + dir.File("big") + "', '" + dir.File("dest") + "', 'copy', status)\n";
}

// Whether text is "line 1\n" ... "line N\n" for some N >= 1.
bool WholeLines(const std::string& text, int* count) {
  *count = 0;
  size_t at = 0;
  while (at < text.size()) {
    std::string expected = "line " + std::to_string(*count + 1) + "\n";
    if (text.compare(at, expected.size(), expected) != 0) return false;
    at += expected.size();
    ++*count;
  }
  return *count > 0;
}

TEST(LostXServer, KillingTheServerEndsTheRunThroughTheShutdown) {
  for (bool busy : {true, false}) {
    SCOPED_TRACE(busy ? "the script writes" : "the script waits");
    XvfbServer server;
    ASSERT_TRUE(server.ready()) << "step: starting Xvfb";
    TempDir dir, temporary;
    dir.Write("big", std::vector<uint8_t>(100000, 'b'));
    dir.Write("dest/keep", {'k'});
    AppletWriter w;
    w.DisplaySize(64, 48).Title("ZvLost").Script(CompileForTest(Script(dir, busy), "lost.zvs"));
    WriteFileBytes(dir.File("lost.zva"), w.Build());

    PlayerLaunch launch;
    launch.args = {dir.File("lost.zva")};
    AddPlayerOnDisplay(&launch.env, server.display());
    launch.env.push_back("TMPDIR=" + temporary.path());
    launch.waitFor = "writing";
    launch.deadlineSeconds = 120;
    launch.whenReady = [&server] { server.Kill(); };
    PlayerRun run = LaunchPlayer(launch);

    EXPECT_NE(run.status, 128 + SIGKILL) << "step: the player's end after the server was killed";
    EXPECT_NE(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find("The connection to the display server was lost!"), std::string::npos)
        << "step: the report on standard error\n" << run.errors;
    int count = 0;
    EXPECT_TRUE(WholeLines(ReadFileText(dir.File("out.txt")), &count)) << "the written file lost lines";
    EXPECT_GE(count, 300);
    EXPECT_EQ(run.output, "writing\n");
    EXPECT_EQ(DirectoryEntries(dir.File("dest")), std::vector<std::string>{"keep"}) << "the copy left a file";
    EXPECT_TRUE(DirectoryEntries(temporary.path()).empty()) << "T: stayed";
  }
}

}  // namespace
