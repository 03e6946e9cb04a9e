// Switching the display between a window and full screen on a real X
// server (Xvfb), with and without a window manager: from the moment the
// picture first shows until the last switch is done, every look at the
// screen finds the whole picture on it, and a window that changes its size
// changes its place in the same step; from
// the start to the end, no look finds a window manager's frame around a
// window that covers the screen. A look is one moment: the screen is read
// while the server is grabbed, as often as it answers.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/player/support/player_run.h"
#include "tests/player/support/temp_dir.h"
#include "tests/player/support/wakeups.h"
#include "tests/player/support/x_display.h"
#include "tools/zvpack/applet_writer.h"

namespace {

const int kWidth = 160, kHeight = 100;
// The screen beneath, the display's colour and the two pictures: colours
// no window manager draws.
const uint32_t kBeneath = 0x00FF00, kColour = 0x203040, kFirst = 0xFF00FF, kLast = 0x00FFFF;

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Where a window of the player lies on the screen, with the frame around
// it: the top-level window's place and size.
struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Box&) const = default;
};

// What one look at the screen found.
struct Look {
  long first = 0, last = 0;  // pixels of the first and of the last picture
  bool framedFullScreen = false;  // a frame around a window of the player as large as the screen
  std::map<Window, Box> boxes;    // the player's viewable windows
};

// What the looks found: from the first that showed the first picture
// whole to the first that showed the last picture whole, whether the
// picture was there; from the window's first map to the player's end,
// whether a full-screen window was framed.
struct Looks {
  long counted = 0;  // looks between those two
  long broken = 0;   // of them, looks without either picture whole
  long firstBroken = -1;
  double brokenMs = 0;  // how long the screen was without the picture, all told
  bool sawLast = false;
  Look example;  // the first broken look
  long all = 0;     // looks from the start to the end
  long framed = 0;  // of them, looks with a frame around a full-screen window
  // Between the first picture and the last: a window that changed its size
  // but not its place, or its place but not its size, from one look to the
  // next (a resize asked as one step, carried out in two).
  long halfway = 0;
  std::string halfwayExample;
};

// Whether one of the player's windows as large as the screen lies inside a
// frame larger than itself (a window manager's decoration).
bool FramedFullScreen(Display* d, const std::set<Window>& mine, int screenW, int screenH) {
  for (Window w : mine) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, w, &a) == 0 || a.map_state != IsViewable) continue;
    if (a.width < screenW || a.height < screenH) continue;
    Window top = TopLevelWindowOf(d, w);
    XWindowAttributes f{};
    if (top != None && top != w && XGetWindowAttributes(d, top, &f) != 0 && f.map_state == IsViewable &&
        (f.width != a.width || f.height != a.height)) {
      return true;
    }
  }
  return false;
}

// The player's viewable windows and where their top-level windows lie.
std::map<Window, Box> BoxesOf(Display* d, const std::set<Window>& mine) {
  std::map<Window, Box> boxes;
  for (Window w : mine) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, w, &a) == 0 || a.map_state != IsViewable) continue;
    Window top = TopLevelWindowOf(d, w);
    XWindowAttributes f{};
    if (top != None && XGetWindowAttributes(d, top, &f) != 0) boxes[w] = Box{f.x, f.y, f.width, f.height};
  }
  return boxes;
}

std::string Describe(const Box& b) {
  return std::to_string(b.width) + "x" + std::to_string(b.height) + " at " + std::to_string(b.x) + "," +
         std::to_string(b.y);
}

// One look at the whole screen under a server grab.
Look LookAtScreen(Display* d, const std::set<Window>& mine) {
  Look look;
  Window root = DefaultRootWindow(d);
  XWindowAttributes r{};
  XGrabServer(d);
  XGetWindowAttributes(d, root, &r);
  look.framedFullScreen = FramedFullScreen(d, mine, r.width, r.height);
  look.boxes = BoxesOf(d, mine);
  XImage* image = XGetImage(d, root, 0, 0, unsigned(r.width), unsigned(r.height), AllPlanes, ZPixmap);
  XUngrabServer(d);
  XFlush(d);
  if (image == nullptr) return look;
  // Read straight from the image where its pixels are plain 32-bit words
  // (XGetPixel would make a look take far longer than a flash lasts).
  bool words = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
  for (int y = 0; y < image->height; y++) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(image->data + size_t(y) * size_t(image->bytes_per_line));
    for (int x = 0; x < image->width; x++) {
      uint32_t p = (words ? row[x] : uint32_t(XGetPixel(image, x, y))) & 0xFFFFFF;
      if (p == kFirst) look.first++;
      else if (p == kLast) look.last++;
    }
  }
  XDestroyImage(image);
  return look;
}

// Runs the player until it ends, looking at the screen all the while.
Looks WatchSwitches(const char* display, const std::string& folder, const std::vector<std::string>& args) {
  Looks looks;
  Display* d = XOpenDisplay(display);
  if (d == nullptr) return looks;
  XSetErrorHandler(IgnoreXError);
  Window root = DefaultRootWindow(d);
  XSetWindowBackground(d, root, kBeneath);
  XClearWindow(d, root);
  XSelectInput(d, root, SubstructureNotifyMask);
  XSync(d, False);
  std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy"};
  AddPlayerOnDisplay(&env, display);
  pid_t pid = SpawnPlayerIn(folder, args, env);
  std::set<Window> made, mine, others;
  bool started = false, ended = false;
  long n = 0;
  std::optional<std::chrono::steady_clock::time_point> brokenSince;
  std::map<Window, Box> seen;  // where each window was at the last look
  const long whole = long(kWidth) * kHeight;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (pid > 0 && !ended && std::chrono::steady_clock::now() < deadline) {
    while (XPending(d) > 0) {
      XEvent e{};
      XNextEvent(d, &e);
      if (e.type == CreateNotify) made.insert(e.xcreatewindow.window);
    }
    for (Window w : made)
      if (mine.count(w) == 0 && others.count(w) == 0) {
        unsigned long owner = WindowPidOf(d, w);
        if (owner == static_cast<unsigned long>(pid)) mine.insert(w);
        else if (owner != 0) others.insert(w);
      }
    Look look = LookAtScreen(d, mine);
    auto now = std::chrono::steady_clock::now();
    looks.all++;
    if (look.framedFullScreen) looks.framed++;
    if (!started) started = look.first == whole;
    if (started && !looks.sawLast) {
      n++;
      looks.counted++;
      bool broken = look.first != whole && look.last != whole;
      if (brokenSince && !broken)
        looks.brokenMs += std::chrono::duration<double, std::milli>(now - *brokenSince).count();
      if (broken && !brokenSince) brokenSince = now;
      if (!broken) brokenSince.reset();
      if (broken) {
        looks.broken++;
        if (looks.firstBroken < 0) {
          looks.firstBroken = n;
          looks.example = look;
        }
      }
      for (const auto& [w, box] : look.boxes) {
        auto before = seen.find(w);
        if (before != seen.end() && !(before->second == box)) {
          bool sized = box.width != before->second.width || box.height != before->second.height;
          bool placed = box.x != before->second.x || box.y != before->second.y;
          if (sized != placed && looks.halfway++ == 0)
            looks.halfwayExample = Describe(before->second) + " became " + Describe(box);
        }
        seen[w] = box;
      }
      looks.sawLast = look.last == whole;
    }
    ended = waitpid(pid, nullptr, WNOHANG) == pid;
  }
  if (!ended && pid > 0) WaitForEnd(pid, 1);
  XCloseDisplay(d);
  return looks;
}

std::vector<uint8_t> Applet(const std::string& source) {
  AppletWriter w;
  w.DisplaySize(kWidth, kHeight).DisplayColor(kColour).Title("ZvSwitch").Script(CompileForTest(source, "s.zvs"));
  return w.Build();
}

struct SwitchCase {
  const char* what;
  std::vector<std::string> options;
  std::string switches;  // between the first picture and the last
};

std::string FillScript(uint32_t colour) {
  char line[96];
  std::snprintf(line, sizeof line, "Box(0, 0, %d, %d, $%06X)\n", kWidth, kHeight, unsigned(colour));
  return line;
}

const std::string kToFullScreenAndBack =
    "ChangeDisplaySize(160, 100, 0, 1)\nWait(25)\nChangeDisplaySize(160, 100, 0, 0)\nWait(25)\n";
const std::string kToAWindowAndBack =
    "ChangeDisplaySize(160, 100, 0, 0)\nWait(25)\nChangeDisplaySize(160, 100, 0, 1)\nWait(25)\n";

const std::vector<SwitchCase>& SwitchCases() {
  static const std::vector<SwitchCase> cases = {
      {"a window to full screen and back", {}, kToFullScreenAndBack},
      {"full screen to a window and back", {"-FULLSCREEN"}, kToAWindowAndBack},
      {"a screen of its own to a window and back", {"-OWNSCREEN", "-SCRWIDTH", "0", "-SCRHEIGHT", "0"},
       kToAWindowAndBack},
      {"a fake full screen to full screen and back", {"-FAKEFULLSCREEN"}, kToFullScreenAndBack},
      {"a window over a backdrop to full screen and back", {"-BACKFILL", "COLOR", "-STARTCOLOR", "$402010"},
       kToFullScreenAndBack},
  };
  return cases;
}

void CheckSwitches(const char* display, const char* manager) {
  for (const SwitchCase& c : SwitchCases()) {
    SCOPED_TRACE(std::string(c.what) + manager);
    TempDir dir;
    std::string script = "SetFillStyle(#FILLCOLOR)\n" + FillScript(kFirst) + "Wait(25)\n" + c.switches +
                         FillScript(kLast) + "Wait(25)\n";
    WriteFileBytes(dir.File("s.zva"), Applet(script));
    std::vector<std::string> args = {"s.zva"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Looks looks = WatchSwitches(display, dir.path(), args);
    if (looks.counted == 0) {
      ADD_FAILURE() << "step: the first picture never showed whole";
      continue;
    }
    EXPECT_TRUE(looks.sawLast) << "step: the last picture never showed whole";
    EXPECT_EQ(looks.broken, 0) << "looks without the whole picture: " << looks.broken << " of " << looks.counted
                               << " (first at look " << looks.firstBroken << ": " << looks.example.first
                               << " pixels of the first picture, " << looks.example.last
                               << " of the last); without it for " << looks.brokenMs << " ms in all";
    EXPECT_EQ(looks.halfway, 0) << "windows resized without their move, or moved without their resize: "
                                << looks.halfway << " (first: " << looks.halfwayExample << ")";
    EXPECT_EQ(looks.framed, 0) << "looks with a frame around a full-screen window: " << looks.framed << " of "
                               << looks.all;
  }
}

// Without a window manager, and under openbox.
class ModeSwitch : public ::testing::TestWithParam<bool> {};

TEST_P(ModeSwitch, ThePictureStaysOnTheScreenThroughEverySwitch) {
  XvfbServer x;
  ASSERT_TRUE(x.ready()) << "step: starting Xvfb";
  TempDir home;
  std::unique_ptr<WindowManager> manager;
  if (GetParam()) {
    manager = std::make_unique<WindowManager>(x.display(), home.path());
    ASSERT_TRUE(manager->ready()) << "step: starting openbox";
  }
  CheckSwitches(x.display(), GetParam() ? ", under openbox" : "");
}

INSTANTIATE_TEST_SUITE_P(Desktop, ModeSwitch, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "UnderOpenbox" : "WithoutAWindowManager";
                         });

}  // namespace
