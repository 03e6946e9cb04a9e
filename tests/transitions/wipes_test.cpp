// The band and block wipes: stripes, blinds, curtains, bars, quarters,
// reveals, lines and the growing and shrinking rectangles, frame by frame.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/plane.h"
#include "gfx/raster.h"
#include "platform/display/frame_log.h"
#include "transitions/support/effect_harness.h"
#include "vm/state.h"

namespace {

// Colour of the old display; every check outside the picture compares with it.
constexpr uint32_t kOld = 0x204060;
// More frames than any wipe of these tests' sizes takes; a run that gets
// there is stopped with a quit and counts as one that does not end.
constexpr size_t kFrameLimit = 20000;

// result stays -1 when no routine exists for the id; count is the number of frame waits seen.
struct WipeRun {
  int32_t result = -1;
  size_t count = 0;
  std::vector<std::vector<uint32_t>> frames;  // 0xRRGGBB of the window per frame, when kept
};

struct Watch {
  const zvBitmap* window;
  WipeRun* run;
  bool keep;
  size_t quitAfter;
  uint32_t paintOver;  // non-zero: after each frame the window is filled with this colour
};

// Counts the frame, copies the window when keeping, raises the quit flag when the count reaches
// quitAfter, and then paints over. The paint comes after the copy, so a kept frame shows what was
// drawn before this frame's paint-over.
void OnFrame(void* context) {
  Watch* w = static_cast<Watch*>(context);
  w->run->count++;
  if (w->keep) {
    std::vector<uint32_t> pixels;
    pixels.reserve((size_t)w->window->Width * (size_t)w->window->Height);
    for (int32_t y = 0; y < w->window->Height; y++)
      for (int32_t x = 0; x < w->window->Width; x++) pixels.push_back(PixelAt(w->window, x, y));
    w->run->frames.push_back(std::move(pixels));
  }
  // Equality raises the flag once. With quitAfter at kFrameLimit, a wipe that reaches that frame
  // is stopped there instead of looping forever.
  if (w->run->count == w->quitAfter) vmEngine.QuitFlag = 1;
  if (w->paintOver != 0) FillRectRGB(const_cast<zvBitmap*>(w->window), 0, 0, w->window->Width, w->window->Height,
                                     w->paintOver);
}

// Ids 0 to 46 and 88 to 96, 56 in all: the effects these tests run as wipes.
std::vector<int32_t> WipeIds() {
  std::vector<int32_t> ids;
  for (int32_t id = 0; id <= 46; id++) ids.push_back(id);
  for (int32_t id = 88; id <= 96; id++) ids.push_back(id);
  return ids;
}

// trunc(other / longer * side + 1.0), at least 1: the side that follows the
// moving one in the rectangle effects.
int Follow(int other, int longer, int side) {
  // For example, Follow(50, 100, 7) is trunc(0.5 * 7 + 1) = trunc(4.5) = 4. The max keeps the
  // result at 1 or more.
  return std::max(1, (int)std::trunc((double)other / (double)longer * (double)side + 1.0));
}

}  // namespace

class WipesTest : public EffectTest {
 protected:
  void TearDown() override {
    // Clears a quit flag that a failed assertion may have left raised before Go could clear it.
    vmEngine.QuitFlag = 0;
    EffectTest::TearDown();
  }

  zvBitmap* Picture(int32_t w, int32_t h, uint32_t seed = 3) {
    // Pictures made here go into owned so TearDown disposes of them.
    zvBitmap* b = MakePatternPicture(w, h, seed);
    owned.push_back(b);
    return b;
  }

  // Runs the record's routine; quitAfter sets the quit flag at that frame.
  // paintOver fills the window with that colour after every frame, so that
  // each frame shows only what it drew itself.
  WipeRun Go(zvTransitionParams* p, bool keep = false, size_t quitAfter = kFrameLimit, uint32_t paintOver = 0) {
    // The routine is looked up by effect id, and the flag is cleared after the run so the next
    // call starts with it down. The default quitAfter of kFrameLimit caps a run that never ends.
    WipeRun run;
    Watch watch{window, &run, keep, quitAfter, paintOver};
    SetFrameObserver(OnFrame, &watch);
    zvEffectRoutine routine = EffectRoutine(p->effect);
    if (routine != nullptr) run.result = routine(p);
    SetFrameObserver(nullptr, nullptr);
    vmEngine.QuitFlag = 0;
    return run;
  }

  // Whether a recorded frame shows the picture (placed at px, py) exactly
  // where shown(x, y) holds in picture coordinates, and the colour rest
  // everywhere else.
  template <typename F>
  ::testing::AssertionResult FrameIs(const std::vector<uint32_t>& frame, const zvBitmap* pic, int32_t px,
                                     int32_t py, F shown, uint32_t rest = kOld) const {
    // Checks every display pixel. Inside the picture where shown holds, the pixel must be the
    // picture's; everywhere else it must be rest. The first mismatch is reported and ends the
    // scan.
    for (int32_t y = 0; y < displayHeight; y++)
      for (int32_t x = 0; x < displayWidth; x++) {
        int32_t i = x - px, j = y - py;
        bool inside = i >= 0 && j >= 0 && i < pic->Width && j < pic->Height;
        uint32_t want = inside && shown(i, j) ? PixelAt(pic, i, j) : rest;
        uint32_t got = FramePixel(frame, displayWidth, x, y);
        if (got != want)
          return ::testing::AssertionFailure() << "window (" << x << ", " << y << ") is 0x" << std::hex << got
                                               << ", wanted 0x" << want << (inside && shown(i, j) ? " (new)" : " (old)");
      }
    return ::testing::AssertionSuccess();
  }
};

// Which pixels of the picture show after frame k (1-based).
typedef bool (*ShownAfter)(int k, int x, int y);

// frames is the exact number of frame waits the wipe must take; shown tells which picture pixels
// show after each of them.
struct FrameCase {
  const char* what;
  int32_t effect, width, height, speed, param;
  size_t frames;
  ShownAfter shown;
};

// The rectangle effects' frames, worked out from their sizes.
bool RectCenter100x50(int k, int x, int y) {
  if (k > 100) return true;
  int rh = std::min(50, Follow(50, 100, k));
  // Odd leftovers widen the rectangle by one. At k 7, x0 is 93 / 2 = 46 and rw is 7 + 1 = 8; rh is
  // Follow(50, 100, 7) = 4 with y0 23. So columns 46 to 53 of rows 23 to 26 show.
  int x0 = (100 - k) / 2, rw = k + (100 - k) % 2;
  int y0 = (50 - rh) / 2;
  rh += (50 - rh) % 2;
  return x >= x0 && x < x0 + rw && y >= y0 && y < y0 + rh;
}

bool RectSouthEast20x50(int k, int x, int y) {
  if (k > 10) return true;
  // The height grows by 5 a frame and reaches 50 at frame 10; frame 11 shows everything. At k 2,
  // rh is 10 and rw is Follow(20, 50, 10) = 5, which is the lower-right 5 x 10 corner.
  int rh = 5 * k, rw = std::min(20, Follow(20, 50, rh));
  return x >= 20 - rw && y >= 50 - rh;
}

bool RectBackNorthEast40x20(int k, int x, int y) {
  int rw = 40 - 4 * k;  // below 0 after the last step: nothing remains
  if (rw <= 0) return true;
  // The old display stays in a shrinking lower-left block. At k 1, rw is 36 and rh is Follow(20,
  // 40, 36) = 19, so columns 0 to 35 of rows 1 to 19 still show the old colour.
  int rh = std::min(20, Follow(20, 40, rw));
  return !(x < rw && y >= 20 - rh);
}

bool RectBackCenter21x10(int k, int x, int y) {
  // The old block loses one column a frame with no odd correction. At k 2, rw is 19 at x0 1, and
  // rh is Follow(10, 21, 19) = 10 at y0 0.
  int rw = 21 - k;
  if (rw <= 0) return true;
  int rh = std::min(10, Follow(10, 21, rw));
  int x0 = (21 - rw) / 2, y0 = (10 - rh) / 2;
  return !(x >= x0 && x < x0 + rw && y >= y0 && y < y0 + rh);
}

bool RectBackWest10x30(int k, int x, int y) {
  // The old block's height falls by 6 a frame and stays centred vertically; its width follows the
  // height, kept to the right edge.
  int rh = 30 - 6 * k;
  if (rh <= 0) return true;
  int rw = std::min(10, Follow(10, 30, rh));
  int y0 = (30 - rh) / 2;
  return !(x >= 10 - rw && y >= y0 && y < y0 + rh);
}

bool Bars(int k, int x, int y, int step) {
  // Phase 1: bars of 1, 1 + (step + 1), ... up to 9 columns; then one frame
  // without drawing; then rows likewise up to 16.
  int phase1 = step == 1 ? 5 : 4;
  // With step 1, phase1 is 5 and wk runs 1, 3, 5, 7, 9; frame 6 adds nothing, and rows then grow
  // 1, 3, ... up to 16 from frame 7. With step 2, wk runs 1, 4, 7, 9. Columns from 32 on, past the
  // last whole 16-wide bar, show from the first frame.
  int wk = std::min(9, 1 + (std::min(k, phase1) - 1) * (step + 1));
  bool column = x >= 32 || x % 16 < wk;
  if (k <= phase1 + 1) return column;
  int hk = std::min(16, 1 + (k - phase1 - 2) * (step + 1));
  return column || y >= 32 || y % 16 < hk;
}

bool QuartersShown(int k, int x, int y) {
  // o grows 0, 2, 3 over the three frames; at o 3 each column range covers rows 0 to 9. The odd
  // last column pairs the left quarter's top growth with the middle's bottom growth.
  const int o = k == 1 ? 0 : k == 2 ? 2 : 3;  // 11 x 10, step 1
  if (x < 5) return y <= o + 1 || (y >= 5 && y <= 6 + o);
  if (x < 10) return (y >= 3 - o && y <= 4) || y >= 8 - o;
  return y <= o + 1 || y >= 8 - o;
}

// Each case draws at (7, 5) on a 130 x 120 display; param is -1 for effects that take none.
const FrameCase kFrameCases[] = {
    {"HSTRIPES param 10: positions 0, 30, 60, 70", 0, 100, 40, 30, 10, 4,
     [](int k, int x, int y) {
       // Positions step by 30 from 0, and the last is clamped to 70 = 100 - 30 so that frame 4
       // fills the width. Even 10-row bands grow from the left, odd ones from the right.
       int q = k == 4 ? 70 : 30 * (k - 1);
       return (y / 10) % 2 == 0 ? x < q + 30 : x >= 100 - q - 30;
     }},
    {"VSTRIPES param 10", 7, 40, 100, 30, 10, 4,
     [](int k, int x, int y) {
       // The same as the horizontal case with rows and columns swapped: even 10-column bands grow
       // from the top, odd ones from the bottom.
       int q = k == 4 ? 70 : 30 * (k - 1);
       return (x / 10) % 2 == 0 ? y < q + 30 : y >= 100 - q - 30;
     }},
    {"HSTRIPES8: the last position drawn twice when the step divides the width", 3, 20, 40, 5, -1, 5,
     [](int k, int x, int y) {
       // At 5 a frame the edge reaches 20 at frame 4, and frame 5 shows the same; 8-row bands
       // alternate sides.
       int edge = std::min(5 * k, 20);
       return (y / 8) % 2 == 0 ? x < edge : x >= 20 - edge;
     }},
    {"VSTRIPES64 on a picture narrower than one stripe", 13, 30, 12, 4, -1, 4,
     [](int k, int, int y) { return y < std::min(4 * k, 12); }},
    {"HBLINDS8 normal speed: step 1", 14, 50, 20, -1, -1, 8, [](int k, int, int y) { return y % 8 < k; }},
    {"HBLINDS8 slow speed: step 1", 14, 50, 20, -3, -1, 8, [](int k, int, int y) { return y % 8 < k; }},
    {"HBLINDS8 fast speed: step 2", 14, 50, 20, -2, -1, 4, [](int k, int, int y) { return y % 8 < 2 * k; }},
    {"VBLINDS16 step 5", 20, 40, 30, 5, -1, 4, [](int k, int x, int) { return x % 16 < std::min(16, 5 * k); }},
    {"VOPENCURTAIN", 24, 20, 10, -1, -1, 6, [](int k, int x, int) { return x >= 11 - 2 * k && x <= 8 + 2 * k; }},
    {"HOPENCURTAIN", 26, 10, 20, -1, -1, 6, [](int k, int, int y) { return y >= 11 - 2 * k && y <= 8 + 2 * k; }},
    {"VCLOSECURTAIN with a step above W / 2 runs with step 1", 25, 20, 10, 15, -1, 6,
     [](int k, int x, int) { return x < 2 * k || x >= 20 - 2 * k; }},
    {"HCLOSECURTAIN with a step above H / 2 runs with step 1", 27, 10, 20, 15, -1, 6,
     [](int k, int, int y) { return y < 2 * k || y >= 20 - 2 * k; }},
    {"VCLOSECURTAIN with a step of W / 2 - 1 closes in one frame", 25, 20, 10, 9, -1, 2,
     [](int, int, int) { return true; }},
    {"BARS 40 x 40 normal speed", 28, 40, 40, -1, -1, 15, [](int k, int x, int y) { return Bars(k, x, y, 1); }},
    {"BARS 40 x 40 fast speed", 28, 40, 40, -2, -1, 11, [](int k, int x, int y) { return Bars(k, x, y, 2); }},
    {"QUARTERS on an odd width", 29, 11, 10, -1, -1, 3, QuartersShown},
    {"REVEALLEFT step 3", 30, 10, 6, 3, -1, 3, [](int k, int x, int) { return x < (k == 3 ? 10 : 4 * k); }},
    {"REVEALRIGHT step 3", 31, 10, 6, 3, -1, 3, [](int k, int x, int) { return x >= (k == 3 ? 0 : 10 - 4 * k); }},
    {"REVEALTOP step 3", 32, 6, 10, 3, -1, 3, [](int k, int, int y) { return y < (k == 3 ? 10 : 4 * k); }},
    {"REVEALBOTTOM step 3", 33, 6, 10, 3, -1, 3, [](int k, int, int y) { return y >= (k == 3 ? 0 : 10 - 4 * k); }},
    {"VLINES 5 wide: 0, 2, 4, 3, 1, then an empty frame", 37, 5, 4, -1, -1, 6,
     [](int k, int x, int) {
       // rank[x] is one less than the frame that first shows column x, so after frame 3 columns 0,
       // 2 and 4 show.
       const int rank[5] = {0, 4, 1, 3, 2};
       return rank[x] < k;
     }},
    {"HLINES 4 high: 0, 2, 3, 1, then an empty frame", 36, 5, 4, -1, -1, 5,
     [](int k, int, int y) {
       const int rank[4] = {0, 3, 1, 2};
       return rank[y] < k;
     }},
    {"VLINES2 5 wide", 34, 5, 4, -1, -1, 3,
     [](int k, int x, int) {
       // Two columns can share a rank: frame 1 shows columns 0 and 3, frame 2 adds 1 and 2, and
       // frame 3 adds 4.
       const int rank[5] = {0, 1, 1, 0, 2};
       return rank[x] < k;
     }},
    {"HLINES2 6 high", 35, 4, 6, -1, -1, 4,
     [](int k, int, int y) {
       // Rows 0 and 5 show first, then 2 and 3, then 1 and 4; the fourth frame adds no row.
       const int rank[6] = {0, 2, 1, 1, 2, 0};
       return rank[y] < k;
     }},
    {"RECTCENTER 100 x 50: widths 1..100, then the whole picture", 38, 100, 50, -1, -1, 101, RectCenter100x50},
    {"RECTSOUTHEAST taller than wide: the height moves", 42, 20, 50, 5, -1, 11, RectSouthEast20x50},
    {"RECTBACKNORTHEAST: the old display stays left and bottom", 90, 40, 20, 4, -1, 11, RectBackNorthEast40x20},
    {"RECTBACKCENTER: no parity correction", 88, 21, 10, -1, -1, 22, RectBackCenter21x10},
    {"RECTBACKWEST taller than wide", 95, 10, 30, 6, -1, 6, RectBackWest10x30},
};

TEST_F(WipesTest, FramesShowWhatEachWipeDrawsUpToThatFrame) {
  OpenEffectDisplay(130, 120, kOld);
  for (const FrameCase& c : kFrameCases) {
    SCOPED_TRACE(c.what);
    // The window is refilled before each case, because the previous case left its picture there.
    FillRectRGB(window, 0, 0, displayWidth, displayHeight, kOld);
    zvBitmap* pic = Picture(c.width, c.height);
    zvTransitionParams p = MakeParams(c.effect, pic, 7, 5, c.speed, c.param);
    WipeRun run = Go(&p, true);
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.count, c.frames);
    // Every kept frame is compared with the case's pattern before the final window and the area
    // outside the picture are checked.
    for (size_t k = 1; k <= run.count; k++)
      ASSERT_TRUE(FrameIs(run.frames[k - 1], pic, 7, 5, [&](int x, int y) { return c.shown((int)k, x, y); }))
          << "frame " << k;
    EXPECT_TRUE(WindowShows(pic, 7, 5));
    EXPECT_TRUE(OutsideUnchanged(7, 5, c.width, c.height, kOld));
  }
}

// The rectangles draw only the strips between the previous frame's rectangle
// and the current one: with the window painted over after every frame, a
// frame shows exactly those strips.
TEST_F(WipesTest, RectanglesDrawOnlyTheStripsThatChanged) {
  const uint32_t kPaint = 0xF00F0F;
  OpenEffectDisplay(130, 120, kOld);
  for (const FrameCase& c : kFrameCases) {
    // Only the cases with effects 38 to 46 or 88 to 96 are checked, which are the rectangle cases
    // in the table.
    if (!((c.effect >= 38 && c.effect <= 46) || (c.effect >= 88 && c.effect <= 96))) continue;
    SCOPED_TRACE(c.what);
    FillRectRGB(window, 0, 0, displayWidth, displayHeight, kOld);
    zvBitmap* pic = Picture(c.width, c.height);
    zvTransitionParams p = MakeParams(c.effect, pic, 7, 5, c.speed, c.param);
    WipeRun run = Go(&p, true, kFrameLimit, kPaint);
    ASSERT_EQ(run.count, c.frames);
    for (size_t k = 1; k <= run.count; k++) {
      // A pixel counts as drawn in frame k if it shows after k but not after k - 1. Frame 1 has no
      // paint before it, so its background is the old colour; later frames' background is the
      // paint.
      auto changed = [&](int x, int y) { return c.shown((int)k, x, y) && (k == 1 || !c.shown((int)k - 1, x, y)); };
      ASSERT_TRUE(FrameIs(run.frames[k - 1], pic, 7, 5, changed, k == 1 ? kOld : kPaint)) << "frame " << k;
    }
  }
}

TEST_F(WipesTest, RandomStripeSizeIsTheFirstDrawModuloTheWidthOverTheSecondDraw) {
  OpenEffectDisplay(110, 50, kOld);
  struct Case {
    int32_t effect, width, height;
  } cases[] = {{0, 100, 40}, {7, 40, 48}};
  for (const Case& c : cases) {
    for (unsigned seed : {11u, 12u, 13u}) {
      // The expected size comes from the seed's first two rand() results; the seed is then set
      // again so the routine draws those same two values.
      std::srand(seed);
      int r1 = std::rand(), r2 = std::rand();
      // Both forms take the modulus from the extent the stripes fill along.
      int along = c.effect == 0 ? c.width : c.height;
      // For example, with along 100 and r2 % 8 equal to 3, the divisor is 100 / 5 = 20 and m is r1
      // % 20, raised to 1 if that is 0.
      int m = std::max(1, r1 % (along / (r2 % 8 + 2)));
      std::srand(seed);
      FillRectRGB(window, 0, 0, displayWidth, displayHeight, kOld);
      zvBitmap* pic = Picture(c.width, c.height);
      zvTransitionParams p = MakeParams(c.effect, pic, 0, 0, 1, -1);
      // Speed 1 with a quit at frame 1 keeps only the first frame, in which each stripe has come
      // one pixel in from its side.
      WipeRun run = Go(&p, true, 1);
      ASSERT_EQ(run.count, 1u);
      EXPECT_TRUE(FrameIs(run.frames[0], pic, 0, 0,
                          [&](int x, int y) {
                            int band = c.effect == 0 ? y : x, pos = c.effect == 0 ? x : y;
                            // Even stripes show their first pixel along the run, odd ones their
                            // last.
                            return (band / m) % 2 == 0 ? pos < 1 : pos >= along - 1;
                          }))
          << "effect " << c.effect << " seed " << seed << " stripe size " << m;
    }
  }
}

// Every wipe ends, with the picture in place, for every size from 1 x 1 and
// every speed, and for the stripes every parameter.
TEST_F(WipesTest, EveryWipeEndsForTinyPicturesAndAnySpeed) {
  OpenEffectDisplay(120, 60, kOld);
  const int32_t sizes[][2] = {{1, 1}, {3, 2}, {2, 9}, {7, 5}, {100, 40}};
  // Speeds include 0, negative presets, and large positive values up to INT_MAX, so step
  // arithmetic near overflow is covered.
  const int32_t speeds[] = {-1, -2, -3, 0, -4, 1, 7, 1 << 30, INT_MAX};
  const int32_t stripeParams[] = {-1, 0, -7, 3, INT_MAX};
  for (int32_t id : WipeIds()) {
    // Stripe effects 0 and 7 also run with every param, including zero, negative and INT_MAX.
    bool stripes = id == 0 || id == 7;
    for (const auto& size : sizes) {
      zvBitmap* pic = Picture(size[0], size[1], (uint32_t)id);
      for (int32_t speed : speeds) {
        for (int32_t param : stripes ? std::vector<int32_t>(std::begin(stripeParams), std::end(stripeParams))
                                     : std::vector<int32_t>{-1}) {
          FillRectRGB(window, 0, 0, displayWidth, displayHeight, kOld);
          zvTransitionParams p = MakeParams(id, pic, 9, 11, speed, param);
          WipeRun run = Go(&p);
          std::string what = "id " + std::to_string(id) + " size " + std::to_string(size[0]) + "x" +
                             std::to_string(size[1]) + " speed " + std::to_string(speed) + " param " +
                             std::to_string(param);
          // A run that reaches kFrameLimit was stopped by Go's quit, which marks a wipe that does
          // not end; ASSERT stops the test at the first such case.
          ASSERT_LT(run.count, kFrameLimit) << what << " does not end";
          EXPECT_GE(run.count, 1u) << what;
          EXPECT_EQ(run.result, 0) << what;
          ASSERT_TRUE(WindowShows(pic, 9, 11)) << what;
          ASSERT_TRUE(OutsideUnchanged(9, 11, size[0], size[1], kOld)) << what;
        }
      }
    }
  }
}

TEST_F(WipesTest, PicturesPartlyOffTheDisplayAreClipped) {
  OpenEffectDisplay(100, 60, kOld);
  zvBitmap* pic = Picture(50, 30);
  // Off the left and bottom, off the right and top, and nearly all before the corner, which leaves
  // only pixel (0, 0) visible for (-49, -29).
  const int32_t places[][2] = {{-20, 40}, {80, -10}, {-49, -29}};
  for (int32_t id : WipeIds())
    for (const auto& at : places) {
      FillRectRGB(window, 0, 0, displayWidth, displayHeight, kOld);
      zvTransitionParams p = MakeParams(id, pic, at[0], at[1], -2);
      WipeRun run = Go(&p);
      EXPECT_EQ(run.result, 0);
      ASSERT_TRUE(WindowShows(pic, at[0], at[1])) << "id " << id << " at " << at[0] << ", " << at[1];
      ASSERT_TRUE(OutsideUnchanged(at[0], at[1], 50, 30, kOld)) << "id " << id;
    }
}

TEST_F(WipesTest, AMaskedPictureDrawsOnlyItsMaskPixels) {
  OpenEffectDisplay(60, 40, kOld);
  zvBitmap* pic = Picture(37, 23);
  zvPlane* mask = AllocMaskPlane(pic, 37, 23, 1);
  // About two thirds of the pixels have their mask bit set. The last frame must show the picture
  // only at those, with the old colour everywhere else.
  auto visible = [](int x, int y) { return (x + 2 * y) % 3 != 0; };
  for (int32_t y = 0; y < 23; y++)
    for (int32_t x = 0; x < 37; x++) SetMaskBit(mask->Planes[0] + (size_t)y * mask->BytesPerRow, x, visible(x, y));
  for (int32_t id : WipeIds()) {
    FillRectRGB(window, 0, 0, displayWidth, displayHeight, kOld);
    zvTransitionParams p = MakeParams(id, pic, 13, 8, -2);
    p.newMask = mask;
    WipeRun run = Go(&p, true);
    EXPECT_EQ(run.result, 0);
    ASSERT_FALSE(run.frames.empty());
    EXPECT_TRUE(FrameIs(run.frames.back(), pic, 13, 8, visible)) << "id " << id;
  }
  FreeMaskPlane(mask);
}

TEST_F(WipesTest, AQuitStopsTheWipeBeforeItsNextFrameDraws) {
  OpenEffectDisplay(80, 50, kOld);
  zvBitmap* pic = Picture(60, 40);
  for (int32_t id : WipeIds()) {
    FillRectRGB(window, 0, 0, displayWidth, displayHeight, kOld);
    zvTransitionParams p = MakeParams(id, pic, 10, 5, 1);
    // Speed 1 keeps each wipe from finishing within two frames, and the quit goes up during the
    // second frame wait.
    WipeRun run = Go(&p, true, 2);
    EXPECT_EQ(run.result, 0) << "id " << id;
    ASSERT_EQ(run.count, 2u) << "id " << id;
    // Nothing was drawn after the second frame, and the wipe was not done.
    std::vector<uint32_t> now;
    for (int32_t y = 0; y < displayHeight; y++)
      for (int32_t x = 0; x < displayWidth; x++) now.push_back(WindowPixel(x, y));
    // The window after the routine returned equals the copy taken at frame 2.
    EXPECT_EQ(now, run.frames[1]) << "id " << id;
    EXPECT_FALSE(WindowShows(pic, 10, 5)) << "id " << id;
  }
}

TEST_F(WipesTest, LinesWithSpeed10000ShowNoFrame) {
  OpenEffectDisplay(40, 30, kOld);
  zvBitmap* pic = Picture(20, 10);
  for (int32_t id = 34; id <= 37; id++) {
    // Speed 10000 on ids 34 to 37, the line wipes, must finish with no frame wait at all.
    zvTransitionParams p = MakeParams(id, pic, 3, 4, 10000);
    WipeRun run = Go(&p);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.count, 0u) << "id " << id;
    // A zero-sized rectangle makes OutsideUnchanged check the whole display, so nothing at all was
    // drawn.
    EXPECT_TRUE(OutsideUnchanged(0, 0, 0, 0, kOld)) << "id " << id;
  }
}
