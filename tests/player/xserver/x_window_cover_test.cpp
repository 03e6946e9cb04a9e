// The player's window on a real X server (Xvfb) shows the display from the
// moment it appears until it goes: over a screen of one colour, no look at
// the window while it is viewable, from its first map to its end, finds
// that colour in it; with and without a window manager.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/player/support/player_run.h"
#include "tests/player/support/temp_dir.h"
#include "tests/player/support/wakeups.h"
#include "tests/player/support/x_display.h"
#include "tools/zvpack/applet_writer.h"

namespace {

// The screen beneath: a colour no case draws.
const uint32_t kBeneath = 0x00FF00;

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Paints the root window (all the screen beneath every window) one colour.
bool PaintRoot(Display* d, uint32_t colour) {
  Window root = DefaultRootWindow(d);
  XSetWindowBackground(d, root, colour);  // the server's 24-bit TrueColor
  XClearWindow(d, root);
  XSync(d, False);
  return true;
}

// What the looks at the player's windows found.
struct Looks {
  long viewable = 0;  // looks at a viewable window of the player
  long beneath = 0;   // of them, looks that found the colour beneath
  long firstBeneath = -1, lastBeneath = -1;  // which looks (by number), -1 none
};

// The colour beneath among the pixels of an image.
bool ShowsBeneath(XImage* image) {
  for (int y = 0; y < image->height; y++)
    for (int x = 0; x < image->width; x++)
      if ((XGetPixel(image, x, y) & 0xFFFFFF) == kBeneath) return true;
  return false;
}

// A window of the player and the top-level window around it (a window
// manager's frame, or itself), with where it lay in that one when last seen.
struct Watched {
  Window top = None;
  int x = 0, y = 0, width = 0, height = 0;
};

// Looks at the player's window while the server is grabbed, so that what
// is asked (viewable? its pixels) is one moment. While it is viewable its
// pixels are read; once it is not, but the frame around it still is, the
// frame's pixels where it lay (the window manager's frame lingers a moment
// after the window has gone from it). Whether there was something to look
// at; in *found whether the colour beneath was among it.
bool LookAt(Display* d, Window w, Watched* seen, bool* found) {
  *found = false;
  XGrabServer(d);
  XWindowAttributes a{};
  XImage* image = nullptr;
  if (XGetWindowAttributes(d, w, &a) != 0 && a.map_state == IsViewable) {
    image = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    Window top = TopLevelWindowOf(d, w), child = None;
    int x = 0, y = 0;
    if (top != None && XTranslateCoordinates(d, w, top, 0, 0, &x, &y, &child))
      *seen = Watched{top, x, y, a.width, a.height};
  } else if (seen->top != None && seen->top != w) {
    XWindowAttributes f{};
    if (XGetWindowAttributes(d, seen->top, &f) != 0 && f.map_state == IsViewable && seen->x >= 0 && seen->y >= 0 &&
        seen->x + seen->width <= f.width && seen->y + seen->height <= f.height)
      image = XGetImage(d, seen->top, seen->x, seen->y, unsigned(seen->width), unsigned(seen->height), AllPlanes,
                        ZPixmap);
  }
  XUngrabServer(d);
  XFlush(d);
  if (image == nullptr) return false;
  *found = ShowsBeneath(image);
  XDestroyImage(image);
  return true;
}

// Runs the player (its arguments after the applet) until it ends by
// itself, looking at every window of its own that is viewable, as often as
// the server answers.
Looks WatchPlayer(const char* display, const std::string& folder, const std::vector<std::string>& args) {
  Looks looks;
  Display* d = XOpenDisplay(display);
  if (d == nullptr) return looks;
  XSetErrorHandler(IgnoreXError);
  PaintRoot(d, kBeneath);
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy"};
  AddPlayerOnDisplay(&env, display);
  pid_t pid = SpawnPlayerIn(folder, args, env);
  std::set<Window> made, others;
  std::map<Window, Watched> mine;
  long look = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline && pid > 0) {
    while (XPending(d) > 0) {
      XEvent e{};
      XNextEvent(d, &e);
      if (e.type == CreateNotify) made.insert(e.xcreatewindow.window);
    }
    for (Window w : made) {
      if (others.count(w) != 0) continue;
      if (mine.count(w) == 0) {
        // Its process is known once it is viewable (it is set before the map).
        XWindowAttributes a{};
        if (XGetWindowAttributes(d, w, &a) == 0 || a.map_state != IsViewable) continue;
        if (WindowPidOf(d, w) != static_cast<unsigned long>(pid)) {
          others.insert(w);
          continue;
        }
        mine[w] = Watched{};
      }
      bool found = false;
      if (!LookAt(d, w, &mine[w], &found)) continue;
      look++;
      looks.viewable++;
      if (found) {
        looks.beneath++;
        if (looks.firstBeneath < 0) looks.firstBeneath = look;
        looks.lastBeneath = look;
      }
    }
    if (ended) break;
    // The windows it leaves are looked at once more after its end.
    ended = waitpid(pid, nullptr, WNOHANG) == pid;
    if (!ended) usleep(500);
  }
  if (!ended && pid > 0) WaitForEnd(pid, 1);
  XCloseDisplay(d);
  return looks;
}

std::vector<uint8_t> Applet(const std::string& title, uint32_t colour, const std::string& source) {
  AppletWriter w;
  w.DisplaySize(160, 100).DisplayColor(colour).Title(title).Script(CompileForTest(source, "c.zvs"));
  return w.Build();
}

struct CoverCase {
  const char* what;
  std::vector<std::string> options;
  uint32_t colour;
  std::string script;
};

// The script computes before it draws (its first picture comes late), draws,
// shows it a moment and ends by itself.
const std::string kComputesFirst =
    "local n = 0\nfor i = 1, 300000 do n = n + i end\n"
    "SetFillStyle(#FILLCOLOR)\nBox(20, 20, 60, 40, $FF00FF)\nWait(20)\n";

const std::vector<CoverCase>& CoverCases() {
  static const std::vector<CoverCase> cases = {
      {"a window", {}, 0x203040, kComputesFirst},
      {"a borderless window", {"-BORDERLESS"}, 0xFFFFFF, kComputesFirst},
      {"a black display", {}, 0x000000, "Wait(10)\n"},
      {"a screen of its own", {"-OWNSCREEN", "-SCRWIDTH", "0", "-SCRHEIGHT", "0"}, 0x203040, kComputesFirst},
      {"a window over a backdrop", {"-BACKFILL", "COLOR", "-STARTCOLOR", "$402010"}, 0x203040, kComputesFirst},
      {"a sizeable window that hides and shows again", {"-SIZEABLE"}, 0x203040,
       "Wait(10)\nHideDisplay()\nWait(10)\nShowDisplay()\nWait(10)\n"},
  };
  return cases;
}

void CheckCases(const char* display, const char* manager) {
  int n = 0;
  for (const CoverCase& c : CoverCases()) {
    SCOPED_TRACE(std::string(c.what) + manager);
    TempDir dir;
    WriteFileBytes(dir.File("c.zva"), Applet("ZvCover" + std::to_string(++n), c.colour, c.script));
    std::vector<std::string> args = {"c.zva"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Looks looks = WatchPlayer(display, dir.path(), args);
    EXPECT_GT(looks.viewable, 0) << "step: looking at the window";
    EXPECT_EQ(looks.beneath, 0) << "looks that found the screen beneath in the window: " << looks.beneath << " of "
                                << looks.viewable << " (first " << looks.firstBeneath << ", last "
                                << looks.lastBeneath << ")";
  }
}

TEST(WindowCover, TheWindowNeverShowsWhatLiesBeneathIt) {
  XvfbServer x;
  ASSERT_TRUE(x.ready()) << "step: starting Xvfb";
  CheckCases(x.display(), "");
}

TEST(WindowCover, TheWindowNeverShowsWhatLiesBeneathItUnderAWindowManager) {
  XvfbServer x;
  ASSERT_TRUE(x.ready()) << "step: starting Xvfb";
  TempDir home;
  WindowManager manager(x.display(), home.path());
  ASSERT_TRUE(manager.ready()) << "step: starting openbox";
  CheckCases(x.display(), ", under openbox");
}

}  // namespace
