// The blending and per-pixel effects: frame counts, the final picture, the
// area outside the object, a few frame-by-frame facts, masks, the reverse
// flag and a quit in the middle.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "gfx/transition_pixels.h"
#include "platform/display/frame_log.h"
#include "transitions/support/effect_harness.h"
#include "vm/state.h"

namespace {

constexpr uint32_t kBackground = 0x204060;

class BlendsTest : public EffectTest {
 protected:
  zvBitmap* Picture(int32_t w, int32_t h, uint32_t seed) {
    zvBitmap* bm = MakePatternPicture(w, h, seed);
    owned.push_back(bm);
    return bm;
  }
  // A mask over the picture: set where the test says.
  template <typename Inside>
  zvPlane* Mask(const zvBitmap* pic, Inside inside) {
    zvPlane* m = AllocMaskPlane(pic, pic->Width, pic->Height, 1);
    for (int32_t y = 0; y < pic->Height; y++)
      for (int32_t x = 0; x < pic->Width; x++) SetMaskBit(m->Planes[0] + (size_t)y * m->BytesPerRow, x, inside(x, y));
    masks.push_back(m);
    return m;
  }
  void TearDown() override {
    for (zvPlane* m : masks) FreeMaskPlane(m);
    EffectTest::TearDown();
  }
  std::vector<zvPlane*> masks;
};

// Channel c (0 blue, 1 green, 2 red) of a colour.
int Channel(uint32_t colour, int c) { return (int)(colour >> (8 * c) & 0xFF); }

struct Row {
  int32_t effect, width, height, x, y, speed, reverse;
  size_t frames;
};

// Every routine: the frame count, the final picture (the new one, or for a
// disappearing object the old one) and nothing drawn outside the object.
TEST_F(BlendsTest, FrameCountsFinalPictureAndNothingOutside) {
  const Row rows[] = {
      {115, 40, 30, 10, 8, -1, 0, 7},    {115, 40, 30, 10, 8, 300, 0, 3},  {115, 40, 30, 10, 8, -2, 0, 4},
      {116, 40, 30, 10, 8, -1, 0, 14},   {117, 40, 30, 10, 8, -1, 0, 14},  {117, 40, 30, 10, 8, 300, 0, 2},
      {134, 40, 30, 10, 8, -1, 0, 60},   {135, 37, 23, 10, 8, -1, 0, 120}, {136, 40, 30, 10, 8, -1, 0, 60},
      {137, 37, 23, -5, -3, -1, 0, 120}, {138, 40, 30, 10, 8, -1, 0, 90},  {138, 37, 23, 50, 40, -2, 0, 45},
      {132, 40, 30, 10, 8, -1, 0, 25},   {133, 40, 30, 10, 8, -1, 0, 48},  {132, 40, 30, 10, 8, -1, 1, 24},
      {133, 37, 23, 10, 8, -1, 1, 48},   {139, 40, 30, 10, 8, -1, 0, 64},  {139, 37, 23, 50, 40, -2, 0, 32},
      {84, 40, 100, 10, 8, -1, 0, 51},   {85, 40, 30, 10, 8, -1, 0, 21},   {86, 37, 23, -5, -3, -2, 0, 5},
      {87, 37, 23, 10, 8, 10, 0, 19},    {84, 40, 100, 10, 8, -1, 1, 51},  {85, 40, 30, 10, 8, -1, 1, 21},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "effect " << r.effect << " " << r.width << "x" << r.height << " speed "
                                      << r.speed << " reverse " << r.reverse);
    OpenEffectDisplay(80, 60, kBackground);
    zvBitmap* pic = Picture(r.width, r.height, (uint32_t)r.effect);
    zvTransitionParams p = MakeParams(r.effect, pic, r.x, r.y, r.speed);
    zvBitmap* old = p.oldPicture;
    if (r.reverse) {
      // The object is on the display and goes; the old picture is what stays.
      old = Picture(r.width, r.height, 99);
      p.oldPicture = old;
      p.reverse = 1;
      BlitBitmap(pic, 0, 0, window, r.x, r.y, r.width, r.height);
    }
    zvEffectRecording rec = Play(&p);
    EXPECT_EQ(rec.result, 0);
    EXPECT_EQ(rec.hashes.size(), r.frames);
    EXPECT_TRUE(WindowShows(r.reverse ? old : pic, r.x, r.y));
    EXPECT_TRUE(OutsideUnchanged(r.x, r.y, r.width, r.height, kBackground));
    TearDown();
    SetUp();
  }
}

// On 16- and 24-bit screens every routine renders through its members for
// those pixels and ends on the new picture (or, reversed, the old one).
TEST_F(BlendsTest, EveryRoutineEndsOnThePictureOnOtherScreenFormats) {
  const int32_t effects[] = {115, 116, 134, 136, 138, 132, 133, 139, 84, 85};
  for (int32_t format : {(int32_t)PIXFMT_RGB16, (int32_t)PIXFMT_BGR24}) {
    const int32_t saved = ScreenPixelFormat();
    SetScreenPixelFormat(format);
    for (int32_t effect : effects)
      for (int32_t reverse : {0, 1}) {
        if (reverse && effect != 132 && effect != 84 && effect != 85) continue;
        SCOPED_TRACE(::testing::Message() << "format " << format << " effect " << effect << " reverse " << reverse);
        OpenEffectDisplay(70, 60, kBackground);
        zvBitmap* pic = Picture(45, 41, (uint32_t)effect);
        zvTransitionParams p = MakeParams(effect, pic, 9, 7, -2);
        zvBitmap* old = Picture(45, 41, 77);
        p.oldPicture = old;
        p.reverse = reverse;
        // A disappearing object is on the display when it starts.
        if (reverse) BlitBitmap(pic, 0, 0, window, 9, 7, 45, 41);
        zvEffectRecording rec = Play(&p, true);
        EXPECT_EQ(rec.result, 0);
        ASSERT_GT(rec.frames.size(), 2u);
        // A middle frame shows the pictures or a mix of them near the top of
        // the object (where a roll has already passed), not the background.
        EXPECT_NE(FramePixel(rec.frames[rec.frames.size() / 2], 70, 9 + 22, 7 + 2), kBackground);
        EXPECT_TRUE(WindowShows(reverse ? old : pic, 9, 7));
        EXPECT_TRUE(OutsideUnchanged(9, 7, 45, 41, kBackground));
        TearDown();
        SetUp();
      }
    SetScreenPixelFormat(saved);
  }
}

TEST_F(BlendsTest, CrossFadeWeightsGrowByTheStep) {
  OpenEffectDisplay(40, 30, kBackground);
  zvBitmap* pic = Picture(20, 10, 5);
  zvTransitionParams p = MakeParams(115, pic, 4, 4);
  zvEffectRecording rec = Play(&p, true);
  ASSERT_EQ(rec.frames.size(), 7u);
  for (size_t k = 0; k < 6; k++)
    for (int32_t x : {0, 7, 19}) {
      const uint32_t got = FramePixel(rec.frames[k], 40, 4 + x, 9), want = PixelAt(pic, x, 5);
      const int weight = 40 * (int)(k + 1);
      for (int c = 0; c < 3; c++) {
        const int o = Channel(kBackground, c), n = Channel(want, c);
        EXPECT_EQ(Channel(got, c), o + ((weight * (n - o)) >> 8)) << "frame " << k << " x " << x << " channel " << c;
      }
    }
}

TEST_F(BlendsTest, CrossFadeDrawsThroughTheMaskOnTallPictures) {
  // Taller than one band of rows, masked below the middle row.
  OpenEffectDisplay(40, 90, kBackground);
  zvBitmap* pic = Picture(20, 70, 9);
  zvPlane* mask = Mask(pic, [](int32_t, int32_t y) { return y < 45; });
  zvTransitionParams p = MakeParams(115, pic, 4, 10);
  p.newMask = mask;
  zvEffectRecording rec = Play(&p, true);
  ASSERT_EQ(rec.frames.size(), 7u);
  for (const auto& f : rec.frames) {
    EXPECT_NE(FramePixel(f, 40, 7, 10 + 44), kBackground);
    EXPECT_EQ(FramePixel(f, 40, 7, 10 + 45), kBackground);
    EXPECT_EQ(FramePixel(f, 40, 7, 10 + 69), kBackground);
  }
  for (int32_t y = 0; y < 70; y++)
    for (int32_t x = 0; x < 20; x++)
      ASSERT_EQ(WindowPixel(4 + x, 10 + y), y < 45 ? PixelAt(pic, x, y) : kBackground) << x << "," << y;
}

TEST_F(BlendsTest, FadeGoesThroughTheColourAndPicksANewRandomOneEachCall) {
  OpenEffectDisplay(40, 30, kBackground);
  zvBitmap* pic = Picture(20, 10, 6);
  zvTransitionParams p = MakeParams(116, pic, 4, 4, -1, 0xFF0000);
  zvEffectRecording rec = Play(&p, true);
  ASSERT_EQ(rec.frames.size(), 14u);
  // Frame 6 is drawn at level 255: the old picture almost all red.
  uint32_t deep = FramePixel(rec.frames[6], 40, 10, 8);
  EXPECT_GE(Channel(deep, 2), 250);
  EXPECT_LE(Channel(deep, 1), 2);
  EXPECT_LE(Channel(deep, 0), 2);

  // Random colours: two calls differ at the deepest frame.
  std::srand(7);
  zvTransitionParams a = MakeParams(116, pic, 4, 4, -1, -1);
  zvEffectRecording first = Play(&a, true);
  zvTransitionParams b = MakeParams(116, pic, 4, 4, -1, -1);
  zvEffectRecording second = Play(&b, true);
  ASSERT_EQ(first.frames.size(), 14u);
  ASSERT_EQ(second.frames.size(), 14u);
  EXPECT_NE(FramePixel(first.frames[6], 40, 10, 8), FramePixel(second.frames[6], 40, 10, 8));
}

TEST_F(BlendsTest, BlendTintsTheNewPictureAndFadeKeepsTheOldOutsideTheMask) {
  OpenEffectDisplay(40, 30, kBackground);
  zvBitmap* pic = Picture(20, 10, 8);
  zvPlane* mask = Mask(pic, [](int32_t x, int32_t) { return x < 10; });
  for (int32_t effect : {116, 117}) {
    SCOPED_TRACE(effect);
    zvTransitionParams p = MakeParams(effect, pic, 4, 4, -1, 0x00FF00);
    p.newMask = mask;
    zvEffectRecording rec = Play(&p, true);
    ASSERT_EQ(rec.frames.size(), 14u);
    // Outside the mask the old picture stays in every frame.
    for (const auto& f : rec.frames) EXPECT_EQ(FramePixel(f, 40, 4 + 15, 6), kBackground);
    // Inside, at level 255, almost green: the old picture for FADE, the new for BLEND.
    EXPECT_GE(Channel(FramePixel(rec.frames[6], 40, 6, 6), 1), 250);
    EXPECT_EQ(WindowPixel(4 + 3, 6), PixelAt(pic, 3, 2));
    EXPECT_EQ(WindowPixel(4 + 15, 6), kBackground);
  }
}

TEST_F(BlendsTest, WaterAndStrudelBlendTowardTheNewPicture) {
  // A picture of one colour: every ripple or turn reads that colour, so each
  // frame shows the old colour moved toward it by the frame's level.
  OpenEffectDisplay(64, 48, 0x000000);
  zvBitmap* pic = AllocScreenBitmap(32, 24);
  owned.push_back(pic);
  FillRectRGB(pic, 0, 0, 32, 24, 0xFFFFFF);
  struct Case {
    int32_t effect;
    size_t rendered;
    int32_t frames;  // the level divisor
  } cases[] = {{134, 59, 60}, {136, 59, 60}, {137, 119, 120}, {138, 89, 720}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    zvTransitionParams p = MakeParams(c.effect, pic, 16, 12);
    FillRectRGB(p.oldPicture, 0, 0, 32, 24, 0x000000);
    zvEffectRecording rec = Play(&p, true);
    ASSERT_EQ(rec.frames.size(), c.rendered + 1);
    for (size_t k = 0; k < c.rendered; k += 10) {
      const int32_t f = c.effect == 138 ? 8 * (int32_t)(k + 1) : (int32_t)k + 1;
      const int level = f * 255 / c.frames;
      EXPECT_EQ(Channel(FramePixel(rec.frames[k], 64, 20, 15), 1), (level * 255) >> 8) << "frame " << k;
    }
    EXPECT_TRUE(WindowShows(pic, 16, 12));
    FillRectRGB(window, 0, 0, 64, 48, 0x000000);
  }
}

// Pictures whose rows differ in length are swirled all the same: each frame
// is the swirl of the two pictures as they are, both read at the index the
// new picture's rows give.
TEST_F(BlendsTest, StrudelSwirlsPicturesOfDifferentRows) {
  OpenEffectDisplay(64, 48, kBackground);
  zvBitmap* pic = Picture(30, 20, 3);
  zvTransitionParams p = MakeParams(138, pic, 5, 5, -2);
  zvBitmap* old = AllocBitmapRows(30, 20, ScreenPixelFormat(), 64);
  owned.push_back(old);
  BlitBitmap(Picture(30, 20, 4), 0, 0, old, 0, 0, 30, 20);
  p.oldPicture = old;
  zvEffectRecording rec = Play(&p, true);
  ASSERT_EQ(rec.frames.size(), 45u);
  zvBitmap* want = AllocScreenBitmap(30, 20);
  owned.push_back(want);
  zvBitmapLock nl, ol, wl;
  ASSERT_TRUE(LockBitmapPixels(pic, &nl));
  ASSERT_TRUE(LockBitmapPixels(old, &ol));
  ASSERT_TRUE(LockBitmapPixels(want, &wl));
  ASSERT_NE(nl.rowPixels, ol.rowPixels);
  std::vector<double> falloff(30 * 20), sine(ZV_SWIRL_STEPS), cosine(ZV_SWIRL_STEPS);
  zvSwirlJob job = {nl.base, ol.base, wl.base, nl.rowPixels, ol.rowPixels, wl.rowPixels, falloff.data(),
                    sine.data(), cosine.data(), 30, 20, 0, nl.format};
  BuildSwirlTables(&job);
  for (size_t k = 0; k < 44; k += 11) {
    job.angle = 16 * (int32_t)(k + 1);  // the frames' angles at this speed
    switch (wl.bytesPerPixel) {
      case 4: RenderSwirlFrame32(&job); break;
      case 3: RenderSwirlFrame24(&job); break;
      default: RenderSwirlFrame16(&job); break;
    }
    for (int32_t y = 0; y < 20; y++)
      for (int32_t x = 0; x < 30; x++)
        ASSERT_EQ(FramePixel(rec.frames[k], 64, 5 + x, 5 + y), ReadPixelColor(want, x, y, 0))
            << "frame " << k << " at " << x << "," << y;
  }
  UnlockBitmapPixels(&wl);
  UnlockBitmapPixels(&ol);
  UnlockBitmapPixels(&nl);
  EXPECT_TRUE(WindowShows(pic, 5, 5));
}

// Frame k of a pixelated picture: every pixel takes its block's top-left one.
::testing::AssertionResult ShowsBlocks(const std::vector<uint32_t>& frame, int32_t frameWidth, const zvBitmap* pic,
                                       int32_t px, int32_t py, int32_t block) {
  for (int32_t y = 0; y < pic->Height; y++)
    for (int32_t x = 0; x < pic->Width; x++) {
      uint32_t want = PixelAt(pic, x - x % block, y - y % block);
      if (FramePixel(frame, frameWidth, px + x, py + y) != want)
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " with blocks of " << block;
    }
  return ::testing::AssertionSuccess();
}

TEST_F(BlendsTest, PixelZoomBlockSizes) {
  // Taller than a band of block rows, so that blocks of every size cross bands.
  OpenEffectDisplay(64, 130, kBackground);
  zvBitmap* pic = Picture(50, 117, 11);
  zvBitmap* old = Picture(50, 117, 12);
  struct Case {
    int32_t effect, reverse;
    size_t frames;
    // (frame, block, picture: 0 new, 1 old)
    std::vector<std::array<int32_t, 3>> facts;
  } cases[] = {
      {132, 0, 25, {{0, 25, 0}, {1, 24, 0}, {23, 2, 0}, {24, 1, 0}}},
      {133, 0, 48, {{0, 2, 1}, {22, 24, 1}, {23, 25, 0}, {46, 2, 0}, {47, 1, 0}}},
      {132, 1, 24, {{0, 2, 0}, {22, 24, 0}, {23, 1, 1}}},
      {133, 1, 48, {{0, 2, 0}, {22, 24, 0}, {23, 25, 1}, {47, 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.effect << " reverse " << c.reverse);
    zvTransitionParams p = MakeParams(c.effect, pic, 7, 9);
    p.oldPicture = old;
    p.reverse = c.reverse;
    zvEffectRecording rec = Play(&p, true);
    ASSERT_EQ(rec.frames.size(), c.frames);
    for (const auto& f : c.facts)
      EXPECT_TRUE(ShowsBlocks(rec.frames[(size_t)f[0]], 64, f[2] ? old : pic, 7, 9, f[1])) << "frame " << f[0];
    // Every frame is pixelated whole: some block size fits it.
    for (size_t k = 0; k < rec.frames.size(); k++) {
      bool fits = false;
      for (int32_t b = 1; b <= 25 && !fits; b++)
        fits = ShowsBlocks(rec.frames[k], 64, pic, 7, 9, b) || ShowsBlocks(rec.frames[k], 64, old, 7, 9, b);
      EXPECT_TRUE(fits) << "frame " << k;
    }
  }
}

TEST_F(BlendsTest, PixelZoomOfAMaskedPictureKeepsTheOldPictureOutside) {
  OpenEffectDisplay(64, 130, kBackground);
  zvBitmap* pic = Picture(40, 120, 13);
  zvPlane* mask = Mask(pic, [](int32_t x, int32_t y) { return x >= 10 || y >= 10; });
  zvTransitionParams p = MakeParams(132, pic, 3, 3);
  p.newMask = mask;
  zvEffectRecording rec = Play(&p, true);
  ASSERT_EQ(rec.frames.size(), 25u);
  // Blocks of 25 and 10: the top-left block's corner is transparent, so the
  // whole block shows the old picture; the next block takes its corner.
  for (size_t k : {0u, 15u}) {
    const int32_t block = 25 - (int32_t)k;
    EXPECT_EQ(FramePixel(rec.frames[k], 64, 3 + 1, 3 + 1), kBackground);
    EXPECT_EQ(FramePixel(rec.frames[k], 64, 3 + block - 1, 3 + block - 1), kBackground);
    EXPECT_EQ(FramePixel(rec.frames[k], 64, 3 + block + 1, 3 + 2), PixelAt(pic, block, 0));
    // Farther down, past the first band: blocks start at multiples of the size.
    EXPECT_EQ(FramePixel(rec.frames[k], 64, 3 + 1, 3 + 4 * block + 1), PixelAt(pic, 0, 4 * block));
  }
  EXPECT_EQ(WindowPixel(3 + 2, 3 + 2), kBackground);
  EXPECT_EQ(WindowPixel(3 + 12, 3 + 2), PixelAt(pic, 12, 2));
  EXPECT_TRUE(OutsideUnchanged(3, 3, 40, 120, kBackground));
  for (int32_t y = 10; y < 120; y++) ASSERT_EQ(WindowPixel(3 + 5, 3 + y), PixelAt(pic, 5, y)) << y;
}

TEST_F(BlendsTest, DissolveRevealsOnlyInsideTheMaskAndEndsWithTheWholePicture) {
  // Taller than one band of rows.
  OpenEffectDisplay(64, 90, kBackground);
  zvBitmap* pic = Picture(40, 70, 14);
  auto inside = [](int32_t x, int32_t y) { return (x / 5 + y / 5) % 2 == 0; };
  zvPlane* mask = Mask(pic, inside);
  zvTransitionParams p = MakeParams(139, pic, 6, 2);
  p.newMask = mask;
  std::srand(1);
  zvEffectRecording rec = Play(&p, true);
  ASSERT_EQ(rec.frames.size(), 64u);
  size_t before = 0, insideCount = 0;
  for (size_t k = 0; k < 63; k++) {
    size_t revealed = 0;
    insideCount = 0;
    for (int32_t y = 0; y < 70; y++)
      for (int32_t x = 0; x < 40; x++) {
        const uint32_t got = FramePixel(rec.frames[k], 64, 6 + x, 2 + y);
        if (!inside(x, y)) {
          ASSERT_EQ(got, kBackground) << "frame " << k << " at " << x << "," << y;
          continue;
        }
        insideCount++;
        if (got != kBackground) {
          ASSERT_EQ(got, PixelAt(pic, x, y)) << "frame " << k << " at " << x << "," << y;
          revealed++;
        }
      }
    // Pixels stay revealed: the count never falls.
    ASSERT_GE(revealed, before) << "frame " << k;
    before = revealed;
  }
  // At level 252 all but the pixels of thresholds 252..254 (about 1 in 85).
  EXPECT_GT(before, insideCount * 95 / 100);
  EXPECT_LE(before, insideCount);
  for (int32_t y = 0; y < 70; y++)
    for (int32_t x = 0; x < 40; x++)
      ASSERT_EQ(WindowPixel(6 + x, 2 + y), inside(x, y) ? PixelAt(pic, x, y) : kBackground);
}

TEST_F(BlendsTest, RollTopOnAHundredRowsUsesARollOfTwentyLines) {
  OpenEffectDisplay(60, 120, kBackground);
  zvBitmap* pic = Picture(40, 100, 15);
  zvTransitionParams p = MakeParams(84, pic, 10, 10);
  zvEffectRecording rec = Play(&p, true);
  ASSERT_EQ(rec.frames.size(), 51u);
  // Frame 30: position 60; the band is lines 41..59, line 41 showing line
  // 60 + trunc(acos(-0.9) * 20 / pi) = 77 and line 59 line 62; above it the
  // flat picture, below it the old picture.
  const auto& f = rec.frames[30];
  for (int32_t x : {0, 17, 39}) {
    EXPECT_EQ(FramePixel(f, 60, 10 + x, 10 + 41), PixelAt(pic, x, 77));
    EXPECT_EQ(FramePixel(f, 60, 10 + x, 10 + 59), PixelAt(pic, x, 62));
    EXPECT_EQ(FramePixel(f, 60, 10 + x, 10 + 40), PixelAt(pic, x, 40));
    EXPECT_EQ(FramePixel(f, 60, 10 + x, 10 + 60), kBackground);
  }
}

TEST_F(BlendsTest, RollWithAMaskAndRolledUpAgain) {
  OpenEffectDisplay(60, 50, kBackground);
  zvBitmap* pic = Picture(40, 30, 16);
  zvPlane* mask = Mask(pic, [](int32_t, int32_t y) { return y % 3 != 0; });
  // Unrolled from the left, every third row masked out: the old picture
  // shows there in every frame, the band included (columns keep their rows).
  zvTransitionParams p = MakeParams(85, pic, 5, 5);
  p.newMask = mask;
  zvEffectRecording rec = Play(&p, true);
  ASSERT_EQ(rec.frames.size(), 21u);
  for (const auto& f : rec.frames)
    for (int32_t x = 0; x < 40; x++) ASSERT_EQ(FramePixel(f, 60, 5 + x, 5 + 12), kBackground) << x;
  for (int32_t y = 0; y < 30; y++)
    for (int32_t x = 0; x < 40; x++)
      ASSERT_EQ(WindowPixel(5 + x, 5 + y), y % 3 ? PixelAt(pic, x, y) : kBackground) << x << "," << y;

  // Rolled up from the bottom: rows above the band still show the object,
  // rows below it the old picture.
  zvTransitionParams up = MakeParams(84, pic, 5, 5, -1);
  zvBitmap* old = Picture(40, 30, 17);
  up.oldPicture = old;
  up.reverse = 1;
  BlitBitmap(pic, 0, 0, window, 5, 5, 40, 30);
  zvEffectRecording back = Play(&up, true);
  ASSERT_EQ(back.frames.size(), 16u);
  // Frame 5: index 20, position 18; the band lines 0..17 (k = 20).
  for (int32_t y = 25; y < 30; y++) EXPECT_EQ(FramePixel(back.frames[5], 60, 5 + 3, 5 + y), PixelAt(old, 3, y)) << y;
  for (int32_t y = 0; y < 5; y++) EXPECT_EQ(FramePixel(back.frames[5], 60, 5 + 3, 5 + y), PixelAt(pic, 3, y)) << y;
  EXPECT_TRUE(WindowShows(old, 5, 5));
}

TEST_F(BlendsTest, AQuitEndsTheRoutineAtTheNextFrameAndNothingMoreIsDrawn) {
  for (int32_t effect : {115, 116, 134, 136, 138, 132, 133, 139, 84, 87}) {
    SCOPED_TRACE(effect);
    OpenEffectDisplay(64, 48, kBackground);
    zvBitmap* pic = Picture(30, 20, 18);
    zvTransitionParams p = MakeParams(effect, pic, 5, 5);
    zvEffectRecording rec = PlayQuittingAt(&p, 3);
    EXPECT_EQ(rec.result, 0);
    EXPECT_EQ(rec.hashes.size(), 3u);
    EXPECT_EQ(HashBitmapPixels(window), rec.hashes.empty() ? 0 : rec.hashes.back());
    TearDown();
    SetUp();
  }
}

}  // namespace
