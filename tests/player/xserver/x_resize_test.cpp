// Resizing on a real X server (Xvfb), with and without a window manager
// (openbox), watched by reading the window back from the server over and
// over while the size changes:
// - ChangeDisplaySize shows the new picture in the window's first look at
//   the new size, already at its final, centred place: never white, black,
//   the old picture in a larger window, nor the new size at the old place;
// - a window resized by hand never shows a colour the display does not have;
// - the bottom-right corner of a -BORDERLESS -SIZEABLE window resizes it,
//   and the script gets its SizeWindow events;
// - a fast drag of the corner or the strip ends where the button was let go;
// - a click in a window moved under a pointer that stayed is where the
//   pointer is in the window now.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/player/support/player_run.h"
#include "tests/player/support/temp_dir.h"
#include "tests/player/support/wakeups.h"
#include "tests/player/support/x_connection.h"
#include "tests/player/support/x_display.h"
#include "tools/zvpack/applet_writer.h"
#include "zv_test_programs.h"

namespace {

const char* TestDisplay = nullptr;
enum { kWidth = 160, kHeight = 100, kScreenW = 800, kScreenH = 600 };
// The display's colour (left half) and the box drawn over its right half:
// neither white nor black, so that such pixels stand out.
const uint32_t kLeft = 0x203040, kRight = 0x60A020;
// A pixel the window's frame hides.
const uint32_t kHidden = 0xFF000000;

// One look at the window: its size, its place on the screen and its pixels
// as 0xRRGGBB values row after row (none when it could not be read), kHidden
// where its frame hides it.
struct Look {
  int width = 0, height = 0, x = 0, y = 0;
  int clipRight = 1 << 30, clipBottom = 1 << 30;  // where the frame cuts the window off, if it does
  std::vector<uint32_t> pixels;
  std::string Size() const { return std::to_string(width) + "x" + std::to_string(height); }
  std::string Place() const { return std::to_string(x) + "," + std::to_string(y); }
};

// The server is held for the look, so that its size, place and pixels are
// those of one moment.
Look LookAt(Display* d, Window w) {
  Look look;
  XGrabServer(d);
  XWindowAttributes a{};
  XImage* image = nullptr;
  if (XGetWindowAttributes(d, w, &a) != 0 && a.map_state == IsViewable) {
    Window child = None;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &look.x, &look.y, &child);
    image = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    // A window manager's frame may be smaller than the window for a moment:
    // what it cuts off does not show on the screen.
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    XWindowAttributes frame{};
    if (XQueryTree(d, w, &root, &parent, &children, &count) != 0 && parent != root &&
        XGetWindowAttributes(d, parent, &frame) != 0) {
      look.clipRight = frame.width - a.x;
      look.clipBottom = frame.height - a.y;
    }
    if (children != nullptr) XFree(children);
  }
  XUngrabServer(d);
  XFlush(d);
  if (image == nullptr) return look;
  look.width = image->width;
  look.height = image->height;
  look.pixels.reserve(size_t(image->width) * size_t(image->height));
  for (int y = 0; y < image->height; y++)
    for (int x = 0; x < image->width; x++) {
      bool hidden = x >= look.clipRight || y >= look.clipBottom;
      look.pixels.push_back(hidden ? kHidden : uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
    }
  XDestroyImage(image);
  return look;
}

// A PNG's pixels as 0xRRGGBB values, read with ImageMagick.
std::vector<uint32_t> FilePixels(const std::string& png) {
  std::string rgb = RunOnDisplay(TestDisplay, "convert " + png + " -depth 8 rgb:-");
  std::vector<uint32_t> out;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    out.push_back(uint32_t(uint8_t(rgb[i])) << 16 | uint32_t(uint8_t(rgb[i + 1])) << 8 | uint8_t(rgb[i + 2]));
  return out;
}

// The display's picture is a background picture of its own (the display's
// resizes scale the background picture shown, not what was drawn on it).
const char* kPicture =
    "SetFillStyle(#FILLCOLOR)\nCreateBrush(1, 160, 100, $203040)\nSelectBrush(1)\n"
    "Box(80, 0, 80, 100, $60A020)\nEndSelect()\nBrushToBGPic(1, 2)\nDisplayBGPic(2)\n";

std::vector<uint8_t> Applet(const std::string& title, const std::string& source) {
  AppletWriter w;
  w.DisplaySize(kWidth, kHeight).DisplayColor(kLeft).DisplayPosition(30, 40).Title(title).Script(
      CompileForTest(source, "r.zvs"));
  return w.Build();
}

// Each test on an X server of its own, without a window manager and under
// openbox.
class ResizedWindow : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ready()) << "step: starting Xvfb";
    TestDisplay = server.display();
    if (GetParam()) {
      manager = std::make_unique<WindowManager>(TestDisplay, dir.path());
      ASSERT_TRUE(manager->ready()) << "step: starting openbox";
    }
  }
  XvfbServer server;
  TempDir dir;
  std::unique_ptr<WindowManager> manager;
};

// How many pixels of the look are neither of the display's two colours.
long ForeignPixels(const Look& look) {
  long n = 0;
  for (uint32_t p : look.pixels) n += p != kLeft && p != kRight && p != kHidden;
  return n;
}

// Whether a window of that size (inner area) lies in the middle of the
// screen, give or take what a frame around it adds.
bool Centred(const Look& look) {
  int dx = look.x + look.width / 2 - kScreenW / 2, dy = look.y + look.height / 2 - kScreenH / 2;
  return dx >= -30 && dx <= 30 && dy >= -30 && dy <= 30;
}

// The display grows from 160 x 100 to 320 x 200 and shrinks back, each step
// when the test has made a file the script waits for. Every look at the
// window must show exactly the picture of its size (the player's own,
// headless) and, at the new size, the place where the window ends up,
// centred on the screen.
TEST_P(ResizedWindow, ChangeDisplaySizeShowsTheNewPictureAtOnce) {
  auto Step = [](const char* wait, const char* change, const char* marker) {
    return std::string("repeat Wait(1) until Exists(\"") + wait + "\")\n" + change + "\nOpenFile(9, \"" + marker +
           "\", #MODE_WRITE)\nCloseFile(9)\n";
  };
  std::string script = std::string(kPicture) + "OpenFile(9, \"ready\", #MODE_WRITE)\nCloseFile(9)\n" +
                       Step("go", "ChangeDisplaySize(320, 200)", "grown") +
                       Step("back", "ChangeDisplaySize(160, 100)", "shrunk");

  // The player's own pictures after each step, headless (the files it
  // waits for are there from the start).
  std::vector<uint32_t> grown, shrunk;
  for (int steps = 1; steps <= 2; steps++) {
    TempDir ref;
    for (const char* f : {"go", "back"}) WriteFileBytes(ref.File(f), {});
    std::string s = std::string(kPicture) + Step("go", "ChangeDisplaySize(320, 200)", "grown") +
                    (steps == 2 ? Step("back", "ChangeDisplaySize(160, 100)", "shrunk") : "");
    WriteFileBytes(ref.File("ref.zva"), Applet("ZvRef", s));
    PlayerLaunch reference;
    reference.args = {ref.File("ref.zva")};
    reference.cwd = ref.path();
    reference.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ZV_DUMP_DISPLAY=" + ref.File("ref.png")};
    PlayerRun run = LaunchPlayer(reference);
    ASSERT_EQ(run.status, 0) << run.errors;
    (steps == 1 ? grown : shrunk) = FilePixels(ref.File("ref.png"));
  }
  ASSERT_EQ(grown.size(), size_t(4 * kWidth * kHeight)) << "step: the grown picture";
  ASSERT_EQ(shrunk.size(), size_t(kWidth * kHeight)) << "step: the shrunk picture";

  WriteFileBytes(dir.File("r.zva"), Applet("ZvResize", script + "Wait(3600, #SECONDS)\n"));
  std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy"};
  AddPlayerOnDisplay(&env, TestDisplay);
  pid_t pid = SpawnPlayerIn(dir.path(), {"r.zva"}, env);
  ASSERT_GT(pid, 0);
  unsigned long window = AwaitWindowNamed(TestDisplay, "ZvResize");
  ASSERT_NE(window, 0u) << "step: the window";
  XConnection server(TestDisplay);
  ASSERT_NE(server.display, nullptr);
  Window w = Window(window);
  Look first;
  ASSERT_TRUE(WaitUntil([&] {
    first = LookAt(server.display, w);
    return std::filesystem::exists(dir.File("ready")) && first.width == kWidth && first.pixels.size() > 0 &&
           first.pixels[0] == kLeft && first.pixels.back() == kRight;
  })) << "step: the first picture on the screen";

  // Looks at the window until the marker is there and 40 looks more.
  auto Watch = [&](const char* marker) {
    std::vector<Look> looks;
    int after = 0;
    WaitUntil([&] {
      for (int i = 0; i < 20 && after < 40; i++) {
        looks.push_back(LookAt(server.display, w));
        if (std::filesystem::exists(dir.File(marker))) after++;
      }
      return after >= 40;
    });
    return looks;
  };
  WriteFileBytes(dir.File("go"), {});
  std::vector<Look> growing = Watch("grown");
  WriteFileBytes(dir.File("back"), {});
  std::vector<Look> shrinking = Watch("shrunk");
  ASSERT_FALSE(growing.empty());
  ASSERT_FALSE(shrinking.empty());
  const Look& big = growing.back();
  const Look& small = shrinking.back();
  EXPECT_EQ(big.Size(), "320x200");
  EXPECT_TRUE(Centred(big)) << "the grown window at " << big.Place();
  EXPECT_EQ(small.Size(), "160x100");
  EXPECT_TRUE(Centred(small)) << "the shrunk window at " << small.Place();

  // Every look at the new size: the new picture at the new place. Before
  // the size changes the window shows the display's colours only (a window
  // manager may move its frame first, or paint the window with the new
  // picture while the old size still holds), at the old place or the new.
  // No other size, and never white or black.
  auto Check = [&](const std::vector<Look>& looks, const Look& before, const Look& after,
                   const std::vector<uint32_t>& now, const char* step) {
    int faults = 0;
    bool changed = false;
    for (size_t i = 0; i < looks.size() && faults < 5; i++) {
      const Look& l = looks[i];
      bool isNew = l.Size() == after.Size() && l.Place() == after.Place() && l.pixels == now;
      bool isOld = l.Size() == before.Size() && (l.Place() == before.Place() || l.Place() == after.Place()) &&
                   !l.pixels.empty() && ForeignPixels(l) == 0 && !changed;
      changed = changed || isNew;
      if (isNew || isOld) continue;
      const std::vector<uint32_t>& picture = now;
      long white = 0, black = 0, unlike = 0;
      for (size_t p = 0; p < l.pixels.size(); p++) {
        white += l.pixels[p] == 0xFFFFFF;
        black += l.pixels[p] == 0;
        unlike += p >= picture.size() || l.pixels[p] != picture[p];
      }
      ADD_FAILURE() << step << ", look " << i << ": " << l.Size() << " at " << l.Place() << " (before "
                    << before.Size() << " at " << before.Place() << ", after " << after.Size() << " at "
                    << after.Place() << "); " << unlike << " pixels unlike the new picture, " << white
                    << " white, " << black << " black";
      faults++;
    }
    EXPECT_TRUE(changed) << step << ": the new picture never showed";
    if (faults == 0) return;
    // What the window went through, each state once: size, place, and
    // whether it showed the new picture.
    std::string seen, last;
    for (const Look& l : looks) {
      std::string state = l.Size() + " at " + l.Place() + (l.pixels == now ? " (new)" : "");
      if (state != last) seen += (seen.empty() ? "" : ", ") + state;
      last = state;
    }
    ADD_FAILURE() << step << ": the window went " << seen;
  };
  Check(growing, first, big, grown, "growing");
  Check(shrinking, big, small, shrunk, "shrinking");
  int status = EndWithBreak(&pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The player with a script that says what it gets, on the test's display.
struct Player {
  Player(const TempDir& dir, const std::string& title, const std::vector<std::string>& options)
      : out(dir.File(title + ".txt")) {
    std::string script = std::string(kPicture) +
        "function sized() DebugPrint(\"size\", GetAttribute(#DISPLAY, 0, #ATTRWIDTH), "
        "GetAttribute(#DISPLAY, 0, #ATTRHEIGHT)) end\n"
        "function down(m) DebugPrint(\"down\", MouseX(), MouseY()) end\n"
        "InstallEventHandler({SizeWindow = sized, onmousedown = down})\n"
        "DebugPrint(\"ready\")\nrepeat WaitEvent() until 0\n";
    WriteFileBytes(dir.File(title + ".zva"), Applet(title, script));
    window = StartReadyPlayer(TestDisplay, ZV_PLAYER_PATH, dir.File(title + ".zva"), title, options,
                              {"SDL_AUDIODRIVER=dummy"}, out, &pid);
  }
  ~Player() { EndWithBreak(&pid); }
  std::string Output() const { return ReadFileText(out); }
  bool Says(const std::string& text) const { return WaitUntil([&] { return FileHoldsText(out, text); }); }
  std::string out;
  pid_t pid = -1;
  unsigned long window = 0;
};

// The display's picture at the look's size: the left quarter in the
// display colour, the right quarter in the box's.
bool ShowsPictureAtItsSize(const Look& look) {
  if (look.pixels.empty()) return false;
  for (int y = 0; y < look.height; y++)
    for (int x = 0; x < look.width; x++) {
      uint32_t p = look.pixels[size_t(y) * size_t(look.width) + size_t(x)];
      if ((x < look.width / 4 && p != kLeft) || (x >= look.width * 3 / 4 && p != kRight)) return false;
    }
  return true;
}

// A -SIZEABLE window resized by hand (XResizeWindow, as a user's drag ends
// in) shows only the display's colours while it changes, and then the
// display at the new size.
TEST_P(ResizedWindow, AWindowResizedByHandShowsOnlyTheDisplay) {
  Player player(dir, "ZvHand", {"-SIZEABLE"});
  ASSERT_NE(player.window, 0u) << "step: the player's window";
  XConnection server(TestDisplay);
  ASSERT_NE(server.display, nullptr);
  Window w = Window(player.window);
  ASSERT_TRUE(WaitUntil([&] { return ShowsPictureAtItsSize(LookAt(server.display, w)); }))
      << "step: the first picture";
  struct Size {
    int width, height;
  } sizes[] = {{240, 150}, {300, 200}, {200, 120}, {120, 90}};
  for (const Size& s : sizes) {
    std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    SCOPED_TRACE(size);
    XResizeWindow(server.display, w, unsigned(s.width), unsigned(s.height));
    XFlush(server.display);
    int faults = 0;
    Look look;
    bool settled = WaitUntil([&] {
      look = LookAt(server.display, w);
      long foreign = ForeignPixels(look);
      if (foreign > 0 && faults++ < 3)
        ADD_FAILURE() << look.Size() << " shows " << foreign << " pixels of neither colour of the display";
      return look.Size() == size && ShowsPictureAtItsSize(look);
    });
    EXPECT_TRUE(settled) << "the display at the new size never showed; last look " << look.Size();
    EXPECT_TRUE(player.Says("size " + std::to_string(s.width) + " " + std::to_string(s.height) + "\n"))
        << player.Output();
  }
}

// Looks at the window until it has the size ("WxH"); whether it came.
bool AwaitLookOfSize(Display* d, Window w, const std::string& size, Look* look) {
  return WaitUntil([&] {
    *look = LookAt(d, w);
    return look->Size() == size;
  });
}

// Whether no client holds the pointer: a hold of our own is taken and let
// go at once.
bool PointerFree(Display* d) {
  bool free = XGrabPointer(d, DefaultRootWindow(d), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                           CurrentTime) == GrabSuccess;
  if (free) XUngrabPointer(d, CurrentTime);
  XSync(d, False);
  return free;
}

// The player's window (*w) at the display's first size, looked at over
// the server connection (*look).
::testing::AssertionResult AwaitFirstLook(const Player& player, const XConnection& server, Window* w, Look* look) {
  if (player.window == 0) return ::testing::AssertionFailure() << "step: the player's window";
  if (server.display == nullptr) return ::testing::AssertionFailure() << "step: a connection to the server";
  *w = Window(player.window);
  if (!AwaitLookOfSize(server.display, *w, "160x100", look))
    return ::testing::AssertionFailure() << "step: the first look, " << look->Size();
  return ::testing::AssertionSuccess();
}

// Dragging the bottom-right corner of a -BORDERLESS -SIZEABLE window
// resizes it by as much as the pointer moved; the script gets SizeWindow
// with the new size, and the press is no click of the display's.
TEST_P(ResizedWindow, TheCornerOfABorderlessSizeableWindowResizesIt) {
  Player player(dir, "ZvCorner", {"-BORDERLESS", "-SIZEABLE"});
  XConnection server(TestDisplay);
  Window w = None;
  Look look;
  ASSERT_TRUE(AwaitFirstLook(player, server, &w, &look));
  // The pointer 3 pixels inside the corner, then held while it moves.
  int px = look.x + kWidth - 3, py = look.y + kHeight - 3;
  auto At = [](int x, int y) { return " mousemove --sync " + std::to_string(x) + " " + std::to_string(y); };
  RunOnDisplay(TestDisplay, "xdotool" + At(px, py) + " mousedown 1" + At(px + 10, py + 5) + At(px + 30, py + 20) +
                                At(px + 60, py + 40) + " 2>&1; true");
  EXPECT_TRUE(WaitUntil([&] { return LookAt(server.display, w).Size() == "220x140"; }))
      << LookAt(server.display, w).Size();
  RunOnDisplay(TestDisplay, "xdotool mouseup 1" + At(600, 500) + " 2>&1; true");
  EXPECT_TRUE(player.Says("size 220 140\n")) << player.Output();
  EXPECT_TRUE(WaitUntil([&] {
    look = LookAt(server.display, w);
    return look.Size() == "220x140" && ShowsPictureAtItsSize(look);
  })) << "the display at the new size; " << look.Size();
  // The window stays where it was; the pointer's later moves leave it so.
  RunOnDisplay(TestDisplay, "xdotool" + At(650, 520) + " 2>&1; true");
  EXPECT_EQ(LookAt(server.display, w).Size(), "220x140");
  EXPECT_EQ(player.Output().find("down"), std::string::npos) << player.Output();
}

// A fast drag (the moves and the release with no pause between them) ends
// where the button was let go: the corner's drag sizes the window by as much
// as the pointer moved, and the strip's drag moves it by as much, growing
// and shrinking, there and back. Each drag starts as the pointer comes into
// the window, so that the player may handle the crossing only after the
// press (SDL then lets go of the pointer's hold, and the release goes
// astray), and the pointer leaves the window and comes back while held.
TEST_P(ResizedWindow, AFastDragEndsWhereTheButtonWasLetGo) {
  Player player(dir, "ZvFast", {"-BORDERLESS", "-SIZEABLE"});
  XConnection server(TestDisplay);
  Window w = None;
  Look look;
  ASSERT_TRUE(AwaitFirstLook(player, server, &w, &look));
  const struct {
    bool corner;  // else the strip
    int dx, dy;
  } drags[] = {{true, 200, 150}, {true, -200, -150}, {true, 200, 150}, {false, 200, 150}, {false, -200, -150},
               {true, -120, -70}, {false, 150, 100}};
  for (const auto& d : drags) {
    std::string what = std::string(d.corner ? "the corner" : "the strip") + " by " + std::to_string(d.dx) + "," +
                       std::to_string(d.dy);
    SCOPED_TRACE(what);
    Look before = LookAt(server.display, w);
    // 3 pixels inside the corner, or in the strip near the left.
    int px = d.corner ? before.x + before.width - 3 : before.x + 20;
    int py = d.corner ? before.y + before.height - 3 : before.y + 4;
    // The pointer comes into the window from outside, as a hand's does.
    std::string words = "xdotool " + PointerMoveWords(TestDisplay, kScreenW - 10, kScreenH - 10) + "mousemove --sync " +
                        std::to_string(px) + " " + std::to_string(py) + " mousedown 1";
    for (int step = 1; step <= 4; step++)
      words += " mousemove " + std::to_string(px + d.dx * step / 4) + " " + std::to_string(py + d.dy * step / 4);
    RunOnDisplay(TestDisplay, words + " mouseup 1 2>&1; true");
    Look want = before;
    if (d.corner) {
      want.width += d.dx;
      want.height += d.dy;
    } else {
      want.x += d.dx;
      want.y += d.dy;
    }
    EXPECT_TRUE(WaitUntil([&] {
      look = LookAt(server.display, w);
      return look.Size() == want.Size() && look.Place() == want.Place();
    })) << "wanted " << want.Size() << " at " << want.Place() << ", ended at " << look.Size() << " at "
        << look.Place();
    // The player held the pointer while the window followed it; the drag
    // over, it lets go again.
    EXPECT_TRUE(WaitUntil([&] { return PointerFree(server.display); })) << "the pointer stays held";
  }
  EXPECT_EQ(player.Output().find("down"), std::string::npos) << player.Output();
}

// A window moved under a pointer that stays where it is: a click without a
// move since is the display's click where the pointer is now in the window,
// not where it was before the window moved.
TEST_P(ResizedWindow, AClickAfterTheWindowMovedIsWhereThePointerIs) {
  Player player(dir, "ZvMoved", {});
  XConnection server(TestDisplay);
  Window w = None;
  Look look;
  ASSERT_TRUE(AwaitFirstLook(player, server, &w, &look));
  // The pointer 100,60 into the window, then the window 40,30 further.
  RunOnDisplay(TestDisplay, "xdotool " + PointerMoveWords(TestDisplay, look.x + 100, look.y + 60) + " 2>&1; true");
  int startX = look.x, startY = look.y;
  // The frame around it, where a window manager draws one.
  Window top = Window(TopLevelWindowOf(server.display, w));
  XWindowAttributes frame{};
  ASSERT_NE(XGetWindowAttributes(server.display, top, &frame), 0);
  XMoveWindow(server.display, top, frame.x - 40, frame.y - 30);
  XFlush(server.display);
  ASSERT_TRUE(WaitUntil([&] {
    look = LookAt(server.display, w);
    return look.x == startX - 40 && look.y == startY - 30;
  })) << "step: the moved window, at " << look.Place();
  RunOnDisplay(TestDisplay, "xdotool click 1 2>&1; true");
  EXPECT_TRUE(player.Says("down 140 90\n")) << player.Output();
}

INSTANTIATE_TEST_SUITE_P(Desktop, ResizedWindow, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "UnderOpenbox" : "WithoutAWindowManager";
                         });

}  // namespace
