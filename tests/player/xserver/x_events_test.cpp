// The real program in a real X server: key presses and mouse clicks made
// with xdotool reach the script's handlers and buttons, and the script ends
// by itself.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/player/support/player_run.h"
#include "tests/player/support/x_display.h"
#include "tools/zvpack/applet_writer.h"
#include "zv_test_programs.h"


namespace {

// The test's X server's display, once it runs.
const char* TestDisplay = nullptr;

// Runs a shell command on the test's X server, so it works only once the test has set TestDisplay.
std::string RunOnX(const std::string& command) { return RunOnDisplay(TestDisplay, command); }

// The script prints every key and mouse event it gets; "q" or the timeout sets done, which ends
// the WaitEvent loop so the script ends by itself. Button 1 covers the window's 20 x 20 corner, so
// a click at 5, 6 reaches both the handler and the button, while one at 50, 40 reaches only the
// handler.
const char* kScript = R"(
function key(m) DebugPrint("key", m.key) if m.key == "q" then done = 1 end end
function mdown(m) DebugPrint("mouse down") end
function down(m) DebugPrint("down", m.id, m.mousedown) end
function up(m) DebugPrint("up", m.id, m.mousedown) end
InstallEventHandler({onkeydown = key, onmousedown = mdown})
MakeButton(1, #SIMPLEBUTTON, 0, 0, 20, 20, {onmousedown = down, onmouseup = up})
done = 0
SetTimeout(1, function() DebugPrint("gave up") done = 1 end, 240000)
DebugPrint("ready")
while done == 0 do WaitEvent() end
DebugPrint("end")
)";

TEST(RealWindowEvents, KeysAndClicksReachTheScriptsCallbacks) {
  XvfbServer server;
  ASSERT_TRUE(server.ready()) << "step: starting Xvfb";
  TestDisplay = server.display();

  TempDir dir;
  AppletWriter w;
  w.DisplaySize(80, 60).Title("ZvEvents").Script(CompileForTest(kScript, "x.zvs"));
  WriteFileBytes(dir.File("x.zva"), w.Build());
  // The environment points the player's SDL at the test's server and its session bus at nothing.
  pid_t player = SpawnWithOutput({ZV_PLAYER_PATH, dir.File("x.zva")},
                       {"SDL_VIDEODRIVER=x11", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent",
                        std::string("DISPLAY=") + TestDisplay},
                       dir.File("out.txt"));
  ASSERT_GT(player, 0);
  unsigned long id = AwaitWindowNamed(TestDisplay, "ZvEvents");
  std::string window = id != 0 ? std::to_string(id) : "";
  // Input is sent only after "ready", so no event comes before the handlers and the button exist.
  EXPECT_TRUE(WaitUntil([&] { return ReadFileText(dir.File("out.txt")).find("ready") != std::string::npos; }))
      << "step: the script's ready";
  EXPECT_FALSE(window.empty()) << "step: the window named ZvEvents";
  // What xdotool says of a failure goes with the test's.
  std::string said;
  // A single xdotool call keeps the order: a synced focus so the keys reach this window, then b, a
  // click on the button, a click beside it, and q. The "; true" keeps a failing xdotool from
  // stopping here, and 2>&1 keeps its words for the report.
  if (!window.empty())
    said = RunOnX("xdotool windowfocus --sync " + window + " key b mousemove --window " + window +
                  " 5 6 click 1 mousemove --window " + window + " 50 40 click 1 key q 2>&1; true");

  // No break is sent: the "q" key has to end the script by itself.
  int status = WaitForEnd(player, 300);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The handler's "mouse down" comes before the button's down and up, and the second click gives
  // only "mouse down".
  EXPECT_EQ(ReadFileText(dir.File("out.txt")),
            "ready\nkey b\nmouse down\ndown 1 1\nup 1 0\nmouse down\nkey q\nend\n")
      << "xdotool said: " << said;
}

}  // namespace
