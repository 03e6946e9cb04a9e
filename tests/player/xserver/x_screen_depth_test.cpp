// The screen's depth in a real X server (Xvfb at depth 16 and 24): the
// display's pictures are kept in the screen's pixel format, GetRealColor
// masks colours as that screen shows them, and the window's pixels, read
// from the server as they are stored, are the display dump's colours in
// that format exactly.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/player/support/netpbm.h"
#include "tests/player/support/player_run.h"
#include "tests/player/support/temp_dir.h"
#include "tests/player/support/x_display.h"
#include "tools/zvpack/applet_writer.h"
#include "zv_test_programs.h"

namespace {

// A colour's 8-bit channel in a pixel field of the mask (its top bits).
unsigned long Field(uint32_t channel, unsigned long mask) {
  int shift = 0, bits = 0;
  while (mask != 0 && ((mask >> shift) & 1) == 0) shift++;
  while (((mask >> (shift + bits)) & 1) != 0) bits++;
  return bits >= 8 ? (unsigned long)channel << (shift + bits - 8) : (unsigned long)(channel >> (8 - bits)) << shift;
}

// Whether the window's pixels, as the server stores them, are the picture's
// colours in the screen's fields; the first pixel that differs goes to why.
bool WindowHoldsPicture(const char* display, unsigned long window, const PnmImage& picture, std::string* why) {
  Display* d = XOpenDisplay(display);
  if (d == nullptr) return false;
  XImage* image = XGetImage(d, Window(window), 0, 0, unsigned(picture.width), unsigned(picture.height), AllPlanes,
                            ZPixmap);
  bool same = image != nullptr;
  for (int32_t y = 0; same && y < picture.height; y++) {
    for (int32_t x = 0; same && x < picture.width; x++) {
      uint32_t c = picture.pixels[size_t(y) * picture.width + x];
      unsigned long want = Field(c >> 16 & 0xFF, image->red_mask) | Field(c >> 8 & 0xFF, image->green_mask) |
                           Field(c & 0xFF, image->blue_mask);
      unsigned long got = XGetPixel(image, x, y);
      if (got != want) {
        *why = "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(got) + " for " +
               std::to_string(want);
        same = false;
      }
    }
  }
  if (image != nullptr) XDestroyImage(image);
  XCloseDisplay(d);
  return same;
}

TEST(RealScreenDepth, PicturesColoursAndTheWindowFollowTheScreensDepth) {
  struct Case {
    const char* depth;
    const char* output;  // GetRealColor($FFFFFF), then the colour the display keeps for $3366CC and $FF7F01
    uint32_t shown;      // what the display keeps for $3366CC
  } cases[] = {
      {"16", "16317688 3171528 16284672\n", 0x3064C8},
      {"24", "16777215 3368652 16744193\n", 0x3366CC},
  };
  for (const Case& c : cases) {
    XvfbServer x({"-screen", "0", std::string("800x600x") + c.depth});
    ASSERT_TRUE(x.ready()) << "step: starting Xvfb at depth " << c.depth;
    TempDir dir;
    AppletWriter w;
    w.DisplaySize(72, 40).DisplayColor(0x3366CC).Title("ZvDepth").Script(CompileForTest(
        "SetFillStyle(#FILLCOLOR)\nBox(10, 10, 20, 10, $FF7F01)\n"
        "DebugPrint(GetRealColor($FFFFFF), ReadPixel(1, 1), ReadPixel(15, 15))\n"
        "wait(3600, #SECONDS)\n",
        "d.zvs"));
    WriteFileBytes(dir.File("d.zva"), w.Build());
    std::vector<std::string> env{"ZV_DUMP_DISPLAY=" + dir.File("dump.png")};
    AddPlayerOnDisplay(&env, x.display());
    pid_t player = SpawnWithOutput({ZV_PLAYER_PATH, dir.File("d.zva"), "-DEBUGDEVICE", "1"}, env, dir.File("out.txt"));
    ASSERT_GT(player, 0);
    unsigned long window = AwaitWindowNamed(x.display(), "ZvDepth", 120);
    ASSERT_NE(window, 0u) << c.depth << ": step: the window";
    EXPECT_TRUE(WaitUntil([&] { return ReadFileText(dir.File("out.txt")) == c.output; }, 120))
        << c.depth << ": " << ReadFileText(dir.File("out.txt"));
    // The window shows the picture once its first frame is there.
    PnmImage expected;
    expected.width = 72;
    expected.height = 40;
    expected.pixels.assign(72 * 40, c.shown);
    const uint32_t box = c.depth[0] == '1' ? 0xF87C00 : 0xFF7F01;
    for (int32_t y = 10; y < 20; y++)
      for (int32_t px = 10; px < 30; px++) expected.pixels[size_t(y) * 72 + px] = box;
    std::string why;
    EXPECT_TRUE(WaitUntil([&] { return WindowHoldsPicture(x.display(), window, expected, &why); }, 120))
        << c.depth << ": " << why;
    int status = EndWithBreak(&player);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    PnmImage dump;
    ASSERT_TRUE(ReadPng(dir.File("dump.png"), &dump)) << c.depth;
    ASSERT_EQ(dump.width, 72);
    ASSERT_EQ(dump.height, 40);
    for (size_t i = 0; i < dump.pixels.size(); i++)
      ASSERT_EQ(dump.pixels[i] & 0xFFFFFF, expected.pixels[i]) << c.depth << ": dump pixel " << i;
  }
}

}  // namespace
