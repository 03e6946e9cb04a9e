// The icon of a hidden display in a real X server's system tray: a tray of
// the test's own owns the selection and embeds what asks to be docked; the
// icon bears the applet's name and picture, and a double click on it shows
// the display again.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/player/support/icon_writer.h"
#include "tests/player/support/player_run.h"
#include "tests/player/support/temp_dir.h"
#include "tests/player/support/x_display.h"
#include "tools/zvpack/applet_writer.h"
#include "zv_test_programs.h"

namespace {

// The test's X server's display, once it runs.
const char* TestDisplay = nullptr;

std::string RunOnX(const std::string& command) { return RunOnDisplay(TestDisplay, command); }


std::string ReadText(const std::string& path) {
  std::ifstream f(path);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Errors of the tray's requests (a window that went meanwhile) are no end
// of the test.
int IgnoreTrayError(Display*, XErrorEvent*) { return 0; }

// A minimal system tray: owns "_NET_SYSTEM_TRAY_S0" and embeds the window
// of a dock request into its own 40 x 40 window at (100, 100).
struct TinyTray {
  TinyTray() {
    d = XOpenDisplay(TestDisplay);
    if (d == nullptr) return;
    XSetErrorHandler(IgnoreTrayError);
    Window root = DefaultRootWindow(d);
    tray = XCreateSimpleWindow(d, root, 100, 100, 40, 40, 0, 0, 0x505050);
    XMapWindow(d, tray);
    XSetSelectionOwner(d, XInternAtom(d, "_NET_SYSTEM_TRAY_S0", False), tray, CurrentTime);
    XSync(d, False);
  }
  ~TinyTray() {
    if (d != nullptr) XCloseDisplay(d);
  }
  // Waits up to a minute for a dock request and embeds its window; 0
  // without one.
  Window AwaitDock() {
    Atom opcode = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
    Window icon = 0;
    WaitUntil([&] {
      while (icon == 0 && XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == ClientMessage && e.xclient.message_type == opcode && e.xclient.data.l[1] == 0)
          icon = Window(e.xclient.data.l[2]);
      }
      return icon != 0;
    });
    if (icon == 0) return 0;
    XReparentWindow(d, icon, tray, 4, 4);
    XResizeWindow(d, icon, 32, 32);
    XMapRaised(d, icon);
    XSync(d, False);
    return icon;
  }
  // A configure event of the given size that the server never made.
  void SendFakeSize(Window icon, int width, int height) {
    XEvent e{};
    e.xconfigure.type = ConfigureNotify;
    e.xconfigure.event = icon;
    e.xconfigure.window = icon;
    e.xconfigure.width = width;
    e.xconfigure.height = height;
    XSendEvent(d, icon, False, StructureNotifyMask, &e);
    XSync(d, False);
  }
  // The window's name as the tray would show it (_NET_WM_NAME).
  std::string NameOf(Window w) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 256, False,
                           XInternAtom(d, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
      name.assign(reinterpret_cast<char*>(data), count);
      XFree(data);
    }
    return name;
  }
  Display* d = nullptr;
  Window tray = 0;
};

// The longest gap, in the server's milliseconds, between the two clicks of
// a double click on the icon.
const unsigned long kDoubleClickMs = 500;

// The player on a 64 x 40 applet waiting an hour (it is ended with a break),
// tracing its host events.
struct Player {
  Player(const TempDir& dir, AppletWriter w) {
    w.DisplaySize(64, 40).DisplayColor(0x208040).Script(CompileForTest("wait(3600, #SECONDS)\n", "t.zvs"));
    WriteFileBytes(dir.File("t.zva"), w.Build());
    trace = dir.File("trace.txt");
    pid = SpawnWithOutput({ZV_PLAYER_PATH, dir.File("t.zva")},
                          {"SDL_VIDEODRIVER=x11", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent",
                           std::string("DISPLAY=") + TestDisplay, "ZV_HOST_TRACE=" + trace});
  }
  ~Player() { EndWithBreak(&pid); }
  // Waits up to a minute for the trace to hold text.
  bool Traced(const std::string& text) {
    return WaitUntil([&] { return ReadText(trace).find(text) != std::string::npos; });
  }
  // Whether the player still runs.
  bool Running() { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
  pid_t pid = -1;
  std::string trace;
};

// The picture's pixels as 8-bit RGB bytes.
std::string Pixels(const std::string& png) { return RunOnX("convert " + png + " -depth 8 rgb:-"); }

bool HasColour(const std::string& rgb, uint32_t colour) {
  const char c[3] = {char(colour >> 16), char(colour >> 8), char(colour)};
  for (size_t i = 0; i + 3 <= rgb.size(); i += 3)
    if (rgb.compare(i, 3, c, 3) == 0) return true;
  return false;
}

// The applet's icon beside it: a 16 x 8 picture, left half white (2),
// right half blue (3).
void WriteAppletIcon(const TempDir& dir) {
  IconSpec icon;
  icon.width = 16;
  icon.height = 8;
  for (int i = 0; i < 16 * 8; i++) icon.pixels.push_back(i % 16 < 8 ? 2 : 3);
  WriteFileBytes(dir.File("t.zva.info"), WriteIcon(icon));
}

// One X server for all cases: a second test would race for the display.
TEST(TrayIcon, AHiddenDisplayDocksANamedIconAndADoubleClickShowsItAgain) {
  XvfbServer x;
  ASSERT_TRUE(x.ready()) << "step: starting Xvfb";
  TestDisplay = x.display();

  {
    SCOPED_TRACE("without a tray the display is minimised and comes back by the commodity");
    TempDir dir;
    Player player(dir, std::move(AppletWriter().Title("NoTray")));
    ASSERT_GT(player.pid, 0);
    ASSERT_NE(AwaitWindowNamed(TestDisplay, "NoTray"), 0u) << "step: the window NoTray";
    kill(player.pid, SIGUSR1);
    ASSERT_TRUE(player.Traced("hide\n")) << ReadText(player.trace);
    EXPECT_EQ(ReadText(player.trace).find("tray "), std::string::npos);
    kill(player.pid, SIGUSR2);
    EXPECT_TRUE(player.Traced("event showwindow 0 0 0\nshow\n")) << ReadText(player.trace);
  }

  TinyTray tray;
  ASSERT_NE(tray.d, nullptr);
  struct Case {
    const char* what;
    AppletWriter applet;
    const char* window;  // the display window's title, to find it
    const char* label;
    bool ownIcon;
  };
  std::vector<Case> cases;
  cases.push_back({"the applet's name", std::move(AppletWriter().Title("TrayTitle").Text(11, "Tray \xE9 Name")),
                   "TrayTitle", "Tray \xC3\xA9 Name", true});
  cases.push_back({"no name: the window title", std::move(AppletWriter().Title("OnlyTitle")), "OnlyTitle",
                   "OnlyTitle", false});
  cases.push_back({"no name, a borderless window: Zorvane",
                   std::move(AppletWriter().Title("Frameless").Setting(18, 1)), "Frameless", "Zorvane", false});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.ownIcon) WriteAppletIcon(dir);
    Player player(dir, std::move(c.applet));
    ASSERT_GT(player.pid, 0);
    Window display = AwaitWindowNamed(TestDisplay, c.window);
    ASSERT_NE(display, 0u) << "step: the window " << c.window;
    kill(player.pid, SIGUSR1);
    Window icon = tray.AwaitDock();
    ASSERT_NE(icon, 0u) << "step: the dock request\n" << ReadText(player.trace);
    EXPECT_EQ(tray.NameOf(icon), c.label);
    ASSERT_TRUE(player.Traced("hide\n")) << "step: the hide";
    EXPECT_TRUE(WaitUntil([&] { return !WindowViewable(TestDisplay, display); })) << "the display window is still shown";

    // The icon's picture, once the player has drawn it.
    std::string shot = dir.File("icon.png"), rgb;
    uint32_t expected = c.ownIcon ? 0xFFFFFF : 0x3B67A2;
    WaitUntil([&] {
      RunOnX("import -window " + std::to_string(icon) + " " + shot);
      rgb = Pixels(shot);
      return HasColour(rgb, expected);
    });
    EXPECT_TRUE(HasColour(rgb, expected)) << "the icon does not show its picture";
    if (c.ownIcon) {
      EXPECT_TRUE(HasColour(rgb, 0x3B67A2));
    }
    if (const char* keep = std::getenv("ZV_KEEP_TRAY_SHOTS")) RunOnX("cp " + shot + " " + keep + "/" + c.window + ".png");

    // One click is not enough; a double click shows the display.
    RunOnX("xdotool mousemove --window " + std::to_string(icon) + " 16 16 click 1");
    // The next clicks count as new ones once the server's clock, which
    // stamps them, has passed the double-click time since this one.
    const unsigned long clicked = ServerTime(TestDisplay);
    ASSERT_NE(clicked, 0u) << "step: the server's time after the single click";
    EXPECT_TRUE(WaitUntil([&] { return ServerTime(TestDisplay) - clicked > kDoubleClickMs; }))
        << "step: the server's clock passing the double-click time";
    EXPECT_EQ(ReadText(player.trace).find("event showwindow 0 0 0"), std::string::npos);
    RunOnX("xdotool mousemove --window " + std::to_string(icon) + " 16 16 click --repeat 2 --delay 80 1");
    EXPECT_TRUE(player.Traced("event showwindow 0 0 0\nshow\n")) << ReadText(player.trace);
    // Shown again (possibly as a window made anew).
    EXPECT_NE(AwaitWindowNamed(TestDisplay, c.window), 0u) << "the display window did not come back";
  }

  // A hostile tray: configure events it makes up, of the largest sizes an
  // event can carry, and a real resize as large as the server allows. The
  // icon's picture stays a few hundred pixels at most, and the player keeps
  // answering: a double click afterwards shows the display.
  {
    SCOPED_TRACE("a tray that lies about the icon's size");
    TempDir dir;
    Player player(dir, std::move(AppletWriter().Title("Hostile")));
    ASSERT_NE(AwaitWindowNamed(TestDisplay, "Hostile"), 0u) << "step: the window Hostile";
    kill(player.pid, SIGUSR1);
    Window icon = tray.AwaitDock();
    ASSERT_NE(icon, 0u) << "step: the dock request";
    ASSERT_TRUE(player.Traced("hide\n")) << "step: the hide";
    tray.SendFakeSize(icon, 32767, 32767);
    tray.SendFakeSize(icon, 65535, 65535);
    XResizeWindow(tray.d, icon, 32767, 32767);
    XSync(tray.d, False);
    RunOnX("xdotool mousemove --window " + std::to_string(icon) + " 16 16 click --repeat 2 --delay 80 1");
    EXPECT_TRUE(player.Traced("event showwindow 0 0 0\nshow\n")) << "step: the show after the false sizes\n"
                                                          << ReadText(player.trace);
    EXPECT_TRUE(player.Running()) << "the player ended";
  }

  // A tray that asks for a 32-bit visual: the icon cannot borrow its
  // background and brings its own.
  XVisualInfo argb{};
  if (XMatchVisualInfo(tray.d, DefaultScreen(tray.d), 32, TrueColor, &argb)) {
    SCOPED_TRACE("an ARGB tray");
    unsigned long id = argb.visualid;
    XChangeProperty(tray.d, tray.tray, XInternAtom(tray.d, "_NET_SYSTEM_TRAY_VISUAL", False), XA_VISUALID, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&id), 1);
    XSync(tray.d, False);
    TempDir dir;
    Player player(dir, std::move(AppletWriter().Title("Argb")));
    ASSERT_NE(AwaitWindowNamed(TestDisplay, "Argb"), 0u) << "step: the window Argb";
    kill(player.pid, SIGUSR1);
    Window icon = tray.AwaitDock();
    ASSERT_NE(icon, 0u) << "step: the dock request";
    std::string shot = dir.File("icon.png"), rgb;
    WaitUntil([&] {
      RunOnX("import -window " + std::to_string(icon) + " " + shot);
      rgb = Pixels(shot);
      return HasColour(rgb, 0x3B67A2);
    });
    EXPECT_TRUE(HasColour(rgb, 0x959595));
    EXPECT_FALSE(HasColour(rgb, 0x505050)) << "the tray's background shows through";
  }
}

}  // namespace
