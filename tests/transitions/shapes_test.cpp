// The shape-mask wipes (STAR, CLOCKWIPE, SUN) and the squashing effects
// (FLIPCOIN, CRUSH): frame counts, the final picture, what stays untouched,
// and the facts of single frames (box widths, strip colours, squeezed rows).
#include <gtest/gtest.h>

#include <tuple>

#include "gfx/image_ops.h"
#include "gfx/raster.h"
#include "platform/display/frame_log.h"
#include "transitions/support/effect_harness.h"
#include "vm/state.h"

namespace {

constexpr uint32_t kBackground = 0x203040;

enum : int32_t {
  CLOCKWIPE = 97, STAR = 98, SUN = 114,
  CRUSHLEFT = 120, CRUSHRIGHT = 121, CRUSHTOP = 122, CRUSHBOTTOM = 123,
  VFLIPCOIN = 124, VLOWFLIPCOIN = 125, HFLIPCOIN = 126, HLOWFLIPCOIN = 127
};

// Whether the recorded frame shows the picture's pixel at (x, y) of the
// picture, the picture lying at (px, py) on the display.
bool ShowsPicture(const std::vector<uint32_t>& frame, int32_t frameWidth, const zvBitmap* pic, int32_t px,
                  int32_t py, int32_t x, int32_t y) {
  return FramePixel(frame, frameWidth, px + x, py + y) == PixelAt(pic, x, y);
}

// The longest run of picture pixels on any row of the frame.
int32_t WidestRun(const std::vector<uint32_t>& frame, int32_t frameWidth, const zvBitmap* pic, int32_t px,
                  int32_t py) {
  int32_t widest = 0;
  for (int32_t y = 0; y < pic->Height; y++) {
    int32_t run = 0;
    for (int32_t x = 0; x < pic->Width; x++) {
      run = ShowsPicture(frame, frameWidth, pic, px, py, x, y) ? run + 1 : 0;
      widest = std::max(widest, run);
    }
  }
  return widest;
}

// More frames than any effect here plays (STAR at the smallest growth on
// 640 x 480 plays about 2550): a routine that gets there would never end.
constexpr int32_t kRunaway = 10000;

// Counts frames and optionally asks to quit after a number of them; a
// runaway routine is stopped the same way.
struct FrameCounter {
  int32_t frames = 0;
  int32_t quitAfter = 0;  // 0: never
  uint64_t lastHash = 0;
};

void CountFrame(void* context) {
  FrameCounter* c = static_cast<FrameCounter*>(context);
  c->frames++;
  int32_t left, top;
  if (c->quitAfter != 0) c->lastHash = HashBitmapPixels(WindowBitmap(&left, &top));
  if (c->frames == c->quitAfter || c->frames == kRunaway) vmEngine.QuitFlag = 1;
}

class ShapesTest : public EffectTest {
 protected:
  // A display of the size whose window shows an old picture (a pattern of
  // its own), as a displayed background picture would.
  zvBitmap* OpenWithOldPicture(int32_t w, int32_t h) {
    OpenEffectDisplay(w, h, kBackground);
    zvBitmap* old = MakePatternPicture(w, h, 11);
    owned.push_back(old);
    BlitBitmap(old, 0, 0, window, 0, 0, w, h);
    return old;
  }
  zvBitmap* NewPicture(int32_t w, int32_t h) {
    zvBitmap* pic = MakePatternPicture(w, h, 5);
    owned.push_back(pic);
    return pic;
  }
  // Plays the record's routine counting frames only.
  FrameCounter PlayCounted(zvTransitionParams* p, int32_t quitAfter = 0) {
    FrameCounter c;
    c.quitAfter = quitAfter;
    SetFrameObserver(CountFrame, &c);
    int32_t result = EffectRoutine(p->effect)(p);
    SetFrameObserver(nullptr, nullptr);
    vmEngine.QuitFlag = 0;
    EXPECT_EQ(result, 0) << "effect " << p->effect;
    return c;
  }
};

// ---------------------------------------------------------------------------
// Shape masks

TEST_F(ShapesTest, ShapeWipesEndOnTheNewPictureAndLeaveTheRestAlone) {
  struct Row {
    int32_t effect, dw, dh, w, h, x, y, speed, frames;  // frames 0: not stated
  } rows[] = {
      {STAR, 640, 480, 640, 480, 0, 0, -1, 49},   // boxes 63, 116, ... until more than 4 x 640
      {STAR, 640, 480, 640, 480, 0, 0, 500, 26},  // growth limited to 100: 110, 210, ...
      {STAR, 80, 60, 33, 50, 60, 30, -3, 0},      // partly off right and bottom
      {STAR, 80, 60, 40, 20, 15, 30, -2, 0},      // wider than high
      {CLOCKWIPE, 160, 140, 100, 100, 10, 20, -1, 40},  // 10 a frame from x = 49
      {CLOCKWIPE, 160, 140, 100, 100, 10, 20, -3, 80},  // 5 a frame from x = 47, landing on 51
      {CLOCKWIPE, 160, 140, 100, 100, 10, 20, 500, 13}, // 30 a frame, starting one step on
      {CLOCKWIPE, 80, 60, 37, 23, -10, -5, -2, 0},  // partly off left and top
      {CLOCKWIPE, 80, 60, 21, 44, 50, 10, 7, 0},
      {SUN, 80, 60, 50, 21, 20, -8, 7, 0},
      {SUN, 80, 60, 30, 40, 5, 5, -1, 0},
      {SUN, 200, 40, 200, 10, 0, 15, -3, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "effect " << r.effect << " " << r.w << "x" << r.h << " at " << r.x << ","
                                      << r.y << " speed " << r.speed);
    OpenEffectDisplay(r.dw, r.dh, kBackground);
    zvBitmap* pic = NewPicture(r.w, r.h);
    zvTransitionParams p = MakeParams(r.effect, pic, r.x, r.y, r.speed);
    zvEffectRecording rec = Play(&p);
    EXPECT_EQ(rec.result, 0);
    if (r.frames != 0) { EXPECT_EQ((int32_t)rec.hashes.size(), r.frames); }
    EXPECT_TRUE(WindowShows(pic, r.x, r.y));
    EXPECT_TRUE(OutsideUnchanged(r.x, r.y, r.w, r.h, kBackground));
    TearDown();
    SetUp();
  }
}

TEST_F(ShapesTest, StarBoxesGrowByTheStepFromTheCentre) {
  struct Row {
    int32_t speed;
    std::vector<int32_t> widths;
  } rows[] = {{-1, {63, 116, 169}}, {500, {110, 210}}};
  for (const Row& r : rows) {
    OpenEffectDisplay(640, 480, kBackground);
    zvBitmap* pic = NewPicture(640, 480);
    zvTransitionParams p = MakeParams(STAR, pic, 0, 0, r.speed);
    zvEffectRecording rec = Play(&p, true);
    ASSERT_GT(rec.frames.size(), r.widths.size());
    for (size_t k = 0; k < r.widths.size(); k++)
      EXPECT_EQ(WidestRun(rec.frames[k], 640, pic, 0, 0), r.widths[k]) << "speed " << r.speed << " frame " << k;
    // The box is centred: the first star's arms reach from (640 - 63) / 2.
    if (r.speed == -1) {
      int32_t leftmost = 640;
      for (int32_t y = 0; y < 480; y++)
        for (int32_t x = 0; x < 640; x++)
          if (ShowsPicture(rec.frames[0], 640, pic, 0, 0, x, y)) leftmost = std::min(leftmost, x);
      EXPECT_EQ(leftmost, 288);
    }
    TearDown();
    SetUp();
  }
}

// The mask is never cleared: what one frame revealed stays revealed, for
// every shape.
TEST_F(ShapesTest, RevealedAreaOnlyGrows) {
  for (int32_t effect : {STAR, CLOCKWIPE, SUN}) {
    OpenEffectDisplay(48, 40, kBackground);
    zvBitmap* pic = NewPicture(40, 30);
    zvTransitionParams p = MakeParams(effect, pic, 4, 6, 3);
    zvEffectRecording rec = Play(&p, true);
    ASSERT_GT(rec.frames.size(), 2u) << "effect " << effect;
    for (size_t k = 1; k < rec.frames.size(); k++)
      for (int32_t y = 0; y < 30; y++)
        for (int32_t x = 0; x < 40; x++)
          if (ShowsPicture(rec.frames[k - 1], 48, pic, 4, 6, x, y)) {
            ASSERT_TRUE(ShowsPicture(rec.frames[k], 48, pic, 4, 6, x, y))
                << "effect " << effect << ": pixel " << x << "," << y << " hidden again in frame " << k;
          }
    TearDown();
    SetUp();
  }
}

TEST_F(ShapesTest, ClockHandSweepsClockwiseFromTheTopCentre) {
  OpenEffectDisplay(100, 100, kBackground);
  zvBitmap* pic = NewPicture(100, 100);
  zvTransitionParams p = MakeParams(CLOCKWIPE, pic, 0, 0, -1);
  zvEffectRecording rec = Play(&p, true);
  ASSERT_EQ(rec.frames.size(), 40u);
  // Which quarter around the centre holds the revealed pixels of a frame:
  // the hand is on the top edge right of centre for frames 1-5, then on the
  // right edge, the bottom edge, the left edge, and the top edge again.
  auto revealedIn = [&](size_t k, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int32_t n = 0;
    for (int32_t y = y0; y < y1; y++)
      for (int32_t x = x0; x < x1; x++) n += ShowsPicture(rec.frames[k], 100, pic, 0, 0, x, y);
    return n;
  };
  EXPECT_GT(revealedIn(0, 50, 0, 100, 50), 0);
  EXPECT_EQ(revealedIn(0, 0, 0, 50, 100), 0);      // nothing left of the centre yet
  EXPECT_EQ(revealedIn(0, 50, 51, 100, 100), 0);   // nor below it
  EXPECT_EQ(revealedIn(13, 0, 0, 50, 100), 0);     // frame 14: hand on the right edge at y 90
  EXPECT_GT(revealedIn(13, 50, 50, 100, 90), 0);
  EXPECT_GT(revealedIn(20, 0, 51, 50, 100), 0);    // frame 21: bottom edge, x 38
  EXPECT_EQ(revealedIn(20, 0, 0, 50, 50), 0);
  EXPECT_GT(revealedIn(34, 0, 0, 50, 50), 0);      // frame 35: round the top-left corner
  EXPECT_LT(revealedIn(38, 0, 0, 100, 100), 100 * 100);
  EXPECT_EQ(revealedIn(39, 0, 0, 100, 100), 100 * 100);
}

TEST_F(ShapesTest, SunEndsInTheFrameThatCoversTheLastCorner) {
  struct Row {
    int32_t w, h, speed;
  } rows[] = {{60, 40, -1}, {120, 12, -3}, {15, 70, 2}};
  for (const Row& r : rows) {
    OpenEffectDisplay(r.w, r.h, kBackground);
    zvBitmap* pic = NewPicture(r.w, r.h);
    zvTransitionParams p = MakeParams(SUN, pic, 0, 0, r.speed);
    zvEffectRecording rec = Play(&p, true);
    ASSERT_GE(rec.frames.size(), 2u);
    auto corners = [&](size_t k) {
      const auto& f = rec.frames[k];
      return ShowsPicture(f, r.w, pic, 0, 0, 0, 0) + ShowsPicture(f, r.w, pic, 0, 0, r.w - 1, 0) +
             ShowsPicture(f, r.w, pic, 0, 0, 0, r.h - 1) + ShowsPicture(f, r.w, pic, 0, 0, r.w - 1, r.h - 1);
    };
    EXPECT_EQ(corners(rec.frames.size() - 1), 4) << r.w << "x" << r.h;
    EXPECT_LT(corners(rec.frames.size() - 2), 4) << r.w << "x" << r.h;
    TearDown();
    SetUp();
  }
}

// ---------------------------------------------------------------------------
// Squashing

// The rows (or columns) of a frame against the rows of a picture.
struct Lines {
  const std::vector<uint32_t>& frame;
  int32_t width, height;
  bool rows;  // rows (vertical squashing) or columns

  // The line of the picture that the frame's line i shows (the picture keeps
  // its size along the line), or -1.
  int32_t SourceOf(int32_t i, const zvBitmap* pic) const {
    int32_t n = rows ? pic->Height : pic->Width, len = rows ? width : height;
    for (int32_t j = 0; j < n; j++) {
      int32_t k = 0;
      for (; k < len; k++) {
        uint32_t got = rows ? FramePixel(frame, width, k, i) : FramePixel(frame, width, i, k);
        if (got != (rows ? PixelAt(pic, k, j) : PixelAt(pic, j, k))) break;
      }
      if (k == len) return j;
    }
    return -1;
  }
  bool Filled(int32_t i, uint32_t colour) const {
    int32_t len = rows ? width : height;
    for (int32_t k = 0; k < len; k++)
      if ((rows ? FramePixel(frame, width, k, i) : FramePixel(frame, width, i, k)) != colour) return false;
    return true;
  }
};

// Lines first .. first + count - 1 show the picture squeezed: every line is
// one of its lines, in order, from its first line to its last.
::testing::AssertionResult ShowsSqueezed(const Lines& l, int32_t first, int32_t count, const zvBitmap* pic) {
  int32_t prev = -1;
  for (int32_t i = first; i < first + count; i++) {
    int32_t j = l.SourceOf(i, pic);
    if (j < prev) return ::testing::AssertionFailure() << "line " << i << " shows source line " << j << " after " << prev;
    prev = j;
  }
  if (count > 0 && l.SourceOf(first, pic) != 0)
    return ::testing::AssertionFailure() << "line " << first << " is not the picture's first line";
  return ::testing::AssertionSuccess();
}

TEST_F(ShapesTest, SquashingEffectsEndOnTheNewPicture) {
  struct Row {
    int32_t effect, w, h, speed, param, frames;
  } rows[] = {
      {VFLIPCOIN, 640, 480, -1, -1, 120},       // step 8: 59 + 1 frames flat, 60 open (480 is whole)
      {VFLIPCOIN, 64, 48, -1, -1, 96},          // step 48 / 60 = 0 becomes 1
      {VLOWFLIPCOIN, 640, 480, -2, 0x00FF00, 240},
      {HFLIPCOIN, 640, 480, -1, -1, 128},
      {HLOWFLIPCOIN, 640, 480, -3, -1, 62},     // step 21: the last flat size is -11, then 10, 31, ..., 640
      {VFLIPCOIN, 60, 90, 30, -1, 6},           // 60, 30, flat, then 30, 60 and the whole picture at 90
      {VLOWFLIPCOIN, 60, 90, 30, -1, 6},
      {HFLIPCOIN, 90, 60, 30, -1, 6},
      {HLOWFLIPCOIN, 90, 60, 31, -1, 6},        // 59, 28, flat at -3, then 28, 59 and the whole picture at 90
      {VFLIPCOIN, 60, 91, 30, -1, 8},           // 61, 31, 1, flat at -29, then 1, 31, 61 and the whole at 91
      {CRUSHLEFT, 640, 480, -1, -1, 64},        // 10, 20, ..., and the whole picture at 640
      {CRUSHRIGHT, 100, 60, 7, -1, 15},
      {CRUSHTOP, 200, 100, 30, -1, 4},          // 30, 60, 90, then the whole picture
      {CRUSHTOP, 60, 90, 30, -1, 3},            // 30, 60, and the whole picture at 90
      {CRUSHBOTTOM, 90, 90, 30, -1, 3},         // at 90 the old picture would have no size left
      {CRUSHLEFT, 90, 60, 30, -1, 3},
      {CRUSHRIGHT, 91, 60, 30, -1, 4},          // 30, 60, 90, then the whole picture past 91
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "effect " << r.effect << " " << r.w << "x" << r.h << " speed " << r.speed);
    OpenWithOldPicture(r.w, r.h);
    zvBitmap* pic = NewPicture(r.w, r.h);
    zvTransitionParams p = MakeParams(r.effect, pic, 0, 0, r.speed, r.param);
    zvEffectRecording rec = Play(&p);
    EXPECT_EQ(rec.result, 0);
    EXPECT_EQ((int32_t)rec.hashes.size(), r.frames);
    // The whole picture is shown once, never after a frame that showed it.
    ASSERT_GE(rec.hashes.size(), 2u);
    EXPECT_NE(rec.hashes[rec.hashes.size() - 1], rec.hashes[rec.hashes.size() - 2]);
    EXPECT_TRUE(WindowShows(pic, 0, 0));
    TearDown();
    SetUp();
  }
}

TEST_F(ShapesTest, CrushSqueezesTheOldPictureAgainstTheFarSide) {
  struct Row {
    int32_t effect, w, h, speed;
  } rows[] = {{CRUSHTOP, 60, 100, 30}, {CRUSHBOTTOM, 60, 100, 30}, {CRUSHLEFT, 100, 50, 30},
              {CRUSHRIGHT, 100, 50, 30}};
  for (const Row& r : rows) {
    zvBitmap* old = OpenWithOldPicture(r.w, r.h);
    zvBitmap* pic = NewPicture(r.w, r.h);
    zvTransitionParams p = MakeParams(r.effect, pic, 0, 0, r.speed);
    zvEffectRecording rec = Play(&p, true);
    ASSERT_EQ(rec.frames.size(), 4u) << "effect " << r.effect;
    bool vertical = r.effect == CRUSHTOP || r.effect == CRUSHBOTTOM;
    bool newFirst = r.effect == CRUSHTOP || r.effect == CRUSHLEFT;
    for (int32_t k = 0; k < 3; k++) {
      Lines l{rec.frames[k], r.w, r.h, vertical};
      int32_t n = 30 * (k + 1), rest = 100 - n;
      EXPECT_TRUE(ShowsSqueezed(l, newFirst ? 0 : rest, n, pic)) << "effect " << r.effect << " frame " << k;
      EXPECT_TRUE(ShowsSqueezed(l, newFirst ? n : 0, rest, old)) << "effect " << r.effect << " frame " << k;
    }
    TearDown();
    SetUp();
  }
}

TEST_F(ShapesTest, FlipCoinNarrowsTheOldPictureOverTheFillColour) {
  struct Row {
    int32_t effect, param;
    uint32_t fill;
  } rows[] = {{VFLIPCOIN, -1, 0}, {VLOWFLIPCOIN, 0xFF8000, 0xFF8000}, {HFLIPCOIN, -1, 0},
              {HLOWFLIPCOIN, 0x12345678, 0x345678}};
  const int32_t W = 50, H = 40, s = 7;
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "effect " << r.effect);
    zvBitmap* old = OpenWithOldPicture(W, H);
    zvBitmap* pic = NewPicture(W, H);
    zvTransitionParams p = MakeParams(r.effect, pic, 0, 0, s, r.param);
    zvEffectRecording rec = Play(&p, true);
    bool vertical = r.effect == VFLIPCOIN || r.effect == VLOWFLIPCOIN;
    bool low = r.effect == VLOWFLIPCOIN || r.effect == HLOWFLIPCOIN;
    int32_t extent = vertical ? H : W;
    int32_t flatFrames = (extent + s - 1) / s;  // extent - k s > 0 for all but the last
    ASSERT_GT((int32_t)rec.frames.size(), flatFrames);
    for (int32_t k = 0; k < (int32_t)rec.frames.size() - 1; k++) {
      bool closing = k < flatFrames;
      int32_t size = closing ? std::max(1, extent - (k + 1) * s) : extent - flatFrames * s + (k - flatFrames + 1) * s;
      int32_t at = low ? extent - size : (extent - size) / 2;
      Lines l{rec.frames[k], W, H, vertical};
      EXPECT_TRUE(ShowsSqueezed(l, at, size, closing ? old : pic)) << "frame " << k << " size " << size;
      for (int32_t i = 0; i < extent; i++)
        if (i < at || i >= at + size) { ASSERT_TRUE(l.Filled(i, r.fill)) << "frame " << k << " line " << i; }
    }
    TearDown();
    SetUp();
  }
}

// Whether the frame shows the whole picture scaled to w x h (in one piece,
// without smoothing) at (x, y).
::testing::AssertionResult ShowsScaled(const std::vector<uint32_t>& frame, int32_t frameWidth, const zvBitmap* pic,
                                       int32_t x, int32_t y, int32_t w, int32_t h) {
  zvBitmap* scaled = nullptr;
  int code = ScaleImage({.source = pic, .sourceWidth = pic->Width, .sourceHeight = pic->Height, .destWidth = w,
                         .destHeight = h, .outBitmap = &scaled});
  if (code != 0 || scaled == nullptr) return ::testing::AssertionFailure() << "no reference scaling: " << code;
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  for (int32_t j = 0; j < h && result; j++)
    for (int32_t i = 0; i < w; i++)
      if (FramePixel(frame, frameWidth, x + i, y + j) != PixelAt(scaled, i, j)) {
        result = ::testing::AssertionFailure() << "scaled " << w << "x" << h << " differs at " << i << "," << j;
        break;
      }
  DisposeBitmap(scaled);
  return result;
}

// The squashed pictures are scaled band by band; each frame must still be
// the picture of one whole scaling, seams and last partial band included.
TEST_F(ShapesTest, SquashedFramesAreTheWholePicturesScaled) {
  const int32_t W = 400, H = 300, s = 70;
  for (int32_t effect : {CRUSHLEFT, CRUSHRIGHT, CRUSHTOP, CRUSHBOTTOM, VFLIPCOIN, VLOWFLIPCOIN, HFLIPCOIN,
                         HLOWFLIPCOIN}) {
    SCOPED_TRACE(::testing::Message() << "effect " << effect);
    zvBitmap* old = OpenWithOldPicture(W, H);
    zvBitmap* pic = NewPicture(W, H);
    zvTransitionParams p = MakeParams(effect, pic, 0, 0, s);
    zvEffectRecording rec = Play(&p, true);
    ASSERT_GE(rec.frames.size(), 4u);
    if (effect <= CRUSHBOTTOM) {
      bool across = effect == CRUSHLEFT || effect == CRUSHRIGHT, nearFirst = effect == CRUSHLEFT || effect == CRUSHTOP;
      int32_t extent = across ? W : H;
      for (int32_t k : {0, 2}) {
        int32_t n = s * (k + 1), rest = extent - n, newAt = nearFirst ? 0 : rest, oldAt = nearFirst ? n : 0;
        const auto& f = rec.frames[(size_t)k];
        if (across) {
          EXPECT_TRUE(ShowsScaled(f, W, pic, newAt, 0, n, H)) << "frame " << k;
          EXPECT_TRUE(ShowsScaled(f, W, old, oldAt, 0, rest, H)) << "frame " << k;
        } else {
          EXPECT_TRUE(ShowsScaled(f, W, pic, 0, newAt, W, n)) << "frame " << k;
          EXPECT_TRUE(ShowsScaled(f, W, old, 0, oldAt, W, rest)) << "frame " << k;
        }
      }
    } else {
      bool vertical = effect == VFLIPCOIN || effect == VLOWFLIPCOIN, low = effect == VLOWFLIPCOIN || effect == HLOWFLIPCOIN;
      int32_t extent = vertical ? H : W, flatFrames = (extent + s - 1) / s;
      // The first closing frame and the second opening one.
      for (auto [k, size, picture] : {std::tuple{0, extent - s, old},
                                      std::tuple{flatFrames + 1, extent - flatFrames * s + 2 * s, pic}}) {
        int32_t at = low ? extent - size : (extent - size) / 2;
        const auto& f = rec.frames[(size_t)k];
        if (vertical) EXPECT_TRUE(ShowsScaled(f, W, picture, 0, at, W, size)) << "frame " << k;
        else EXPECT_TRUE(ShowsScaled(f, W, picture, at, 0, size, H)) << "frame " << k;
      }
    }
    TearDown();
    SetUp();
  }
}

// ---------------------------------------------------------------------------
// Every routine

// A quit between frames ends the routine at the next frame start: nothing
// more is drawn.
TEST_F(ShapesTest, QuitEndsTheRoutineAtTheNextFrame) {
  for (int32_t effect : {CLOCKWIPE, STAR, SUN, CRUSHRIGHT, HFLIPCOIN}) {
    OpenWithOldPicture(64, 48);
    zvBitmap* pic = NewPicture(64, 48);
    zvTransitionParams p = MakeParams(effect, pic, 0, 0, 3);
    FrameCounter c = PlayCounted(&p, 3);
    EXPECT_EQ(c.frames, 3) << "effect " << effect;
    EXPECT_EQ(HashBitmapPixels(window), c.lastHash) << "effect " << effect << " drew after the quit";
    EXPECT_FALSE(WindowShows(pic, 0, 0)) << "effect " << effect;
    TearDown();
    SetUp();
  }
}

// Every id ends, on the new picture, for the smallest pictures and every
// speed, however the shape or the scaled size degenerates.
class ShapesEndTest : public ShapesTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(ShapesEndTest, EveryPictureSizeAndSpeedEnds) {
  const int32_t effect = GetParam();
  const int32_t sizes[][2] = {{1, 1}, {2, 3}, {7, 5}, {3, 1}, {1, 4}, {9, 2}, {2, 9}, {640, 480}};
  for (const auto& size : sizes)
    for (int32_t speed : {0, -1, -2, -3, 1, 500}) {
      SCOPED_TRACE(::testing::Message() << "effect " << effect << " " << size[0] << "x" << size[1] << " speed "
                                        << speed);
      OpenWithOldPicture(size[0], size[1]);
      zvBitmap* pic = NewPicture(size[0], size[1]);
      zvTransitionParams p = MakeParams(effect, pic, 0, 0, speed);
      FrameCounter c = PlayCounted(&p);
      EXPECT_GE(c.frames, 1);
      ASSERT_LT(c.frames, kRunaway);
      EXPECT_TRUE(WindowShows(pic, 0, 0));
      TearDown();
      SetUp();
    }
}

INSTANTIATE_TEST_SUITE_P(Ids, ShapesEndTest,
                         ::testing::Values(CLOCKWIPE, STAR, SUN, CRUSHLEFT, CRUSHRIGHT, CRUSHTOP, CRUSHBOTTOM,
                                           VFLIPCOIN, VLOWFLIPCOIN, HFLIPCOIN, HLOWFLIPCOIN),
                         [](const ::testing::TestParamInfo<int32_t>& info) { return std::to_string(info.param); });

}  // namespace
