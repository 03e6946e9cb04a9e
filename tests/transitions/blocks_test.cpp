// Block pattern effects (PUZZLE, DIAGONAL, SPIRAL, SWISS, QUADRECT, SPLIT,
// UPNDOWN): frame counts, final pictures, and what single frames show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "gfx/raster.h"
#include "transitions/blocks_fixture.h"

namespace {

// Frame counts worked out from the patterns' rules for each row.
const EffectCase kBlockCases[] = {
    // PUZZLE: a 6 x 6 grid of 20-pixel blocks, one frame each and one empty.
    {82, 100, 100, 20, 10, 20, 37},
    // PUZZLE fast on 40 wide: block 40 / 10 = 4 is raised to 5: 9 x 7 blocks.
    {82, 40, 30, 5, 5, -2, 64},
    // PUZZLE partly off the top-left corner: block 6, 11 x 7 blocks.
    {82, 60, 40, -10, -5, -2, 78},
    // DIAGONAL: block 5, (100 + 60) / 5 + 1 frames; a block larger than the
    // picture becomes half its width (50): 4 frames.
    {83, 100, 60, 10, 10, -2, 33},
    {83, 100, 60, 10, 10, 200, 4},
    {83, 40, 30, -20, 225, -2, 36},
    // SPIRAL fast (15-pixel pieces) on 70 x 60: 38 pieces over twelve bands.
    {105, 70, 60, 10, 10, -2, 38},
    {105, 70, 60, 280, -30, -2, 38},
    // SWISS, step 7: the corner rectangles pass half the width at n = 56.
    {106, 100, 60, 10, 10, 7, 8},
    {106, 60, 100, 10, 10, 7, 8},
    // QUADRECT, step 7: 8 frames for the first pass, the second starts in
    // its last frame and takes 7 more.
    {107, 100, 60, 10, 10, 7, 15},
    // HSPLIT and VSPLIT, step 7: 25, 18, 11, 4, 0 and 15, 8, 1, 0; at
    // normal speed the step is 1: 25 .. 0.
    {108, 100, 60, 10, 10, 7, 5},
    {109, 100, 60, 10, 10, 7, 4},
    {108, 100, 60, 10, 10, -1, 26},
    // UPNDOWN, step 7: o = 0, 7, .., 49, 52 for each of the four pairs.
    {110, 100, 60, 10, 10, 7, 36},
    {110, 100, 60, 250, -20, 7, 36},
    {110, 100, 60, 10, 10, -1, 236},
};

TEST_F(BlocksTest, EachPatternTakesItsFramesAndEndsWithThePicture) {
  OpenEffectDisplay(320, 240, kBackground);
  // The blocks are drawn in random order: one seed for every run.
  std::srand(7);
  for (const EffectCase& c : kBlockCases) ExpectPlays(c);
}

TEST_F(BlocksTest, PuzzleDrawsEveryBlockOnceOnePerFrame) {
  OpenEffectDisplay(120, 110, kBackground);
  zvBitmap* pic = Picture(100, 100);
  zvTransitionParams p = MakeParams(82, pic, 10, 5, 20);
  std::srand(3);
  zvEffectRecording rec = PlayRecorded(&p);
  ASSERT_EQ(rec.frames.size(), 37u);
  // Blocks of the sixth row and column lie wholly outside the picture: those
  // frames show no change.
  std::vector<int32_t> drawn(36, 0);
  std::vector<bool> before((size_t)100 * 100, false);
  int32_t emptyFrames = 0;
  for (size_t f = 0; f < rec.frames.size(); f++) {
    std::vector<bool> now = ShownIn(rec.frames[f], pic, 10, 5);
    int32_t block = -1;
    bool oneBlock = true;
    for (int32_t j = 0; j < 100 && oneBlock; j++)
      for (int32_t i = 0; i < 100; i++) {
        size_t k = (size_t)j * 100 + i;
        if (now[k] == before[k]) continue;
        int32_t b = (j / 20) * 6 + i / 20;
        if (block >= 0 && b != block) oneBlock = false;
        block = b;
      }
    EXPECT_TRUE(oneBlock) << "frame " << f << " changed more than one block";
    if (block < 0) emptyFrames++;
    else drawn[block]++;
    before = now;
  }
  // 11 blocks outside the picture and the closing frame change nothing.
  EXPECT_EQ(emptyFrames, 12);
  for (int32_t b = 0; b < 36; b++) {
    if (b % 6 == 5 || b / 6 == 5) continue;
    EXPECT_EQ(drawn[b], 1) << "block " << b;
  }
}

TEST_F(BlocksTest, DiagonalRowsStartOneFrameAfterTheRowAbove) {
  OpenEffectDisplay(80, 60, kBackground);
  zvBitmap* pic = Picture(60, 40);
  zvTransitionParams p = MakeParams(83, pic, 4, 6, -2);  // block 60 / 20 = 3
  zvEffectRecording rec = PlayRecorded(&p);
  const int32_t b = 3, end = 60 + 40;
  ASSERT_EQ(rec.frames.size(), (size_t)(end / b + 1));
  for (size_t f = 0; f < rec.frames.size(); f++) {
    const int32_t k = (int32_t)f + 1, t = std::min(k * b, end);
    // Row j has run in to t - b j once it has started (frame j + 1).
    EXPECT_TRUE(ShowsExactly(rec.frames[f], pic, 4, 6, [&](int32_t x, int32_t y) {
      int32_t j = y / b;
      return j < k && x < t - b * j;
    })) << "frame " << k;
  }
}

TEST_F(BlocksTest, SpiralStartsDownTheRightEdgeInPiecesOfTheStep) {
  struct Case {
    int32_t speed, piece;
  } cases[] = {{-2, 15}, {-1, 10}, {-3, 5}, {0, 1}, {12, 12}, {99, 30}};
  OpenEffectDisplay(80, 70, kBackground);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "speed " << c.speed);
    FillRectRGB(window, 0, 0, displayWidth, displayHeight, kBackground);
    zvBitmap* pic = Picture(70, 60);
    zvTransitionParams p = MakeParams(105, pic, 5, 5, c.speed);
    zvEffectRecording rec = PlayRecorded(&p, 2);
    ASSERT_EQ(rec.frames.size(), 2u);
    // The first pieces: the right column (70 / 7 + 1 = 11 wide) from the top.
    EXPECT_TRUE(ShowsExactly(rec.frames[0], pic, 5, 5,
                             [&](int32_t x, int32_t y) { return x >= 70 - 11 && y < c.piece; }));
    EXPECT_TRUE(ShowsExactly(rec.frames[1], pic, 5, 5,
                             [&](int32_t x, int32_t y) { return x >= 70 - 11 && y < 2 * c.piece; }));
  }
}

TEST_F(BlocksTest, SpiralSweepsItsTwelveBandsFromTheOutsideIn) {
  OpenEffectDisplay(80, 70, kBackground);
  zvBitmap* pic = nullptr;
  // 70 x 60 fast: cells of 11 x 11, pieces of 15.
  zvEffectRecording rec = PlayOnBackground(105, 70, 60, 4, 6, -2, &pic);
  ASSERT_EQ(rec.frames.size(), 38u);
  // Each band's first piece and its number of pieces.
  struct Band {
    Rect first;
    int32_t pieces;
  } bands[] = {
      {{59, 0, 11, 15}, 5},  {{44, 49, 15, 11}, 4}, {{0, 34, 11, 15}, 4},  {{11, 0, 15, 11}, 5},
      {{48, 11, 11, 15}, 4}, {{33, 38, 15, 11}, 3}, {{11, 23, 11, 15}, 2}, {{22, 11, 15, 11}, 3},
      {{37, 22, 11, 15}, 3}, {{22, 33, 15, 11}, 1}, {{22, 18, 11, 15}, 2}, {{33, 22, 15, 11}, 2},
  };
  size_t frame = 0;
  for (const Band& band : bands) {
    SCOPED_TRACE(::testing::Message() << "frame " << frame + 1);
    std::vector<bool> was = frame == 0 ? std::vector<bool>((size_t)70 * 60, false) : ShownIn(rec.frames[frame - 1], pic, 4, 6);
    std::vector<bool> now = ShownIn(rec.frames[frame], pic, 4, 6);
    for (int32_t y = 0; y < 60; y++)
      for (int32_t x = 0; x < 70; x++) {
        size_t i = (size_t)y * 70 + x;
        ASSERT_EQ(now[i], was[i] || band.first.Contains(x, y)) << "pixel " << x << "," << y;
      }
    frame += (size_t)band.pieces;
  }
}

// The rectangle SWISS and QUADRECT grow: n along the longer side, the other
// side trunc(shorter / longer n + 1.0).
Rect Growing(int32_t w, int32_t h, int32_t n) {
  if (w < h) return {0, 0, std::max((int32_t)((double)w / h * n + 1.0), 1), n};
  return {0, 0, n, std::max((int32_t)((double)h / w * n + 1.0), 1)};
}

// The four corner rectangles of SWISS for the running size n.
Rect SwissCorner(int32_t w, int32_t h, int32_t n, int32_t corner) {
  const Rect g = Growing(w, h, n);
  const int32_t qw = g.w, qh = g.h;
  switch (corner) {
    case 0: return {0, 0, qw, qh};
    case 1: return {w - qw, 0, qw, qh};
    case 2: return {0, h - qh, qw, qh};
    default: return {w - qw, h - qh, qw, qh};
  }
}

struct SizeCase {
  int32_t w, h, speed;
};

TEST_F(BlocksTest, SwissShowsExactlyTheCornerRectangles) {
  OpenEffectDisplay(80, 70, kBackground);
  for (const SizeCase& c : {SizeCase{64, 40, 3}, SizeCase{41, 63, 4}, SizeCase{50, 50, -3}}) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    zvBitmap* pic = nullptr;
    zvEffectRecording rec = PlayOnBackground(106, c.w, c.h, 3, 2, c.speed, &pic);
    const int32_t s = c.speed > 0 ? c.speed : 1;
    ASSERT_GE(rec.frames.size(), 2u);
    for (size_t f = 0; f + 1 < rec.frames.size(); f++) {
      const int32_t n = s * ((int32_t)f + 1);
      EXPECT_TRUE(ShowsExactly(rec.frames[f], pic, 3, 2, [&](int32_t x, int32_t y) {
        for (int32_t k = 0; k < 4; k++)
          if (SwissCorner(c.w, c.h, n, k).Contains(x, y)) return true;
        return false;
      })) << "frame " << f + 1;
    }
    // The frame after the rectangles pass half the width shows the whole.
    EXPECT_GT(SwissCorner(c.w, c.h, s * (int32_t)rec.frames.size(), 0).w, c.w / 2);
    EXPECT_LE(SwissCorner(c.w, c.h, s * ((int32_t)rec.frames.size() - 1), 0).w, c.w / 2);
  }
}

// QUADRECT's rectangle centred in the quadrant with the corner (ox, oy).
Rect QuadRect(int32_t w, int32_t h, int32_t n, int32_t ox, int32_t oy) {
  const int32_t w2 = w / 2, h2 = h / 2;
  int32_t qw = Growing(w, h, n).w, qh = Growing(w, h, n).h;
  if (qw >= w2) {
    qw = w2;
    qh = h2;
  }
  return {ox + (w2 - qw) / 2, oy + (h2 - qh) / 2, qw, qh};
}

TEST_F(BlocksTest, QuadRectGrowsInOppositeQuadrantsPassByPass) {
  OpenEffectDisplay(80, 80, kBackground);
  for (const SizeCase& c : {SizeCase{64, 40, 5}, SizeCase{61, 41, 4}, SizeCase{40, 66, 6}}) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    zvBitmap* pic = nullptr;
    zvEffectRecording rec = PlayOnBackground(107, c.w, c.h, 6, 4, c.speed, &pic);
    const int32_t w2 = c.w / 2, h2 = c.h / 2, across = w2 + (c.w & 1), down = h2 + (c.h & 1);
    // The frames of a pass: until the rectangle is the whole quadrant.
    int32_t perPass = 1;
    while (QuadRect(c.w, c.h, c.speed * perPass, 0, 0).w < w2) perPass++;
    ASSERT_EQ(rec.frames.size(), (size_t)(2 * perPass - 1));
    for (int32_t f = 0; f + 1 < (int32_t)rec.frames.size(); f++) {
      std::vector<Rect> rects;
      if (f < perPass) {
        int32_t n = c.speed * (f + 1);
        rects = {QuadRect(c.w, c.h, n, 0, 0), QuadRect(c.w, c.h, n, across, down)};
      } else {
        rects = {QuadRect(c.w, c.h, c.w, 0, 0), QuadRect(c.w, c.h, c.w, across, down)};
      }
      if (f >= perPass - 1) {
        int32_t n = c.speed * (f - perPass + 2);
        rects.push_back(QuadRect(c.w, c.h, n, w2, 0));
        rects.push_back(QuadRect(c.w, c.h, n, w2 - across, down));
      }
      EXPECT_TRUE(ShowsExactly(rec.frames[f], pic, 6, 4, [&](int32_t x, int32_t y) {
        for (const Rect& r : rects)
          if (r.Contains(x, y)) return true;
        return false;
      })) << "frame " << f + 1;
    }
  }
}

TEST_F(BlocksTest, SplitStripsStartAtTheQuarterPointsOfBothHalves) {
  OpenEffectDisplay(80, 80, kBackground);
  struct Case {
    int32_t effect, w, h;
  } cases[] = {{108, 41, 30}, {109, 30, 41}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "effect " << c.effect);
    FillRectRGB(window, 0, 0, displayWidth, displayHeight, kBackground);
    zvBitmap* pic = Picture(c.w, c.h);
    zvTransitionParams p = MakeParams(c.effect, pic, 2, 3, 3);
    zvEffectRecording rec = PlayRecorded(&p);
    // 41 / 4 = 10, the second half 21 further: strips of 3 at 10 and 31,
    // then at 7, 13, 28 and 34.
    auto across = [&](int32_t x, int32_t y) { return c.effect == 108 ? x : y; };
    auto in = [](int32_t v, std::initializer_list<int32_t> starts) {
      for (int32_t s : starts)
        if (v >= s && v < s + 3) return true;
      return false;
    };
    ASSERT_EQ(rec.frames.size(), 5u);  // 10, 7, 4, 1, 0
    EXPECT_TRUE(ShowsExactly(rec.frames[0], pic, 2, 3, [&](int32_t x, int32_t y) { return in(across(x, y), {10, 31}); }));
    EXPECT_TRUE(ShowsExactly(rec.frames[1], pic, 2, 3,
                             [&](int32_t x, int32_t y) { return in(across(x, y), {7, 10, 13, 28, 31, 34}); }));
  }
}

TEST_F(BlocksTest, UpNDownWipesTheColumnPairsInTheirOrder) {
  OpenEffectDisplay(90, 50, kBackground);
  zvBitmap* pic = Picture(80, 40);
  zvTransitionParams p = MakeParams(110, pic, 5, 5, 4);
  zvEffectRecording rec = PlayRecorded(&p);
  // Columns of 80 / 8 + 1 = 11; o = 0, 4, .., 32, 35 (e = 40 - 4 - 1): ten
  // frames per pair.
  ASSERT_EQ(rec.frames.size(), 40u);
  const int32_t order[4][2] = {{0, 1}, {3, 2}, {4, 5}, {7, 6}};
  for (int32_t k = 0; k < 4; k++) {
    SCOPED_TRACE(::testing::Message() << "pair " << k);
    std::vector<uint32_t> before = k == 0 ? std::vector<uint32_t>() : rec.frames[(size_t)k * 10 - 1];
    std::vector<bool> was = k == 0 ? std::vector<bool>((size_t)80 * 40, false) : ShownIn(before, pic, 5, 5);
    std::vector<bool> now = ShownIn(rec.frames[(size_t)k * 10], pic, 5, 5);
    // The pair's first frame: the down column's top rows 0..5 and the up
    // column's bottom rows 35..39 (from H - s - 1), and nothing else.
    for (int32_t y = 0; y < 40; y++)
      for (int32_t x = 0; x < 80; x++) {
        size_t i = (size_t)y * 80 + x;
        bool changed = now[i] && !was[i];
        bool want = !was[i] && ((x / 11 == order[k][0] && y < 6) || (x / 11 == order[k][1] && y >= 35));
        ASSERT_EQ(changed, want) << "pixel " << x << "," << y;
      }
  }
  EXPECT_TRUE(WindowShows(pic, 5, 5));
}

}  // namespace
