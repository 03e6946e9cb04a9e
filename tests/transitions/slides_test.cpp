// The sliding, pushing and flowing effects: frame counts, the final picture,
// what each frame shows, masks and alpha for the flows, the reverse flag, and
// a quit in the middle.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "objects/blit_rect.h"
#include "platform/display/frame_log.h"
#include "transitions/support/effect_harness.h"
#include "vm/state.h"

namespace {

bool IsFlow(int32_t effect) { return effect >= 70 && effect <= 73; }
// Which effects get the whole display as their snapshot (the others their area).
bool WholeSnapshot(int32_t effect) { return IsFlow(effect) || effect == 99 || effect == 100; }

}  // namespace

class SlidesTest : public EffectTest {
 protected:
  void TearDown() override {
    EffectTest::TearDown();
    SetScreenPixelFormat(PIXFMT_BGRA32);  // some cases play in other screen formats
  }
  // A display whose window shows a pattern of its own (so that a misplaced
  // pixel of the old picture shows too); `before` keeps a copy of it.
  void OpenPatternDisplay(int32_t width, int32_t height) {
    OpenEffectDisplay(width, height, 0);
    zvBitmap* bg = MakePatternPicture(width, height, 99);
    BlitBitmap(bg, 0, 0, window, 0, 0, width, height);
    DisposeBitmap(bg);
    before = Keep(AllocScreenBitmap(width, height));
    BlitBitmap(window, 0, 0, before, 0, 0, width, height);
  }
  zvBitmap* Keep(zvBitmap* bm) {
    owned.push_back(bm);
    return bm;
  }
  // Every window pixel outside the rectangle as it was when the display opened.
  ::testing::AssertionResult OutsideAsBefore(int32_t x, int32_t y, int32_t w, int32_t h) const {
    for (int32_t j = 0; j < displayHeight; j++)
      for (int32_t i = 0; i < displayWidth; i++) {
        if (i >= x && i < x + w && j >= y && j < y + h) continue;
        if (WindowPixel(i, j) != PixelAt(before, i, j))
          return ::testing::AssertionFailure() << "window (" << i << ", " << j << ") outside the object changed";
      }
    return ::testing::AssertionSuccess();
  }
  // Whether a recorded frame shows, at every display pixel of the object's
  // rectangle, the colour the function gives for that object pixel.
  ::testing::AssertionResult FrameShows(const std::vector<uint32_t>& frame, int32_t x, int32_t y, int32_t w,
                                        int32_t h, const std::function<uint32_t(int32_t, int32_t)>& want) const {
    for (int32_t j = 0; j < h; j++)
      for (int32_t i = 0; i < w; i++) {
        int32_t wx = x + i, wy = y + j;
        if (wx < 0 || wy < 0 || wx >= displayWidth || wy >= displayHeight) continue;
        uint32_t got = FramePixel(frame, displayWidth, wx, wy), expect = want(i, j);
        if (got != expect)
          return ::testing::AssertionFailure() << "object pixel (" << i << ", " << j << ") is 0x" << std::hex << got
                                               << ", want 0x" << expect;
      }
    return ::testing::AssertionSuccess();
  }
  zvBitmap* before = nullptr;
};

// Every routine of the family: the frame count, the new picture in place at
// the end, and nothing drawn outside the object.
TEST_F(SlidesTest, EveryEffectEndsWithTheNewPictureInPlaceAfterItsFrames) {
  struct Case {
    int32_t effect, w, h, dispW, dispH, x, y, speed, param, frames;
  } cases[] = {
      {70, 40, 100, 40, 100, 0, 0, -1, -1, 50},     // HFLOWTOP: 100 / 50 = 2
      {70, 3, 1000, 3, 1000, 0, 0, -2, -1, 34},     // fast: 1000 / 20 = 50, limited to 30
      {70, 30, 20, 64, 48, 45, 35, 3, -1, 7},       // partly off the display
      {70, 30, 20, 64, 48, -10, -6, 50, -1, 1},     // step 50 limited to 30 covers it at once
      {71, 30, 45, 64, 48, 10, 2, 4, -1, 12},       // HFLOWBOTTOM: c = 41, 37, ..., 1, then 0
      {71, 30, 20, 64, 48, -12, 40, 6, -1, 4},
      {72, 50, 20, 64, 48, 5, 5, -1, -1, 50},       // VFLOWLEFT: 50 / 30 = 1
      {72, 30, 20, 64, 48, 50, -8, 7, -1, 5},
      {73, 61, 20, 64, 48, 1, 3, 7, -1, 9},         // VFLOWRIGHT: c = 54, ..., 5, then 0
      {73, 30, 20, 64, 48, -9, 10, -3, -1, 30},     // slow: 30 / 80 = 0 gives 1
      {74, 40, 100, 40, 100, 0, 0, 10, -1, 5},      // HOPENGATE
      {74, 40, 101, 40, 101, 0, 0, 10, -1, 5},      // odd height: the middle row too
      {74, 40, 7, 40, 7, 0, 0, 30, -1, 1},
      {75, 40, 100, 40, 100, 0, 0, 10, -1, 5},      // HCLOSEGATE
      {75, 40, 33, 40, 33, 0, 0, -1, -1, 16},       // 33 / 80 = 0 gives 1: e = 1..16
      {76, 61, 20, 61, 20, 0, 0, 7, -1, 5},         // VOPENGATE, odd width
      {77, 61, 20, 61, 20, 0, 0, 7, -1, 5},         // VCLOSEGATE
      {78, 100, 10, 100, 10, 0, 0, -1, -1, 50},     // PUSHLEFT: 100 / 40 = 2
      {79, 45, 12, 45, 12, 0, 0, 10, -1, 5},        // PUSHRIGHT
      {80, 20, 33, 20, 33, 0, 0, 8, -1, 5},         // PUSHTOP
      {81, 20, 30, 20, 30, 0, 0, -2, -1, 10},       // PUSHBOTTOM: fast 30 / 10 = 3
      {80, 20, 90, 20, 90, 0, 0, 30, -1, 3},        // PUSHTOP: 30, 60, and the whole picture at 90
      {99, 40, 21, 64, 48, 12, 9, 5, -1, 7},        // HSTRANGEPUSH: 5 rounded up to 6
      {99, 40, 21, 64, 48, -7, 30, -1, -1, 20},     // 40 / 60 = 0 gives 1, rounded up to 2
      {100, 20, 31, 64, 48, 3, 4, 4, -1, 8},        // VSTRANGEPUSH, odd height
      {101, 50, 20, 50, 20, 0, 0, 10, -1, 11},      // SLIDELEFT
      {102, 50, 20, 50, 20, 0, 0, 10, 0xFF0000, 11},
      {103, 20, 33, 20, 33, 0, 0, 10, 0x00FF00, 9},
      {104, 20, 33, 20, 33, 0, 0, 10, -1, 9},
      {101, 20, 10, 20, 10, 0, 0, 100, -1, 3},      // step limited to 30: out at once, in at 18, then in place
      {111, 20, 100, 20, 100, 0, 0, 30, -1, 4},     // CARDTOP: k = 30, 50, 20, 0
      {112, 10, 41, 10, 41, 0, 0, 6, -1, 8},        // CARDBOTTOM: k = 6, 12, 18, 20, 14, 8, 2, 0
      {111, 10, 1, 10, 1, 0, 0, -1, -1, 2},         // one row: k stays 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "effect " << c.effect << " " << c.w << "x" << c.h << " at " << c.x << ","
                                      << c.y << " speed " << c.speed);
    OpenPatternDisplay(c.dispW, c.dispH);
    zvBitmap* pic = Keep(MakePatternPicture(c.w, c.h, (uint32_t)c.effect));
    zvTransitionParams p = MakeParams(c.effect, pic, c.x, c.y, c.speed, c.param, WholeSnapshot(c.effect));
    zvEffectRecording rec = Play(&p);
    EXPECT_EQ(rec.result, 0);
    EXPECT_EQ(rec.hashes.size(), (size_t)c.frames);
    EXPECT_TRUE(WindowShows(pic, c.x, c.y));
    EXPECT_TRUE(OutsideAsBefore(c.x, c.y, c.w, c.h));
    TearDown();
    SetUp();
  }
}

// The flows frame by frame: the band of the new picture reached so far and
// its front line smeared to the far edge; with the reverse flag the front
// runs back and the last frame shows the display without the object.
// Columns are smeared pixel by pixel, so the screen formats of 2 and 3 bytes
// per pixel get rows of their own.
TEST_F(SlidesTest, FlowsSmearTheFrontLineToTheFarEdgeInEveryFrame) {
  struct Case {
    int32_t effect, w, h, x, y, speed, reverse, frames;
    int32_t format = PIXFMT_BGRA32;
  } cases[] = {
      {70, 24, 100, 10, 0, -1, 0, 50},  {70, 24, 100, 10, 0, -1, 1, 50},  // t = 98, ..., 2, then gone
      {71, 30, 45, 10, 2, 4, 0, 12},    {71, 30, 45, 10, 2, 4, 1, 11},    // c = 4, ..., 44 (last)
      {72, 50, 20, 5, 5, -1, 0, 50},    {72, 50, 20, 5, 5, -1, 1, 50},
      {73, 61, 20, 1, 3, 7, 0, 9},      {73, 61, 20, 1, 3, 7, 1, 8},      // c = 7, ..., 56 (last)
      {70, 30, 20, 45, 35, 3, 1, 6},    {73, 30, 20, -9, 10, 4, 1, 7},    // partly off the display
      {72, 31, 9, 3, 3, 7, 0, 5, PIXFMT_RGB16},  {73, 31, 9, 3, 3, 7, 1, 4, PIXFMT_RGB16},
      {72, 31, 9, 3, 3, 7, 0, 5, PIXFMT_BGR24},  {73, 31, 9, 3, 3, 7, 0, 5, PIXFMT_BGR24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "effect " << c.effect << " reverse " << c.reverse << " format "
                                      << c.format);
    SetScreenPixelFormat(c.format);
    OpenPatternDisplay(100, 110);
    zvBitmap* pic = Keep(MakePatternPicture(c.w, c.h, (uint32_t)c.effect + 7));
    zvTransitionParams p = MakeParams(c.effect, pic, c.x, c.y, c.speed, -1, true);
    if (c.reverse) BlitBitmap(pic, 0, 0, window, c.x, c.y, c.w, c.h);  // the object shows until it flows away
    p.reverse = c.reverse;
    const bool columns = c.effect >= 72;
    const int32_t n = columns ? c.w : c.h;
    const int32_t o = std::clamp(SpeedToStep(c.speed, n, columns ? 30 : 50, columns ? 10 : 20, columns ? 80 : 120),
                                 1, 30);
    zvEffectRecording rec = Play(&p, true);
    EXPECT_EQ(rec.result, 0);
    ASSERT_EQ(rec.frames.size(), (size_t)c.frames);
    for (size_t f = 0; f < rec.frames.size(); f++) {
      const int32_t k = (int32_t)f + 1;
      // The picture's pixel at (i, j) reading line `line` along the flow.
      auto at = [&](int32_t i, int32_t j, int32_t line) {
        return columns ? PixelAt(pic, line, j) : PixelAt(pic, i, line);
      };
      auto old = [&](int32_t i, int32_t j) { return PixelAt(before, c.x + i, c.y + j); };
      std::function<uint32_t(int32_t, int32_t)> want;
      const bool fromStart = c.effect == 70 || c.effect == 72;
      if (fromStart && !c.reverse) {
        const int32_t t = std::min(k * o, n);
        want = [&, t](int32_t i, int32_t j) { return at(i, j, std::min(columns ? i : j, t - 1)); };
      } else if (fromStart) {
        const int32_t t = n - k * o;
        want = [&, t](int32_t i, int32_t j) {
          if (t < o) return old(i, j);
          return at(i, j, std::min(columns ? i : j, t - 1));
        };
      } else {
        const int32_t cc = c.reverse ? k * o : std::max(n - k * o, 0);
        const bool gone = c.reverse && cc >= n - o;
        want = [&, cc, gone](int32_t i, int32_t j) {
          if (gone) return old(i, j);
          int32_t line = columns ? i : j;
          return at(i, j, line >= cc ? line : cc - 1);
        };
      }
      ASSERT_TRUE(FrameShows(rec.frames[f], c.x, c.y, c.w, c.h, want)) << "frame " << f;
    }
    EXPECT_TRUE(OutsideAsBefore(c.x, c.y, c.w, c.h));
    TearDown();
    SetUp();
  }
}

// Through a mask or an alpha channel the flows show the new picture over the
// old display (from the snapshot) in every band and every smeared line, and
// end with the object composed onto the display as a plain blit would.
TEST_F(SlidesTest, FlowsComposeThroughTheMaskOrAlphaChannel) {
  const int32_t W = 36, H = 28, X = 20, Y = 12;
  for (int32_t format : {PIXFMT_BGRA32, PIXFMT_RGB16, PIXFMT_BGR24})
  for (int32_t effect = 70; effect <= 73; effect++)
    for (int useAlpha = 0; useAlpha <= 1; useAlpha++) {
      SCOPED_TRACE(::testing::Message() << "effect " << effect << (useAlpha ? " alpha" : " mask") << " format "
                                        << format);
      SetScreenPixelFormat(format);
      OpenPatternDisplay(80, 60);
      zvBitmap* pic = Keep(MakePatternPicture(W, H, 5));
      zvPlane* mask = nullptr;
      zvPlane* alpha = nullptr;
      if (useAlpha) {
        alpha = AllocChunkyPlane(W, H, 1);
        for (int32_t j = 0; j < H; j++)
          for (int32_t i = 0; i < W; i++) alpha->Planes[0][(size_t)j * alpha->BytesPerRow + i] = (uint8_t)(i * 7 + j * 3);
      } else {
        mask = AllocMaskPlane(pic, W, H, 1);
        for (int32_t j = 0; j < H; j++)
          for (int32_t i = 0; i < W; i++)
            SetMaskBit(mask->Planes[0] + (size_t)j * mask->BytesPerRow, i, (i + 2 * j) % 5 != 0);
      }
      zvTransitionParams p = MakeParams(effect, pic, X, Y, 4, -1, true);
      p.newMask = mask;
      p.newAlpha = alpha;
      // What the object looks like drawn once onto the display, and each
      // picture line composed onto the old display at any place.
      zvBitmap* composed = Keep(AllocScreenBitmap(80, 60));
      BlitBitmap(before, 0, 0, composed, 0, 0, 80, 60);
      BlitRect({.source = pic, .destination = composed, .area = {.dx = X, .dy = Y, .width = W, .height = H,
                .sourceWidth = W, .sourceHeight = H, .destWidth = 80, .destHeight = 60},
                .flags = BLIT_NOCLIP | BLIT_NOSPRITES, .mask = mask, .alpha = alpha});
      zvEffectRecording rec = Play(&p, true);
      EXPECT_EQ(rec.result, 0);
      EXPECT_TRUE(WindowShows(composed, 0, 0));
      // The second frame: the smeared line as it looks composed onto each
      // place it covers.
      ASSERT_GE(rec.frames.size(), 3u);
      const bool columns = effect >= 72;
      const int32_t n = columns ? W : H;
      const int32_t front = (effect == 70 || effect == 72) ? 2 * 4 - 1 : n - 2 * 4 - 1;  // the smeared line
      const bool smearTowardsEnd = effect == 70 || effect == 72;
      for (int32_t j = 0; j < H; j++)
        for (int32_t i = 0; i < W; i++) {
          int32_t line = columns ? i : j;
          bool smeared = smearTowardsEnd ? line > front : line <= front;
          int32_t si = columns && smeared ? front : i, sj = !columns && smeared ? front : j;
          // The source pixel (si, sj) composed onto the old pixel under (i, j).
          zvBitmap* one = AllocScreenBitmap(1, 1);
          BlitBitmap(before, X + i, Y + j, one, 0, 0, 1, 1);
          BlitRect({.source = pic, .destination = one, .area = {.sx = si, .sy = sj, .width = 1, .height = 1,
                    .sourceWidth = W, .sourceHeight = H, .destWidth = 1, .destHeight = 1},
                    .flags = BLIT_NOCLIP | BLIT_NOSPRITES, .mask = mask, .alpha = alpha});
          uint32_t want = PixelAt(one, 0, 0);
          DisposeBitmap(one);
          ASSERT_EQ(FramePixel(rec.frames[1], 80, X + i, Y + j), want) << "object pixel " << i << ", " << j;
        }
      EXPECT_TRUE(OutsideAsBefore(X, Y, W, H));
      if (mask) FreeMaskPlane(mask);
      if (alpha) FreePlane(alpha);
      TearDown();
      SetUp();
    }
}

TEST_F(SlidesTest, OpenGateFirstFrameShowsTheMiddleAndMovesTheHalvesApart) {
  const int32_t W = 30, H = 100, s = 10;
  for (int32_t effect : {74, 76}) {
    SCOPED_TRACE(::testing::Message() << "effect " << effect);
    const bool columns = effect == 76;
    const int32_t w = columns ? H : W, h = columns ? W : H;
    OpenPatternDisplay(w, h);
    zvBitmap* pic = Keep(MakePatternPicture(w, h, 3));
    zvTransitionParams p = MakeParams(effect, pic, 0, 0, s);
    zvEffectRecording rec = Play(&p, true);
    ASSERT_FALSE(rec.frames.empty());
    const int32_t hh = H / 2;
    EXPECT_TRUE(FrameShows(rec.frames[0], 0, 0, w, h, [&](int32_t i, int32_t j) {
      int32_t line = columns ? i : j;
      if (line >= hh - s && line < hh + s) return PixelAt(pic, i, j);
      int32_t from = line < hh - s ? line + s : line - s;  // the old halves moved apart by s
      return columns ? PixelAt(before, from, j) : PixelAt(before, i, from);
    }));
    TearDown();
    SetUp();
  }
}

TEST_F(SlidesTest, CloseGateHalvesCloseOverTheDisplay) {
  OpenPatternDisplay(20, 100);
  zvBitmap* pic = Keep(MakePatternPicture(20, 100, 4));
  zvTransitionParams p = MakeParams(75, pic, 0, 0, 10);
  zvEffectRecording rec = Play(&p, true);
  ASSERT_EQ(rec.frames.size(), 5u);
  // Second frame: e = 20, g = 80: the upper half's last 20 rows at the top,
  // the lower half's first 20 rows at the bottom, the old display between.
  EXPECT_TRUE(FrameShows(rec.frames[1], 0, 0, 20, 100, [&](int32_t i, int32_t j) {
    if (j < 20) return PixelAt(pic, i, j + 30);
    if (j >= 80) return PixelAt(pic, i, j - 30);
    return PixelAt(before, i, j);
  }));
}

TEST_F(SlidesTest, PushMovesTheOldPictureOutAsTheNewOneComesIn) {
  const int32_t W = 40, H = 30, s = 10;
  for (int32_t effect = 78; effect <= 81; effect++) {
    SCOPED_TRACE(::testing::Message() << "effect " << effect);
    OpenPatternDisplay(W, H);
    zvBitmap* pic = Keep(MakePatternPicture(W, H, 11));
    zvTransitionParams p = MakeParams(effect, pic, 0, 0, s);
    zvEffectRecording rec = Play(&p, true);
    ASSERT_GE(rec.frames.size(), 2u);
    const int32_t k = 2 * s;  // the second frame
    EXPECT_TRUE(FrameShows(rec.frames[1], 0, 0, W, H, [&](int32_t i, int32_t j) {
      switch (effect) {
        case 78: return i < k ? PixelAt(pic, W - k + i, j) : PixelAt(before, i - k, j);
        case 79: return i >= W - k ? PixelAt(pic, i - (W - k), j) : PixelAt(before, i + k, j);
        case 80: return j < k ? PixelAt(pic, i, H - k + j) : PixelAt(before, i, j - k);
        default: return j >= H - k ? PixelAt(pic, i, j - (H - k)) : PixelAt(before, i, j + k);
      }
    }));
    TearDown();
    SetUp();
  }
}

// SLIDELEFT leaves a band of the fill colour behind the old picture: black
// for -1, the colour given otherwise; fast moves fewer pixels than normal.
TEST_F(SlidesTest, SlideFillsTheBandItLeavesWithTheParameterColour) {
  struct Case {
    int32_t speed, param;
    uint32_t colour;
    int32_t step;
  } cases[] = {
      {-1, -1, 0x000000, 4},      // 240 / 60
      {-1, 0xFF0000, 0xFF0000, 4},
      {-2, 0x0000FF, 0x0000FF, 2},  // 240 / 120: fast is the smaller step
      {-3, -1, 0x000000, 8},        // 240 / 30
  };
  const int32_t W = 240, H = 6;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "speed " << c.speed << " param " << c.param);
    OpenPatternDisplay(W, H);
    zvBitmap* pic = Keep(MakePatternPicture(W, H, 12));
    zvTransitionParams p = MakeParams(101, pic, 0, 0, c.speed, c.param);
    zvEffectRecording rec = Play(&p, true);
    const int32_t s = c.step;
    // Phase 1 has W / s frames (the last one clears), phase 2 (W - 2) / s + 1
    // and the one that puts the picture in place.
    EXPECT_EQ(rec.frames.size(), (size_t)(W / s + (W - 2) / s + 2));
    ASSERT_GE(rec.frames.size(), 3u);
    for (int32_t f = 0; f < 2; f++) {
      const int32_t pos = (f + 1) * s;
      EXPECT_TRUE(FrameShows(rec.frames[f], 0, 0, W, H, [&](int32_t i, int32_t j) {
        return i < pos ? c.colour : PixelAt(before, i - pos, j);
      })) << "frame " << f;
    }
    // The first frame of phase 2: the new picture at W - 2, the colour left of it.
    const size_t in = (size_t)(W / s);
    EXPECT_TRUE(FrameShows(rec.frames[in], 0, 0, W, H, [&](int32_t i, int32_t j) {
      return i < W - 2 ? c.colour : PixelAt(pic, i - (W - 2), j);
    }));
    TearDown();
    SetUp();
  }
}

TEST_F(SlidesTest, SlideOtherDirectionsMoveTheOldPictureTheirWay) {
  const int32_t W = 30, H = 30, s = 10;
  for (int32_t effect = 102; effect <= 104; effect++) {
    SCOPED_TRACE(::testing::Message() << "effect " << effect);
    OpenPatternDisplay(W, H);
    zvBitmap* pic = Keep(MakePatternPicture(W, H, 13));
    zvTransitionParams p = MakeParams(effect, pic, 0, 0, s, 0x00FF00);
    zvEffectRecording rec = Play(&p, true);
    ASSERT_GE(rec.frames.size(), 5u);
    // First frame: the old picture moved by s, the band it left green.
    EXPECT_TRUE(FrameShows(rec.frames[0], 0, 0, W, H, [&](int32_t i, int32_t j) {
      switch (effect) {
        case 102: return i >= W - s ? 0x00FF00u : PixelAt(before, i + s, j);
        case 103: return j < s ? 0x00FF00u : PixelAt(before, i, j - s);
        default: return j >= H - s ? 0x00FF00u : PixelAt(before, i, j + s);
      }
    }));
    // Frame 3 (phase 1 took 2 + 1): the new picture 2 pixels short of its
    // place on the side it comes from.
    EXPECT_TRUE(FrameShows(rec.frames[3], 0, 0, W, H, [&](int32_t i, int32_t j) {
      switch (effect) {
        case 102: return i >= 2 ? 0x00FF00u : PixelAt(pic, i + 28, j);
        case 103: return j < 28 ? 0x00FF00u : PixelAt(pic, i, j - 28);
        default: return j >= 2 ? 0x00FF00u : PixelAt(pic, i, j + 28);
      }
    }));
    TearDown();
    SetUp();
  }
}

TEST_F(SlidesTest, CardFoldsOverAndBack) {
  const int32_t W = 20, H = 100;
  OpenPatternDisplay(W, H);
  zvBitmap* pic = Keep(MakePatternPicture(W, H, 14));
  zvTransitionParams p = MakeParams(111, pic, 0, 0, 30);
  zvEffectRecording rec = Play(&p, true);
  ASSERT_EQ(rec.frames.size(), 4u);
  const int32_t ks[] = {30, 50, 20, 0};
  for (int32_t f = 0; f < 4; f++) {
    const int32_t k = ks[f];
    // Row 0 shows the new picture's row k; below the fold the old rows.
    EXPECT_EQ(FramePixel(rec.frames[f], W, 3, 0), PixelAt(pic, 3, k)) << "frame " << f;
    if (f < 2) {
      EXPECT_EQ(FramePixel(rec.frames[f], W, 3, k), PixelAt(before, 3, 0)) << "frame " << f;
    } else if (k > 0) {
      EXPECT_EQ(FramePixel(rec.frames[f], W, 3, H - k), PixelAt(before, 3, H - 2 * k)) << "frame " << f;
    }
  }
  // CARDBOTTOM: the first frame shows the old rows from k at the top and the
  // new rows H - 2k..H-k-1 at the bottom.
  TearDown();
  SetUp();
  OpenPatternDisplay(W, H);
  pic = Keep(MakePatternPicture(W, H, 15));
  p = MakeParams(112, pic, 0, 0, 30);
  rec = Play(&p, true);
  ASSERT_EQ(rec.frames.size(), 4u);
  EXPECT_TRUE(FrameShows(rec.frames[0], 0, 0, W, H, [&](int32_t i, int32_t j) {
    return j < H - 30 ? PixelAt(before, i, j + 30) : PixelAt(pic, i, j - 30);
  }));
}

// The even rows come from one side and the odd rows from the other; with an
// odd number of rows the last row is an even one.
TEST_F(SlidesTest, StrangePushSlidesEvenAndOddRowsFromOppositeSides) {
  const int32_t W = 20, H = 31, X = 3, Y = 4, k = 4;
  OpenPatternDisplay(40, 40);
  zvBitmap* pic = Keep(MakePatternPicture(W, H, 16));
  zvTransitionParams p = MakeParams(100, pic, X, Y, k, -1, true);
  zvEffectRecording rec = Play(&p, true);
  ASSERT_GE(rec.frames.size(), 1u);
  EXPECT_TRUE(FrameShows(rec.frames[0], X, Y, W, H, [&](int32_t i, int32_t j) {
    if (j < k && (H - k + j) % 2 == 0) return PixelAt(pic, i, H - k + j);  // even rows from the top
    if (j >= H - k && (j - (H - k)) % 2 == 1) return PixelAt(pic, i, j - (H - k));  // odd rows from the bottom
    return PixelAt(before, X + i, Y + j);
  }));
  // The last row (30) arrives first at the top, row 3 of the window area.
  EXPECT_EQ(FramePixel(rec.frames[0], 40, X + 5, Y + 3), PixelAt(pic, 5, 30));

  TearDown();
  SetUp();
  OpenPatternDisplay(40, 40);
  pic = Keep(MakePatternPicture(W, H, 17));
  p = MakeParams(99, pic, X, Y, k, -1, true);
  rec = Play(&p, true);
  ASSERT_GE(rec.frames.size(), 1u);
  EXPECT_TRUE(FrameShows(rec.frames[0], X, Y, W, H, [&](int32_t i, int32_t j) {
    if (j % 2 == 0) return i < k ? PixelAt(pic, W - k + i, j) : PixelAt(before, X + i, Y + j);
    return i >= W - k ? PixelAt(pic, i - (W - k), j) : PixelAt(before, X + i, Y + j);
  }));
}

// A quit seen at the start of a frame ends the routine with 0 at once: no
// more frames and nothing more drawn.
TEST_F(SlidesTest, AQuitEndsEveryRoutineAtTheNextFrame) {
  for (int32_t effect : {70, 71, 72, 73, 74, 75, 76, 77, 78, 99, 100, 101, 111}) {
    SCOPED_TRACE(::testing::Message() << "effect " << effect);
    OpenPatternDisplay(60, 60);
    zvBitmap* pic = Keep(MakePatternPicture(60, 60, 18));
    zvTransitionParams p = MakeParams(effect, pic, 0, 0, 3, -1, WholeSnapshot(effect));
    zvEffectRecording rec = PlayQuittingAt(&p, 2);
    EXPECT_EQ(rec.result, 0);
    EXPECT_EQ(rec.hashes.size(), 2u);
    EXPECT_EQ(HashBitmapPixels(window), rec.hashes.empty() ? 0 : rec.hashes.back());
    TearDown();
    SetUp();
  }
}

// Work memory that cannot be had gives 1000 before any frame.
TEST_F(SlidesTest, MissingWorkMemoryEndsBeforeTheFirstFrame) {
  OpenPatternDisplay(40, 40);
  zvBitmap* pic = Keep(MakePatternPicture(20, 20, 19));
  for (int32_t effect : {70, 71, 72, 73, 99, 100}) {
    zvTransitionParams p = MakeParams(effect, pic, 0, 0, -1, -1, true);
    p.width = ZV_BITMAP_MAX_SIDE + 1;  // larger than any bitmap may be
    zvEffectRecording rec = Play(&p);
    EXPECT_EQ(rec.result, 1000) << "effect " << effect;
    EXPECT_TRUE(rec.hashes.empty()) << "effect " << effect;
  }
  EXPECT_TRUE(OutsideAsBefore(0, 0, 0, 0));
}
