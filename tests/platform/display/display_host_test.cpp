// The display host under SDL's dummy driver: resizing, moving, grabs of the
// virtual screen, window shapes, screen modes and titles.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/plane.h"
#include "gfx/position.h"
#include "gfx/raster.h"
#include "platform/display/display_host.h"
#include "platform/display/pointer.h"
#include "platform/requesters/requester_backend.h"
#include "tests/player/support/environment_setting.h"
#include "tests/player/support/host_fixture.h"
#include "tests/player/support/player_run.h"
#include "tools/zvpack/applet_writer.h"
#include "vm/state.h"

namespace {

using DisplayHost = HostOnVirtualClock;

TEST_F(DisplayHost, OpensAtItsPositionWithItsColour) {
  ASSERT_NE(DisplayPicture(), nullptr);
  EXPECT_EQ(DisplayPicture()->Width, 64);
  EXPECT_EQ(DisplayPicture()->Height, 48);
  EXPECT_EQ(ReadPixelColor(DisplayPicture(), 63, 47, 0), 0x336699u);
  EXPECT_EQ(WindowGeometry.x, 100);
  EXPECT_EQ(WindowGeometry.y, 50);
  int32_t left = -1, top = -1;
  EXPECT_EQ(WindowBitmap(&left, &top), DisplayPicture());
  EXPECT_EQ(left, 0);
  EXPECT_EQ(top, 0);
}

TEST_F(DisplayHost, PositionConstantsAreResolvedAgainstTheScreen) {
  CloseDisplayHost();
  state.displayX = POS_CENTER;
  state.displayY = POS_BOTTOM;
  Reopen();
  EXPECT_EQ(WindowGeometry.x, (HostScreen.width - 64) / 2);
  EXPECT_EQ(WindowGeometry.y, HostScreen.height - 48);
  EXPECT_EQ(state.displayX, WindowGeometry.x);  // written back
  MoveMainWindow(POS_RIGHT, POS_TOP);
  EXPECT_EQ(WindowGeometry.x, HostScreen.width - 64);
  EXPECT_EQ(WindowGeometry.y, 0);
}

TEST_F(DisplayHost, ResizingKeepsThePictureAndFillsTheNewArea) {
  FillRectRGB(nullptr, 0, 0, 10, 10, 0xFF0000);
  ASSERT_EQ(ResizeMainWindow(nullptr, 100, 30, 1), 0);
  zvBitmap* p = DisplayPicture();
  EXPECT_EQ(p->Width, 100);
  EXPECT_EQ(p->Height, 30);
  EXPECT_EQ(ReadPixelColor(p, 9, 9, 0), 0xFF0000u);
  EXPECT_EQ(ReadPixelColor(p, 10, 9, 0), 0x336699u);
  EXPECT_EQ(ReadPixelColor(p, 99, 29, 0), 0x336699u);
  EXPECT_EQ(WindowGeometry.x, (HostScreen.width - 100) / 2);
  EXPECT_EQ(WindowGeometry.width, 100);
  // The window follows when the picture drawn at the new size is presented.
  int w = 0, h = 0;
  SDL_GetWindowSize(MainWindow, &w, &h);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  PresentDisplay(1);
  SDL_GetWindowSize(MainWindow, &w, &h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 30);
}

TEST_F(DisplayHost, AResizeThatCannotBeAllocatedChangesNothing) {
  zvBitmap* before = DisplayPicture();
  EXPECT_EQ(ResizeMainWindow(nullptr, 40000, 10, 1), 1000);
  EXPECT_EQ(DisplayPicture(), before);
  EXPECT_EQ(WindowGeometry.x, 100);
  EXPECT_EQ(WindowGeometry.width, 64);
  int w = 0, h = 0;
  SDL_GetWindowSize(MainWindow, &w, &h);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
}

TEST_F(DisplayHost, GrabsOfTheWindowAreaAreClippedToTheScreen) {
  FillRectRGB(nullptr, 0, 0, 64, 48, 0x000000);
  FillRectRGB(nullptr, 10, 5, 1, 1, 0xABCDEF);  // marks the first pixel on screen below
  struct Case {
    int32_t x, y;
    int32_t width, height;      // the part on the screen; 0: nothing
    int32_t markX, markY;       // where pixel (10, 5) lands in the grab
  } cases[] = {
    {-10, -5, 54, 43, 0, 0},
    {0, 0, 64, 48, 10, 5},
    {HostScreen.width - 20, HostScreen.height - 8, 20, 8, 10, 5},
    {HostScreen.width, 0, 0, 0, 0, 0},
    {-64, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    MoveMainWindow(c.x, c.y);
    int32_t w = -1, h = -1;
    zvBitmap* grab = GrabWindowArea(&w, &h);
    if (c.width == 0) {
      EXPECT_EQ(grab, nullptr) << c.x;
      continue;
    }
    ASSERT_NE(grab, nullptr) << c.x;
    EXPECT_EQ(w, c.width) << c.x;
    EXPECT_EQ(h, c.height) << c.x;
    EXPECT_EQ(grab->Width, c.width) << c.x;
    EXPECT_EQ(ReadPixelColor(grab, c.markX, c.markY, 0), 0xABCDEFu) << c.x;
    DisposeBitmap(grab);
  }
}

TEST_F(DisplayHost, TheScreenGrabShowsTheDisplayAtItsPlaceAndTheDesktopWithout) {
  int32_t w = 0, h = 0;
  zvBitmap* screen = GrabScreen(&w, &h);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(w, HostScreen.width);
  EXPECT_EQ(h, HostScreen.height);
  EXPECT_EQ(ReadPixelColor(screen, 100, 50, 0), 0x336699u);
  EXPECT_EQ(ReadPixelColor(screen, 163, 97, 0), 0x336699u);
  EXPECT_EQ(ReadPixelColor(screen, 164, 50, 0), 0u);
  EXPECT_EQ(ReadPixelColor(screen, 99, 50, 0), 0u);
  DisposeBitmap(screen);
  zvBitmap* desktop = nullptr;
  ASSERT_EQ(GrabDesktop(nullptr, &desktop, &w, &h), 0);
  EXPECT_EQ(ReadPixelColor(desktop, 100, 50, 0), 0u);
  DisposeBitmap(desktop);
}

// A 1-bit mask from rows of '#' (set) and '.' (clear).
zvPlane* Mask(const std::vector<const char*>& rows) {
  int32_t w = int32_t(strlen(rows[0])), h = int32_t(rows.size());
  zvPlane* m = AllocPlanarBitmap(w, h, 1);
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++)
      if (rows[y][x] == '#') m->Planes[0][y * m->BytesPerRow + x / 8] |= uint8_t(0x80 >> (x % 8));
  return m;
}

TEST(ShapeRegion, RunsOfSetBitsMergedDownwards) {
  struct Case {
    std::vector<const char*> rows;
    std::vector<zvShapeRect> rects;  // at offset (2, 3)
  } cases[] = {
    {{"####", "####"}, {{2, 3, 5, 4}}},
    {{"#..#", "#..#", "####"}, {{2, 3, 2, 4}, {5, 3, 5, 4}, {2, 5, 5, 5}}},
    {{".##.", "####", ".##."}, {{3, 3, 4, 3}, {2, 4, 5, 4}, {3, 5, 4, 5}}},
    {{"....", "...."}, {}},
    {{"##..", "....", "##.."}, {{2, 3, 3, 3}, {2, 5, 3, 5}}},
  };
  for (const Case& c : cases) {
    zvPlane* m = Mask(c.rows);
    zvShapeRegion* r = BuildShapeRegion(m, int32_t(strlen(c.rows[0])), int32_t(c.rows.size()), 2, 3);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->count, int32_t(c.rects.size())) << c.rows[0];
    for (int32_t i = 0; i < r->count; i++) {
      bool found = false;
      for (const zvShapeRect& e : c.rects)
        found |= e.x1 == r->rects[i].x1 && e.y1 == r->rects[i].y1 && e.x2 == r->rects[i].x2 && e.y2 == r->rects[i].y2;
      EXPECT_TRUE(found) << c.rows[0] << " rect " << r->rects[i].x1 << "," << r->rects[i].y1 << "-"
                         << r->rects[i].x2 << "," << r->rects[i].y2;
    }
    DisposeShapeRegion(r);
    DisposeBitmap(m);
  }
}

TEST_F(DisplayHost, AShapedDisplayRecordsItsShape) {
  CloseDisplayHost();
  zvPlane* mask = Mask({"#.", ".#"});
  ASSERT_EQ(OpenDisplayHost(&state, 2, 2, 0, mask), 0);
  ASSERT_NE(ShapeRegion, nullptr);
  EXPECT_EQ(ShapeRegion->count, 2);
  ClearWindowShape();
  EXPECT_EQ(ShapeRegion, nullptr);
  // A mask that cannot hold the display's shape is refused and leaves no window.
  EXPECT_EQ(OpenDisplayHost(&state, 40, 2, 0, mask), 1000);
  EXPECT_EQ(MainWindow, nullptr);
  EXPECT_EQ(DisplayPicture(), nullptr);
  DisposeBitmap(mask);
}

// The runs of a shape as they show on the screen: a composed display lets
// its backdrop show through the holes, and a frame stays whole.
TEST_F(DisplayHost, AShapedDisplayOverItsBackdropShowsTheBackdropThroughItsHoles) {
  CloseDisplayHost();
  state.backfillKind = 1;
  state.backfillStartColor = 0x00FF00;
  zvPlane* mask = Mask({"##..", "####"});
  ASSERT_EQ(OpenDisplayHost(&state, 4, 2, 0xFF0000, mask), 0);
  int32_t w = 0, h = 0;
  zvBitmap* screen = GrabScreen(&w, &h);
  ASSERT_NE(screen, nullptr);
  const struct {
    int32_t x, y;
    uint32_t colour;
  } probes[] = {{100, 50, 0xFF0000}, {101, 50, 0xFF0000}, {102, 50, 0x00FF00}, {103, 50, 0x00FF00},
                {103, 51, 0xFF0000}, {104, 51, 0x00FF00}};
  for (const auto& p : probes) EXPECT_EQ(ReadPixelColor(screen, p.x, p.y, 0), p.colour) << p.x << "," << p.y;
  DisposeBitmap(screen);
  ClearWindowShape();
  screen = GrabScreen(&w, &h);
  EXPECT_EQ(ReadPixelColor(screen, 102, 50, 0), 0xFF0000u);  // rectangular again
  DisposeBitmap(screen);
  DisposeBitmap(mask);
}

TEST_F(DisplayHost, AShapeOfAWindowWithBordersKeepsTheFrameWhole) {
  // Borders of 2 left and right, 11 on top, 3 below, around a 2 x 2 display.
  WindowGeometry.left = 2;
  WindowGeometry.top = 11;
  WindowGeometry.horizontal = 4;
  WindowGeometry.vertical = 14;
  zvPlane* mask = Mask({"#.", ".."});
  ASSERT_EQ(SetWindowShape(mask, 2, 2), 0);
  ASSERT_NE(ShapeRegion, nullptr);
  std::vector<zvShapeRect> expected = {
      {2, 11, 2, 11},  // the one pixel of the display
      {0, 0, 5, 10},   // title bar
      {0, 11, 1, 12},  // left border
      {4, 11, 5, 12},  // right border
      {0, 13, 5, 15},  // bottom border
  };
  ASSERT_EQ(ShapeRegion->count, int32_t(expected.size()));
  for (int32_t i = 0; i < ShapeRegion->count; i++) {
    const zvShapeRect& r = ShapeRegion->rects[i];
    EXPECT_TRUE(r.x1 == expected[i].x1 && r.y1 == expected[i].y1 && r.x2 == expected[i].x2 && r.y2 == expected[i].y2)
        << i << ": " << r.x1 << "," << r.y1 << "-" << r.x2 << "," << r.y2;
  }
  EXPECT_EQ(ShapeRegion->left, 2);
  EXPECT_EQ(ShapeRegion->top, 11);
  ClearWindowShape();
  DisposeBitmap(mask);
}

// PUBSCREEN names a monitor by SDL's name for it or by its index.
TEST_F(DisplayHost, PublicScreensAreTheMonitors) {
  const char* name = SDL_GetDisplayName(0);
  ASSERT_NE(name, nullptr);
  int count = SDL_GetNumVideoDisplays();
  const struct {
    std::string name;
    int code;
  } cases[] = {{"", 0}, {"workbench", 0}, {name, 0}, {"0", 0}, {std::to_string(count), 1067},
               {"NOSUCHSCREEN", 1067}, {"99999999999", 1067}, {"-1", 1067}};
  for (const auto& c : cases) {
    HostScreen.displayIndex = 0;
    EXPECT_EQ(LockPubScreen(c.name.c_str()), c.code) << c.name;
    EXPECT_EQ(HostScreen.displayIndex, 0) << c.name;
  }
}

TEST(ShapeRegion, AMaskSmallerThanTheShapeIsRefused) {
  zvPlane* m = Mask({"##", "##"});
  EXPECT_EQ(BuildShapeRegion(m, 2, 3, 0, 0), nullptr);
  EXPECT_EQ(BuildShapeRegion(m, 17, 2, 0, 0), nullptr);  // rows hold 16 pixels
  EXPECT_EQ(BuildShapeRegion(nullptr, 2, 2, 0, 0), nullptr);
  DisposeBitmap(m);
}

TEST_F(DisplayHost, ScreenModesComeFromSdl) {
  SDL_DisplayMode m;
  ASSERT_EQ(SDL_GetDisplayMode(0, 0, &m), 0);
  EXPECT_GE(FindScreenMode(64, 48, 24, 0), 0);
  EXPECT_EQ(FindScreenMode(m.w + 1, 48, 24, 0), -1);
  EXPECT_EQ(FindScreenMode(64, 48, 64, 0), -1);
  int32_t w = 0, h = 0;
  ASSERT_TRUE(ScreenModeSize(FindScreenMode(m.w, m.h, 15, 0), &w, &h));
  EXPECT_EQ(w, m.w);
  EXPECT_FALSE(ScreenModeSize(-1, &w, &h));
  EXPECT_TRUE(CheckDisplayFits(nullptr, HostScreen.width, HostScreen.height));
  EXPECT_FALSE(CheckDisplayFits(nullptr, HostScreen.width + 1, 10));
}

TEST_F(DisplayHost, TitlesAreLatin1OnTheWayIn) {
  SetWindowTitle("Caf\xe9");
  EXPECT_STREQ(SDL_GetWindowTitle(MainWindow), "Caf\xc3\xa9");
}

// A title set while the display is hidden is the window's when it shows
// again; a mode switch there and back keeps the title set last.
TEST_F(DisplayHost, ATitleSetWhileHiddenOrBeforeASwitchStays) {
  SetDisplayHidden(nullptr, 1);
  ASSERT_EQ(DisplayHidden, 1);
  SetWindowTitle("Hidden title");
  SetDisplayHidden(nullptr, 0);
  ASSERT_NE(MainWindow, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(MainWindow), "Hidden title");
  SetWindowTitle("Before the switch");
  ASSERT_EQ(SwitchDisplayMode(nullptr, 64, 48, 1, 1), 0);
  ASSERT_EQ(SwitchDisplayMode(nullptr, 64, 48, 0, 1), 0);
  ASSERT_EQ(OwnScreenOpen, 0);
  EXPECT_STREQ(SDL_GetWindowTitle(MainWindow), "Before the switch");
}

TEST_F(DisplayHost, ABackdropSurroundsTheDisplayOnTheScreen) {
  CloseDisplayHost();
  state.backfillKind = 1;
  state.backfillStartColor = 0x00FF00;
  Reopen();
  int32_t w = 0, h = 0;
  zvBitmap* screen = GrabScreen(&w, &h);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(ReadPixelColor(screen, 0, 0, 0), 0x00FF00u);
  EXPECT_EQ(ReadPixelColor(screen, 100, 50, 0), 0x336699u);
  EXPECT_EQ(ReadPixelColor(screen, 164, 50, 0), 0x00FF00u);
  DisposeBitmap(screen);
  EXPECT_EQ(WindowGeometry.x, 100);  // the display keeps its place on the backdrop
  EXPECT_EQ(WindowGeometry.left, 0);
}

// A 4 x 2 picture: a red column, then blue ones.
zvBitmap* SmallPicture() {
  zvBitmap* p = AllocScreenBitmap(4, 2);
  FillRectRGB(p, 0, 0, 4, 2, 0x0000FF);
  FillRectRGB(p, 0, 0, 1, 2, 0xFF0000);
  return p;
}

TEST_F(DisplayHost, TheBackdropByItsKind) {
  zvBitmap* picture = SmallPicture();
  const int32_t W = HostScreen.width, H = HostScreen.height;
  struct Probe {
    int32_t x, y;
    uint32_t colour;
  };
  struct Case {
    int32_t kind, start, end, picX, picY;
    std::vector<Probe> probes;
  } cases[] = {
    {1, 0x123456, 0, 0, 0, {{0, 0, 0x123456}, {W - 1, H - 1, 0x123456}}},
    {2, 0x000000, 0xFFFFFF, 0, 0, {{0, 0, 0x000000}}},
    {3, 0, 0, 0, 0, {{0, 0, 0xFF0000}, {1, 1, 0x0000FF}, {4, 0, 0xFF0000}, {8, 1, 0xFF0000}}},
    // Centred over black; at -1 the red column is cut off; at the bottom right over the start colour.
    {4, -1, 0, POS_CENTER, POS_CENTER, {{(W - 4) / 2, (H - 2) / 2, 0xFF0000}, {0, 0, 0}}},
    {4, -1, 0, -1, 0, {{0, 0, 0x0000FF}, {3, 0, 0}}},
    {4, 0x00FF00, -1, POS_RIGHT, POS_BOTTOM, {{W - 4, H - 1, 0xFF0000}, {W - 5, H - 1, 0x00FF00}}},
  };
  for (const Case& c : cases) {
    state.backfillKind = c.kind;
    state.backfillStartColor = c.start;
    state.backfillEndColor = c.end;
    state.backfillPicX = c.picX;
    state.backfillPicY = c.picY;
    ASSERT_EQ(OpenBackdropWindow(&state, picture, nullptr, 4, 2), 0);
    ASSERT_NE(ShownBackfill, nullptr);
    for (const Probe& p : c.probes)
      EXPECT_EQ(ReadPixelColor(ShownBackfill, p.x, p.y, 0), p.colour) << c.kind << " " << p.x << "," << p.y;
  }
  // The gradient runs from left to right.
  EXPECT_NE(ReadPixelColor(ShownBackfill, W - 1, 0, 0), 0u);
  DisposeBitmap(picture);
}

TEST_F(DisplayHost, TheBackdropShowsOnTheKindOfScreenTheDisplayStartedOn) {
  CloseDisplayHost();
  zvBitmap* picture = SmallPicture();
  state.backfillKind = 3;
  ASSERT_EQ(OpenBackdropWindow(&state, picture, nullptr, 4, 2), 0);
  DisposeBitmap(picture);
  Reopen();
  auto cornerColour = [] {
    int32_t w = 0, h = 0;
    zvBitmap* screen = GrabScreen(&w, &h);
    uint32_t c = ReadPixelColor(screen, 0, 0, 0);
    DisposeBitmap(screen);
    return c;
  };
  EXPECT_EQ(cornerColour(), 0xFF0000u);
  ASSERT_EQ(SwitchDisplayMode(nullptr, 64, 48, 1, 1), 0);
  EXPECT_EQ(cornerColour(), 0u);  // parked while in full screen
  ASSERT_EQ(SwitchDisplayMode(nullptr, 64, 48, 0, 1), 0);
  EXPECT_EQ(cornerColour(), 0xFF0000u);
}

TEST_F(DisplayHost, AnOwnScreenCentresTheDisplay) {
  CloseDisplayHost();
  state.windowed = 0;
  Reopen();
  EXPECT_EQ(OwnScreenOpen, 1);
  int ww = 0, wh = 0;
  SDL_GetWindowSize(MainWindow, &ww, &wh);
  EXPECT_EQ(HostScreen.width, ww);
  EXPECT_EQ(WindowGeometry.x, (ww - 64) / 2);
  EXPECT_EQ(WindowGeometry.y, (wh - 48) / 2);
  EXPECT_EQ(GetHostValue(nullptr, 10), 64);
}

// A switch whose new window cannot open keeps the display as it was when
// the old window opens again: an error of the call, and the player goes on.
TEST_F(DisplayHost, AModeWhoseWindowCannotOpenLeavesTheDisplayAsItWas) {
  ASSERT_EQ(SwitchDisplayMode(nullptr, 64, 48, 1, 1), 0);
  ASSERT_EQ(OwnScreenOpen, 1);
  // Too wide for any window of SDL's, but a picture we can hold, and one
  // that the own screen shows.
  ASSERT_EQ(ResizeMainWindow(nullptr, 20000, 10, 1), 0);
  EXPECT_EQ(SwitchDisplayMode(nullptr, 20000, 10, 0, 1), 1010);
  EXPECT_EQ(HostFatalError, 0);
  EXPECT_EQ(vmEngine.QuitFlag, 0);
  EXPECT_EQ(OwnScreenOpen, 1);
  ASSERT_NE(MainWindow, nullptr);
  EXPECT_EQ(DisplayPicture()->Width, 20000);
}

// A mode switch makes a new window: what SDL queued about the old one does
// not reach the new one's pump, but for a close the user asked for; other
// input stays too.
TEST_F(DisplayHost, AModeSwitchDropsTheOldWindowsEventsButItsClose) {
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(MainWindow);
  for (uint8_t event : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_CLOSE, SDL_WINDOWEVENT_HIDDEN}) {
    e.window.event = event;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_a;
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  ASSERT_EQ(SwitchDisplayMode(nullptr, 64, 48, 1, 1), 0);
  std::vector<std::pair<uint32_t, int>> left;  // type, and the window event or key
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    if (e.type == SDL_WINDOWEVENT && e.window.windowID == SDL_GetWindowID(MainWindow)) continue;  // the new one's
    left.emplace_back(e.type, e.type == SDL_WINDOWEVENT ? int(e.window.event) : int(e.key.keysym.sym));
  }
  EXPECT_EQ(left, (std::vector<std::pair<uint32_t, int>>{{SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE},
                                                          {SDL_KEYDOWN, SDLK_a}}));
}

TEST_F(DisplayHost, AWindowThatCannotBeOpenedAgainEndsThePlayerWithAnError) {
  // A window too wide for SDL, neither in the new mode nor as it was.
  ASSERT_EQ(ResizeMainWindow(nullptr, 20000, 10, 1), 0);
  EXPECT_EQ(SwitchDisplayMode(nullptr, 20000, 10, 0, 0), 1010);
  EXPECT_EQ(HostFatalError, 1010);
  EXPECT_EQ(vmEngine.QuitFlag, 1);
  EXPECT_EQ(MainWindow, nullptr);
  PresentDisplay(1);  // nothing to present to, and no harm
}

// A screen whose pixels the display cannot be converted to is refused: SDL's
// unknown format, palettes, planar video formats and packed ones of fewer
// than 15 bits; every true-colour format is taken.
TEST(ScreenModes, OnlyScreensOfAKnownTrueColourFormatAreTaken) {
  const struct {
    uint32_t format;
    bool known;
  } cases[] = {
      {SDL_PIXELFORMAT_UNKNOWN, false},   {SDL_PIXELFORMAT_INDEX8, false},   {SDL_PIXELFORMAT_INDEX4LSB, false},
      {SDL_PIXELFORMAT_YV12, false},      {SDL_PIXELFORMAT_RGB332, false},   {SDL_PIXELFORMAT_RGB444, false},
      {SDL_PIXELFORMAT_RGB555, true},     {SDL_PIXELFORMAT_RGB565, true},    {SDL_PIXELFORMAT_BGR565, true},
      {SDL_PIXELFORMAT_RGB24, true},      {SDL_PIXELFORMAT_RGB888, true},    {SDL_PIXELFORMAT_ARGB8888, true},
      {SDL_PIXELFORMAT_ARGB2101010, true}, {SDL_PIXELFORMAT_BGRA8888, true},
  };
  for (const auto& c : cases) EXPECT_EQ(ScreenFormatKnown(c.format), c.known) << SDL_GetPixelFormatName(c.format);
}

// A screen of the display's own gets the mode chosen for it: its size and
// refresh rate, in a pixel format of the depth asked for where the display
// lists one of that size and rate.
TEST(ScreenModes, AModeTakesAFormatOfTheDepthAskedForWhereOneIsListed) {
  const SDL_DisplayMode list[] = {
      {SDL_PIXELFORMAT_RGB888, 1024, 768, 60, nullptr},   // 0
      {SDL_PIXELFORMAT_RGB565, 1024, 768, 60, nullptr},   // 1
      {SDL_PIXELFORMAT_RGB555, 1024, 768, 75, nullptr},   // 2: another rate
      {SDL_PIXELFORMAT_RGB888, 800, 600, 60, nullptr},    // 3
      {SDL_PIXELFORMAT_RGB565, 640, 480, 60, nullptr},    // 4: another size
      {SDL_PIXELFORMAT_ARGB8888, 800, 600, 60, nullptr},  // 5
  };
  struct Case {
    int32_t index, depth;
    bool listed;
    uint32_t format;
  } cases[] = {
      {0, 32, true, SDL_PIXELFORMAT_RGB888},  {0, 16, true, SDL_PIXELFORMAT_RGB565},
      {1, 32, true, SDL_PIXELFORMAT_RGB888},  {0, 15, true, SDL_PIXELFORMAT_RGB888},
      {2, 16, true, SDL_PIXELFORMAT_RGB555},  {2, 15, true, SDL_PIXELFORMAT_RGB555},
      {3, 16, true, SDL_PIXELFORMAT_RGB888},  {4, 32, true, SDL_PIXELFORMAT_RGB565},
      {5, 32, true, SDL_PIXELFORMAT_ARGB8888}, {6, 32, false, 0}, {-1, 32, false, 0},
  };
  for (const Case& c : cases) {
    SDL_DisplayMode m{};
    ASSERT_EQ(ModeOfDepth(list, 6, c.index, c.depth, &m), c.listed) << c.index << " " << c.depth;
    if (!c.listed) continue;
    EXPECT_EQ(m.w, list[c.index].w) << c.index << " " << c.depth;
    EXPECT_EQ(m.h, list[c.index].h) << c.index << " " << c.depth;
    EXPECT_EQ(m.refresh_rate, list[c.index].refresh_rate) << c.index << " " << c.depth;
    EXPECT_EQ(m.format, c.format) << c.index << " " << c.depth;
  }
}

TEST_F(DisplayHost, AnOwnScreenRunsInItsModeAndLeavesForAWindowOnlyAtTheStartingDepth) {
  CloseDisplayHost();
  state.windowed = 0;
  Reopen();
  SDL_DisplayMode applied{}, listed{};
  ASSERT_EQ(SDL_GetWindowDisplayMode(MainWindow, &applied), 0);
  ASSERT_EQ(SDL_GetDisplayMode(HostScreen.displayIndex, int(state.modeId), &listed), 0);
  EXPECT_EQ(applied.w, listed.w);
  EXPECT_EQ(applied.h, listed.h);
  EXPECT_EQ(applied.format, listed.format);
  EXPECT_EQ(CurrentScreenDepth(), DisplayModeDepth(listed));
  // A display that started on a screen of another depth stays on its own.
  const int32_t depth = StartDepth;
  StartDepth = DisplayModeDepth(listed) == 16 ? 32 : 16;
  EXPECT_EQ(SwitchDisplayMode(nullptr, 64, 48, 0, 1), 0);
  EXPECT_EQ(OwnScreenOpen, 1);
  StartDepth = DisplayModeDepth(listed);
  EXPECT_EQ(SwitchDisplayMode(nullptr, 64, 48, 0, 1), 0);
  EXPECT_EQ(OwnScreenOpen, 0);
  EXPECT_EQ(CurrentScreenDepth(), DesktopDepth());
  StartDepth = depth;
}

// A display that started in a window goes to a screen of its own only in a
// mode of exactly its starting depth (the dummy driver lists 32-bit modes
// only); one that started on its own screen goes back to it whatever the
// modes listed.
TEST_F(DisplayHost, FullScreenTakesAModeOfExactlyTheStartingDepth) {
  const int32_t depth = StartDepth;
  ASSERT_EQ(depth, 32);
  StartDepth = 24;
  EXPECT_EQ(SwitchDisplayMode(nullptr, 64, 48, 1, 1), 0);
  EXPECT_EQ(OwnScreenOpen, 0) << "no 24-bit mode";
  StartDepth = depth;
  EXPECT_EQ(SwitchDisplayMode(nullptr, 64, 48, 1, 1), 0);
  EXPECT_EQ(OwnScreenOpen, 1);

  CloseDisplayHost();
  state.windowed = 0;
  Reopen();
  ASSERT_EQ(SwitchDisplayMode(nullptr, 64, 48, 0, 1), 0);
  ASSERT_EQ(OwnScreenOpen, 0);
  StartDepth = 64;  // no mode at all
  EXPECT_EQ(SwitchDisplayMode(nullptr, 64, 48, 1, 1), 0);
  EXPECT_EQ(OwnScreenOpen, 1) << "back to the screen it started on";
  StartDepth = depth;
}

// HIDEPOINTER hides the pointer on a screen of the display's own and on the
// fake full screen it may start as; after a switch every other window shows it.
TEST_F(DisplayHost, APointerHiddenOnAScreenOfItsOwnShowsAgainInAWindow) {
  struct Case {
    const char* what;
    int32_t hidePointer, windowed, displayMode;
    int fullScreen, window;  // SDL_ShowCursor after a switch to each, in that order
  } cases[] = {
      {"HIDEPOINTER from a window", 1, 1, 1, SDL_DISABLE, SDL_ENABLE},
      {"HIDEPOINTER from an own screen", 1, 0, 5, SDL_DISABLE, SDL_ENABLE},
      {"HIDEPOINTER from a fake full screen", 1, 1, 6, SDL_DISABLE, SDL_DISABLE},
      {"without HIDEPOINTER", 0, 0, 5, SDL_ENABLE, SDL_ENABLE},
  };
  for (const Case& c : cases) {
    CloseDisplayHost();
    state.hidePointer = c.hidePointer;
    state.windowed = c.windowed;
    state.displayMode = c.displayMode;
    Reopen();
    // As the start-up leaves it.
    if (c.hidePointer && (c.windowed == 0 || c.displayMode == 6)) SetBlankPointer();
    else ShowDefaultPointer(0);
    const bool own = c.windowed == 0;
    ASSERT_EQ(SwitchDisplayMode(nullptr, 64, 48, own ? 0 : 1, 1), 0) << c.what;
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), own ? c.window : c.fullScreen) << c.what;
    ASSERT_EQ(SwitchDisplayMode(nullptr, 64, 48, own ? 1 : 0, 1), 0) << c.what;
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), own ? c.fullScreen : c.window) << c.what;
  }
  ShowDefaultPointer(0);
}

// The window ChangeDisplaySize would open: inner size and borders against
// the desktop, whatever the display shows now.
TEST_F(DisplayHost, AWindowFitsTheDesktopWithItsBorders) {
  int32_t w = HostScreen.width, h = HostScreen.height;
  struct Case {
    int32_t width, height;
    bool fits;
  } cases[] = {{64, 48, true}, {w, h, true}, {w + 1, h, false}, {1, h + 1, false}, {4, 16711680, false},
               {INT32_MAX, INT32_MAX, false}};
  for (int own = 0; own < 2; own++) {
    ASSERT_EQ(SwitchDisplayMode(nullptr, 64, 48, own, 1), 0);
    for (const Case& c : cases)
      EXPECT_EQ(CheckWindowFits(c.width, c.height), c.fits) << c.width << "x" << c.height << " own " << own;
  }
}

// Width and height from a PNG's header.
std::pair<uint32_t, uint32_t> PngSize(const std::vector<uint8_t>& png) {
  if (png.size() < 24 || png[12] != 'I' || png[13] != 'H') return {0, 0};
  auto be = [&](size_t at) { return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | png[at + 2] << 8 | png[at + 3]; };
  return {be(16), be(20)};
}

TEST(DisplayDump, WrittenWhenThePlayerEndsOrReportedWhenItCannotBe) {
  TempDir dir;
  AppletWriter w;
  w.DisplaySize(33, 17).DisplayColor(0x010203).Script(CompileForTest("local a = 1\n", "d.zvs"));
  WriteFileBytes(dir.File("d.zva"), w.Build());
  PlayerRun run = RunPlayerProgramUntilSignal({dir.File("d.zva")}, 0, {"ZV_DUMP_DISPLAY=" + dir.File("dump.png")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  std::ifstream f(dir.File("dump.png"), std::ios::binary);
  std::vector<uint8_t> png((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(PngSize(png), (std::pair<uint32_t, uint32_t>(33, 17)));

  PlayerRun missing =
      RunPlayerProgramUntilSignal({dir.File("d.zva")}, 0, {"ZV_DUMP_DISPLAY=" + dir.File("no/such/dir/dump.png")});
  EXPECT_EQ(missing.status, 0);
  EXPECT_NE(missing.errors.find("cannot write the display dump " + dir.File("no/such/dir/dump.png")),
            std::string::npos)
      << missing.errors;
}

// Relative names of the dump and the frame log mean the folder the player
// was started in, not the applet's folder it works in.
TEST(DisplayDump, RelativeNamesAreTakenFromTheStartFolder) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("app").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.File("start").c_str(), 0755), 0);
  AppletWriter w;
  w.DisplaySize(21, 13).Script(CompileForTest("VWait()\nVWait()\n", "d.zvs"));
  WriteFileBytes(dir.File("app/d.zva"), w.Build());
  PlayerLaunch launch;
  launch.args = {dir.File("app/d.zva")};
  launch.env = {"ZV_DUMP_DISPLAY=dump.png", "ZV_FRAME_LOG=logs/frames.log"};
  launch.cwd = dir.File("start");
  ASSERT_EQ(mkdir(dir.File("start/logs").c_str(), 0755), 0);
  PlayerRun run = LaunchPlayer(launch);
  EXPECT_EQ(run.status, 0) << run.errors;
  std::ifstream f(dir.File("start/dump.png"), std::ios::binary);
  std::vector<uint8_t> png((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(PngSize(png), (std::pair<uint32_t, uint32_t>(21, 13)));
  EXPECT_FALSE(ReadFileText(dir.File("start/logs/frames.log")).empty());
  EXPECT_NE(access(dir.File("app/dump.png").c_str(), F_OK), 0);
}

TEST(DisplayStart, ADisplayNoWindowCanHoldIsRefusedAtTheStart) {
  TempDir dir;
  AppletWriter w;
  w.DisplaySize(20000, 10).Script(CompileForTest("local a = 1\n", "big.zvs"));
  WriteFileBytes(dir.File("big.zva"), w.Build());
  PlayerRun run = RunPlayerProgram({dir.File("big.zva"), "-DEBUGDEVICE", "1"});
  // The start asks whether to open a screen of its own; headless, that is a
  // no, and the start ends without an error report.
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.errors.find("not large enough to display a 20000x10 window!"), std::string::npos) << run.errors;
  EXPECT_EQ(run.output.find("@_zverror"), std::string::npos) << run.output;
}

}  // namespace

namespace {

// ChooseScreen with the user's answers to its questions from an answers file.
class ChoosingScreens : public HostOnVirtualClock {
 protected:
  int Choose(int32_t width, int32_t height, const char* answers) {
    std::ofstream(dir.File("answers.txt")) << answers;
    answersFile.Set(dir.File("answers.txt").c_str());
    RewindScriptedAnswers();
    int code = ChooseScreen(&state, width, height);
    answersFile.Set(nullptr);
    RewindScriptedAnswers();
    return code;
  }
  void SetUp() override {
    HostOnVirtualClock::SetUp();
    SetPlayerDefaults(&state);
    state.windowed = 1;
  }
  TempDir dir;
  EnvironmentSetting answersFile{"ZV_REQUESTER_ANSWERS", nullptr};
};

TEST_F(ChoosingScreens, AWindowThatFitsStaysAWindowWithoutAQuestion) {
  EXPECT_EQ(Choose(64, 48, ""), 0);  // a question would find no answer and be cancelled
  EXPECT_EQ(state.windowed, 1);
}

TEST_F(ChoosingScreens, AWindowTooLargeAsksForAScreenOfItsOwn) {
  // No: the start ends without a message.
  EXPECT_EQ(Choose(HostScreen.width + 1, 48, "0\n"), 1003);
  EXPECT_EQ(state.windowed, 1);
  // Yes: no screen mode of SDL's holds it either, so that ends the start too.
  EXPECT_EQ(Choose(HostScreen.width + 1, 48, "1\n0\n"), 1003);
  EXPECT_EQ(state.windowed, 0);
}

TEST_F(ChoosingScreens, AnOwnScreenTakesTheSmallestModeThatHoldsTheDisplay) {
  state.windowed = 0;
  state.bestFit = 1;
  ASSERT_EQ(Choose(64, 48, ""), 0);
  EXPECT_EQ(state.depth, 32);
  int32_t w = 0, h = 0;
  ASSERT_TRUE(ScreenModeSize(int32_t(state.modeId), &w, &h));
  EXPECT_GE(w, 64);
  EXPECT_EQ(int32_t(state.modeId), FindScreenMode(64, 48, 32, 0));
  // SCRWIDTH and SCRHEIGHT 0: the current screen's size.
  state.screenWidth = state.screenHeight = 0;
  ASSERT_EQ(Choose(64, 48, ""), 0);
  EXPECT_EQ(int32_t(state.modeId), FindScreenMode(HostScreen.width, HostScreen.height, 32, 0));
  // The display opens on that mode, centred.
  CloseDisplayHost();
  Reopen();
  EXPECT_EQ(OwnScreenOpen, 1);
  EXPECT_EQ(WindowGeometry.x, (HostScreen.width - 64) / 2);
}

// The screen-mode requester of an own screen, answered from the answers
// file ("WxH", "WxHxD", "!cancel"); the dummy driver lists the screen's mode.
TEST_F(ChoosingScreens, TheScreenModeRequesterAsksUntilAModeHoldsTheDisplay) {
  const std::string screen = std::to_string(HostScreen.width) + "x" + std::to_string(HostScreen.height);
  const int32_t big = HostScreen.width + 1, modeOfScreen = FindScreenMode(HostScreen.width, HostScreen.height, 32, 0);
  ASSERT_GE(modeOfScreen, 0);
  const uint32_t unset = 0xFFFFFFFFu;
  struct Case {
    const char* what;
    uint32_t modeId;
    int32_t bestFit, screenWidth, width;
    std::string answers;
    int code;
    uint32_t modeAfter;  // unset: not checked
    int sizeMessages, modeIdMessages;
  } cases[] = {
      {"no BESTFIT asks; out of answers it is cancelled", unset, 0, -1, 64, "", 1003, unset, 0, 0},
      {"a size picks the listed mode", unset, 0, -1, 64, screen + "\n", 0, uint32_t(modeOfScreen), 0, 0},
      {"with its depth", unset, 0, -1, 64, screen + "x32\n", 0, uint32_t(modeOfScreen), 0, 0},
      {"a depth not listed cancels", unset, 0, -1, 64, screen + "x16\n", 1003, unset, 0, 0},
      {"a size not listed cancels", unset, 0, -1, 64, "1x1\n", 1003, unset, 0, 0},
      {"!cancel", unset, 0, -1, 64, "!cancel\n", 1003, unset, 0, 0},
      {"BESTFIT takes the mode found", unset, 1, -1, 64, "", 0, uint32_t(modeOfScreen), 0, 0},
      {"both screen sizes take the mode found", unset, 0, 0, 64, "", 0, uint32_t(modeOfScreen), 0, 0},
      {"BESTFIT without a mode that holds it asks, again after a mode too small", unset, 1, -1, big,
       screen + "\n0\n" + screen + "\n0\n!cancel\n", 1003, unset, 2, 0},
      {"a MODEID that holds it is taken", uint32_t(modeOfScreen), 0, -1, 64, "", 0, uint32_t(modeOfScreen), 0, 0},
      {"a MODEID not listed says so and asks", 4000, 0, -1, 64, "0\n" + screen + "\n", 0, uint32_t(modeOfScreen),
       0, 1},
      {"a MODEID of 2^31 and more too", 0x80000000u, 1, -1, 64, "0\n!cancel\n", 1003, unset, 0, 1},
      {"a MODEID too small says so and asks", uint32_t(modeOfScreen), 0, -1, big, "0\n!cancel\n", 1003, unset, 0,
       1},
  };
  for (const Case& c : cases) {
    SetPlayerDefaults(&state);
    state.windowed = 0;
    state.modeId = c.modeId;
    state.bestFit = c.bestFit;
    state.screenWidth = state.screenHeight = c.screenWidth;
    testing::internal::CaptureStderr();
    int code = Choose(c.width, 48, c.answers.c_str());
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.code) << c.what;
    if (c.modeAfter != unset) { EXPECT_EQ(state.modeId, c.modeAfter) << c.what; }
    if (code == 0) { EXPECT_EQ(state.depth, 32) << c.what; }
    auto count = [&errors](const std::string& text) {
      int n = 0;
      for (size_t at = errors.find(text); at != std::string::npos; at = errors.find(text, at + 1)) n++;
      return n;
    };
    EXPECT_EQ(count("needs at least a screen size of " + std::to_string(c.width) + "x48."), c.sizeMessages) << c.what;
    EXPECT_EQ(count("The specified MODEID does not match the required screen size (at least " +
                    std::to_string(c.width) + "x48!)"), c.modeIdMessages) << c.what;
  }
}

}  // namespace
