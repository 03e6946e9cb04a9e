// The frame a real window manager draws: in a real X server with a window
// manager that frames its windows, a display that fits the screen only
// without its frame silently goes borderless; one that does not fit even
// without asks for a screen of its own; and on a screen of its own the mode
// is chosen for the framed size, or the display goes borderless where only
// its inner size fits the mode.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/display_host.h"
#include "platform/requesters/requester_backend.h"
#include "player/player_state.h"
#include "player/system_open.h"
#include "tests/player/support/environment_setting.h"
#include "tests/player/support/player_run.h"
#include "tests/player/support/temp_dir.h"
#include "tests/player/support/x_display.h"
#include "tools/zvpack/applet_writer.h"
#include "zv_test_programs.h"

namespace {

// The test's X server's display, once it runs.
const char* kDisplay = nullptr;

std::string RunOnX(const std::string& command) { return RunOnDisplay(kDisplay, command); }

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Polls until what() is true, for up to two minutes; false when it never was.
template <typename What>
bool WaitFor(What what) {
  return WaitUntil(what, 120);
}

// openbox on the test's display, started and stopped with the object;
// ready() once it manages the screen and answers frame requests.
class FramingManager {
 public:
  // config: what the configuration holds (openbox's defaults without it:
  // no mouse bindings at all).
  explicit FramingManager(const TempDir& dir, const char* config = "") {
    std::ofstream(dir.File("rc.xml")) << "<?xml version=\"1.0\"?>\n<openbox_config "
                                         "xmlns=\"http://openbox.org/3.4/rc\">" << config << "</openbox_config>\n";
    pid_ = SpawnWithOutput({"openbox", "--config-file", dir.File("rc.xml")},
                           {std::string("DISPLAY=") + kDisplay, "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"});
    ready_ = pid_ > 0 && WaitFor([] {
               return RunOnX("xprop -root _NET_SUPPORTED").find("_NET_REQUEST_FRAME_EXTENTS") != std::string::npos &&
                      RunOnX("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
             });
  }
  ~FramingManager() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (WaitForEnd(pid_) < 0) std::fprintf(stderr, "openbox did not end on SIGTERM\n");
  }
  bool ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

// The frame extents the manager set on a window, "left, right, top, bottom";
// empty while it has set none.
std::string FrameExtents(const std::string& window) {
  std::string line = RunOnX("xprop -id " + window + " _NET_FRAME_EXTENTS");
  size_t at = line.find(" = ");
  return at == std::string::npos ? "" : Trimmed(line.substr(at + 3));
}

// How many pixels of the 8-bit RGB bytes are the colour 0xRRGGBB.
int64_t CountColour(const std::string& rgb, uint32_t colour) {
  int64_t n = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    n += uint32_t(uint8_t(rgb[i]) << 16 | uint8_t(rgb[i + 1]) << 8 | uint8_t(rgb[i + 2])) == colour;
  return n;
}

// One X server and manager for both checks: the player's windows first, then
// the start-up's choices inside this process.
TEST(RealWindowFrame, ADisplayThatFitsOnlyWithoutItsFrameGoesBorderless) {
  XvfbServer x;
  ASSERT_TRUE(x.ready()) << "step: starting Xvfb";
  kDisplay = x.display();
  TempDir dir;
  FramingManager manager(dir);
  ASSERT_TRUE(manager.ready()) << "openbox did not come up on " << kDisplay << " with frame requests";

  // The frame openbox will draw, asked before any window exists.
  int32_t frameW = 0, frameH = 0;
  {
    EnvironmentSetting driver("SDL_VIDEODRIVER", "x11"), display("DISPLAY", kDisplay),
        bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    ASSERT_EQ(OpenSystem(), 0);
    ASSERT_EQ(OpenHostScreen(), 0);
    MeasureWindowFrame(200, 100, 0, &frameW, &frameH);
    CloseSystem();
  }
  ASSERT_GT(frameW, 0) << "no frame estimate from the manager";
  ASSERT_GT(frameH, 0) << "no frame estimate from the manager";

  // The program on windows of three sizes on the 800 x 600 screen.
  struct Case {
    const char* title;
    int32_t width, height;
    bool framed;
  } cases[] = {
      {"ZvFramed", 200, 100, true},
      {"ZvFitsExactly", 800 - frameW, 600 - frameH, true},
      {"ZvTooTall", 800 - frameW, 600 - frameH + 1, false},
      {"ZvWholeScreen", 800, 600, false},
  };
  for (const Case& c : cases) {
    AppletWriter w;
    w.DisplaySize(c.width, c.height).DisplayColor(0x3366CC).Title(c.title).Script(
        CompileForTest("wait(3600, #SECONDS)\n", "f.zvs"));  // ended with a break
    WriteFileBytes(dir.File("f.zva"), w.Build());
    std::vector<std::string> env{"ZV_REQUESTER_ANSWERS=" + dir.File("none.txt"), "ZV_HOST_TRACE=" + dir.File("trace.txt")};
    std::ofstream(dir.File("none.txt")) << "";  // a question would be cancelled
    AddPlayerOnDisplay(&env, kDisplay);
    pid_t player = SpawnWithOutput({ZV_PLAYER_PATH, dir.File("f.zva")}, env, dir.File("out.txt"));
    ASSERT_GT(player, 0);
    ASSERT_NE(AwaitWindowNamed(kDisplay, c.title, 120), 0u) << c.title << ": step: its window";
    // A display that goes borderless may be shown in a window made anew, so
    // the window is looked up by its title again until the manager has set
    // its frame extents: the first one found may be gone by then.
    std::string window;
    EXPECT_TRUE(WaitFor([&] {
      const unsigned long id = AwaitWindowNamed(kDisplay, c.title, 1);
      window = std::to_string(id);
      return id != 0 && !FrameExtents(window).empty();
    })) << c.title << ": step: the frame extents the manager sets on its window";
    std::string extents = FrameExtents(window);
    std::string geometry = RunOnX("xwininfo -id " + window);
    // The whole display shows on the screen once its first frame is there.
    std::string shot = dir.File(std::string(c.title) + ".png");
    int64_t shown = 0;
    EXPECT_TRUE(WaitFor([&] {
      RunOnX("import -window root " + shot);
      shown = CountColour(RunOnX("convert " + shot + " -depth 8 rgb:-"), 0x3366CC);
      return shown == int64_t(c.width) * c.height;
    })) << c.title << ": awaited the whole display on the screen; " << shown << " pixels show\n"
        << RunOnX("xwininfo -id " + window) << ReadFileText(dir.File("trace.txt"));
    int status = EndWithBreak(&player);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.title << " status " << status;
    if (c.framed) {
      EXPECT_NE(extents, "0, 0, 0, 0") << c.title;
    } else {
      EXPECT_EQ(extents, "0, 0, 0, 0") << c.title;
    }
    // The inner size is the display's whatever the frame.
    EXPECT_NE(geometry.find("Width: " + std::to_string(c.width) + "\n"), std::string::npos) << c.title << geometry;
    EXPECT_NE(geometry.find("Height: " + std::to_string(c.height) + "\n"), std::string::npos) << c.title << geometry;
    if (c.framed) {
      // What the manager draws is what it estimated.
      int32_t l = 0, r = 0, t = 0, b = 0;
      ASSERT_EQ(std::sscanf(extents.c_str(), "%d, %d, %d, %d", &l, &r, &t, &b), 4) << extents;
      EXPECT_EQ(l + r, frameW) << c.title;
      EXPECT_EQ(t + b, frameH) << c.title;
    }
  }

  // ChooseScreen itself, with the questions answered: the window fits with
  // its frame, goes borderless, or asks; a screen of its own takes a mode
  // for the framed size, or goes borderless where only the inner size fits
  // (the screen's one mode is 800 x 600).
  struct Choice {
    const char* what;
    int32_t windowed, borderless, bestFit, screenSizes;  // screenSizes: SCRWIDTH = SCRHEIGHT = 0
    bool modeIdOfScreen;
    int32_t width, height;
    const char* answers;
    int code;
    int32_t windowedAfter, borderlessAfter;
    const char* message;  // the question or message shown, or ""
  } choices[] = {
      {"a window that fits with its frame", 1, 0, 0, 0, false, 800 - frameW, 600 - frameH, "", 0, 1, 0, ""},
      {"one pixel wider goes borderless", 1, 0, 0, 0, false, 801 - frameW, 100, "", 0, 1, 1, ""},
      {"one pixel taller goes borderless", 1, 0, 0, 0, false, 100, 601 - frameH, "", 0, 1, 1, ""},
      {"the whole screen goes borderless", 1, 0, 0, 0, false, 800, 600, "", 0, 1, 1, ""},
      {"wider than the screen asks; no ends the start", 1, 0, 0, 0, false, 801, 100, "0\n", 1003, 1, 0,
       "not large enough to display a"},
      {"borderless and too large asks as well", 1, 1, 0, 0, false, 100, 601, "0\n", 1003, 1, 1,
       "not large enough to display a 100x601 window"},
      {"own screen, BESTFIT: no mode holds the frame, the requester's mode holds the inside", 0, 0, 1, 0, false,
       800, 600 - frameH, "800x600\n", 0, 0, 1, ""},
      {"own screen, BESTFIT: a mode that holds the frame", 0, 0, 1, 0, false, 300, 200, "", 0, 0, 0, ""},
      {"own screen of the screen's size holding only the inside", 0, 0, 0, 1, false, 800, 600, "", 0, 0, 1, ""},
      {"MODEID holding only the inside", 0, 0, 0, 0, true, 800, 600, "", 0, 0, 1, ""},
      {"MODEID holding the frame", 0, 0, 0, 0, true, 700, 500, "", 0, 0, 0, ""},
      {"MODEID of a borderless display too small", 0, 1, 0, 0, true, 801, 600, "0\n!cancel\n", 1003, 0, 1,
       "does not match the required screen size (at least 801x600!)"},
  };
  EnvironmentSetting driver("SDL_VIDEODRIVER", "x11"), display("DISPLAY", kDisplay),
      bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"), answers("ZV_REQUESTER_ANSWERS", nullptr);
  ASSERT_EQ(OpenSystem(), 0);
  ASSERT_EQ(OpenHostScreen(), 0);
  const int32_t screenMode = FindScreenMode(800, 600, 0, 0);
  ASSERT_GE(screenMode, 0) << "the screen lists no 800x600 mode";
  for (const Choice& c : choices) {
    zvPlayerState state{};
    SetPlayerDefaults(&state);
    state.windowed = c.windowed;
    state.borderless = c.borderless;
    state.bestFit = c.bestFit;
    if (c.screenSizes) state.screenWidth = state.screenHeight = 0;
    if (c.modeIdOfScreen) state.modeId = uint32_t(screenMode);
    std::ofstream(dir.File("answers.txt")) << c.answers;
    answers.Set(dir.File("answers.txt").c_str());
    RewindScriptedAnswers();
    testing::internal::CaptureStderr();
    int code = ChooseScreen(&state, c.width, c.height);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.code) << c.what << "\n" << said;
    EXPECT_EQ(state.windowed, c.windowedAfter) << c.what;
    EXPECT_EQ(state.borderless, c.borderlessAfter) << c.what;
    if (c.code == 0 && c.windowedAfter == 0) { EXPECT_EQ(state.modeId, uint32_t(screenMode)) << c.what; }
    if (c.message[0] == '\0') EXPECT_EQ(said, "") << c.what;
    else EXPECT_NE(said.find(c.message), std::string::npos) << c.what << "\n" << said;
  }
  answers.Set(nullptr);
  RewindScriptedAnswers();
  CloseSystem();
}

// A FIXED window with borders asks the manager not to move it: its Motif
// hints offer no move function, and openbox, which reads them, no longer
// lists moving among the window's allowed actions. A window that is not
// FIXED keeps it. A drag of the FIXED window's title bar leaves it where it
// is, while the same drag moves the other one (dragged after it, so that
// the manager has handled the drag before the FIXED window is looked at).
TEST(RealWindowFrame, AFixedWindowWithBordersCannotBeMovedByTheManager) {
  XvfbServer x;
  ASSERT_TRUE(x.ready()) << "step: starting Xvfb";
  kDisplay = x.display();
  TempDir dir;
  // A drag of the title bar moves a window.
  FramingManager manager(dir, "<mouse><context name=\"Titlebar\"><mousebind button=\"Left\" action=\"Drag\">"
                              "<action name=\"Move\"/></mousebind></context></mouse>");
  ASSERT_TRUE(manager.ready()) << "openbox did not come up on " << kDisplay;
  struct Case {
    const char* title;
    uint8_t fixed;
    int32_t x;
  } cases[] = {{"ZvFixed", 1, 100}, {"ZvMovable", 0, 450}};
  std::vector<pid_t> players;
  std::vector<std::string> windows;
  for (const Case& c : cases) {
    AppletWriter w;
    w.DisplaySize(200, 100).DisplayColor(0x3366CC).Title(c.title).DisplayPosition(c.x, 200).Setting(19, c.fixed);
    w.Script(CompileForTest("wait(3600, #SECONDS)\n", "f.zvs"));
    WriteFileBytes(dir.File(std::string(c.title) + ".zva"), w.Build());
    std::vector<std::string> env;
    AddPlayerOnDisplay(&env, kDisplay);
    players.push_back(SpawnWithOutput({ZV_PLAYER_PATH, dir.File(std::string(c.title) + ".zva")}, env));
    ASSERT_GT(players.back(), 0);
    std::string window;
    ASSERT_TRUE(WaitFor([&] {
      const unsigned long id = AwaitWindowNamed(kDisplay, c.title, 1);
      window = std::to_string(id);
      return id != 0 && RunOnX("xprop -id " + window + " _NET_WM_ALLOWED_ACTIONS").find("_NET_WM_ACTION_CLOSE") !=
                            std::string::npos;
    })) << c.title << ": step: its window, managed";
    windows.push_back(window);
  }
  // The hints as the server holds them, and what the manager made of them.
  EXPECT_EQ(Trimmed(RunOnX("xprop -id " + windows[0] + " _MOTIF_WM_HINTS")),
            "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x28, 0x1, 0x0, 0x0");
  std::string fixedActions, movableActions;
  EXPECT_TRUE(WaitFor([&] {
    fixedActions = RunOnX("xprop -id " + windows[0] + " _NET_WM_ALLOWED_ACTIONS");
    return fixedActions.find("_NET_WM_ACTION_MOVE") == std::string::npos;
  })) << fixedActions;
  movableActions = RunOnX("xprop -id " + windows[1] + " _NET_WM_ALLOWED_ACTIONS");
  EXPECT_NE(movableActions.find("_NET_WM_ACTION_MOVE"), std::string::npos) << movableActions;

  // The same drag on both title bars: the frame's top strip above the inner area.
  auto position = [&](const std::string& window) {
    std::string info = RunOnX("xwininfo -id " + window);
    int ax = -1, ay = -1;
    size_t at = info.find("Absolute upper-left X:");
    if (at != std::string::npos) std::sscanf(info.c_str() + at, "Absolute upper-left X: %d", &ax);
    at = info.find("Absolute upper-left Y:");
    if (at != std::string::npos) std::sscanf(info.c_str() + at, "Absolute upper-left Y: %d", &ay);
    return std::make_pair(ax, ay);
  };
  auto drag = [&](const std::string& window) {
    auto [ax, ay] = position(window);
    int32_t l = 0, r = 0, t = 0, b = 0;
    std::sscanf(FrameExtents(window).c_str(), "%d, %d, %d, %d", &l, &r, &t, &b);
    const int px = ax + 60, py = ay - t / 2;
    // A user's drag takes its time; a press, moves and release sent at once
    // are often not taken for a drag.
    RunOnX("xdotool mousemove " + std::to_string(px) + " " + std::to_string(py) + " mousedown 1 sleep 0.3 mousemove " +
           std::to_string(px + 20) + " " + std::to_string(py + 20) + " sleep 0.3 mousemove " +
           std::to_string(px + 40) + " " + std::to_string(py + 40) + " sleep 0.3 mouseup 1");
  };
  // Both windows where they were placed (the outer box at x, 200) before a drag.
  for (size_t i = 0; i < windows.size(); i++) {
    std::pair<int, int> at;
    EXPECT_TRUE(WaitFor([&] {
      int32_t l = 0, r = 0, t = 0, b = 0;
      at = position(windows[i]);
      return std::sscanf(FrameExtents(windows[i]).c_str(), "%d, %d, %d, %d", &l, &r, &t, &b) == 4 &&
             at == std::make_pair(int(cases[i].x + l), int(200 + t));
    })) << cases[i].title << ": step: placed; at " << at.first << "," << at.second;
  }
  const auto fixedBefore = position(windows[0]), movableBefore = position(windows[1]);
  // The same drag on both, again until the one that is not FIXED has moved:
  // the manager has then taken such a drag, and the one before it too.
  EXPECT_TRUE(WaitFor([&] {
    drag(windows[0]);
    drag(windows[1]);
    return position(windows[1]) != movableBefore;
  })) << "the drag moves a window that is not FIXED";
  EXPECT_EQ(position(windows[0]), fixedBefore) << "the FIXED window moved";
  for (pid_t& p : players) EndWithBreak(&p);
}

}  // namespace
