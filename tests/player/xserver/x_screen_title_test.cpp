// The title bar of the display's own screen on a real X server (Xvfb): it
// shows the screen's title, which is the player's title. A screen opened
// again after SetTitle (after a switch to a window and back, or after the
// display was hidden and shown) shows the new title; the screen that stays
// open keeps the title it opened with. The bar's text is compared with the
// same text drawn by the script on the display, read back from the server.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/player/support/player_run.h"
#include "tests/player/support/temp_dir.h"
#include "tests/player/support/wakeups.h"
#include "tests/player/support/x_display.h"
#include "tools/zvpack/applet_writer.h"

namespace {

enum { kWidth = 200, kHeight = 16, kBarRows = 11, kTextLeft = 5 };
const char* const kStartTitle = "ZvStart title";
const char* const kNewTitle = "ZvNew 7!";

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The screen as the server shows it, 0xRRGGBB per pixel; empty when it
// cannot be read.
struct Screen {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

Screen ReadScreen(Display* d) {
  Screen s;
  Window root = DefaultRootWindow(d);
  XWindowAttributes a{};
  if (XGetWindowAttributes(d, root, &a) == 0) return s;
  XImage* image = XGetImage(d, root, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (image == nullptr) return s;
  s.width = image->width;
  s.height = image->height;
  s.pixels.resize(size_t(s.width) * size_t(s.height));
  for (int y = 0; y < s.height; y++)
    for (int x = 0; x < s.width; x++) s.pixels[size_t(y) * size_t(s.width) + size_t(x)] = XGetPixel(image, x, y) & 0xFFFFFF;
  XDestroyImage(image);
  return s;
}

// How the bar's text (from its left border, one row below the bar's top)
// differs from the text the script drew at the display's top left: the
// pixels that differ, and in *ink the bar's text pixels (black).
long BarAgainstDisplay(const Screen& s, long* ink) {
  *ink = 0;
  const int dx = (s.width - kWidth) / 2, dy = (s.height - kHeight) / 2;
  long differing = 0;
  for (int y = 1; y < kBarRows - 2; y++)
    for (int x = 0; x < 150; x++) {
      differing += s.At(kTextLeft + x, y) != s.At(dx + x, dy + y - 1);
      *ink += s.At(kTextLeft + x, y) == 0;
    }
  return differing;
}

struct TitleCase {
  const char* what;
  std::string reopen;  // what the script does after SetTitle
  const char* shown;   // the title the bar shows then
};

TEST(OwnScreenTitle, AScreenOpenedAgainAfterSetTitleShowsTheNewTitle) {
  const TitleCase cases[] = {
      {"a switch to a window and back", "ChangeDisplaySize(200, 16, 0, 0)\nChangeDisplaySize(200, 16, 0, 1)\n",
       kNewTitle},
      {"a hide and a show", "HideDisplay()\nWait(5)\nShowDisplay()\n", kNewTitle},
      {"no new opening: the screen keeps its title", "", kStartTitle},
  };
  for (bool managed : {false, true}) {
    XvfbServer x;
    ASSERT_TRUE(x.ready()) << "step: starting Xvfb";
    TempDir home;
    std::unique_ptr<WindowManager> manager;
    if (managed) {
      manager = std::make_unique<WindowManager>(x.display(), home.path());
      ASSERT_TRUE(manager->ready()) << "step: starting openbox";
    }
    Display* d = XOpenDisplay(x.display());
    ASSERT_NE(d, nullptr);
    XSetErrorHandler(IgnoreXError);
    for (const TitleCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (managed ? ", under openbox" : ""));
      TempDir dir;
      // The display shows, at its top left, the title the bar should show.
      std::string script = std::string("SetTitle(\"") + kNewTitle + "\")\n" + c.reopen +
                           "SetFontColor($000000)\nTextOut(0, 0, \"" + c.shown + "\")\n"
                           "OpenFile(9, \"ready\", #MODE_WRITE)\nCloseFile(9)\nWait(3600, #SECONDS)\n";
      AppletWriter w;
      w.DisplaySize(kWidth, kHeight).DisplayColor(0xFFFFFF).Title(kStartTitle).Script(CompileForTest(script, "t.zvs"));
      WriteFileBytes(dir.File("t.zva"), w.Build());
      std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy"};
      AddPlayerOnDisplay(&env, x.display());
      pid_t pid = SpawnPlayerIn(dir.path(), {"t.zva", "-OWNSCREEN", "-SCRWIDTH", "0", "-SCRHEIGHT", "0"}, env);
      ASSERT_GT(pid, 0);
      long differing = -1, ink = 0;
      bool shown = WaitUntil(
          [&] {
            if (!std::filesystem::exists(dir.File("ready"))) return false;
            Screen s = ReadScreen(d);
            if (s.width < kWidth || s.height < kHeight + kBarRows) return false;
            differing = BarAgainstDisplay(s, &ink);
            return differing == 0 && ink > 40;
          },
          20);
      EXPECT_TRUE(shown) << "the bar never showed \"" << c.shown << "\": pixels unlike it " << differing
                         << ", the bar's ink " << ink;
      int status = EndWithBreak(&pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    XCloseDisplay(d);
  }
}

}  // namespace
