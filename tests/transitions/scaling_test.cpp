// Scaling effects (STRETCH, ZOOM, TURNDOWN, ZOOMIN, ZOOMOUT): frame counts,
// final pictures, the scaled picture's size and place in single frames, the
// reverse flag, masks and alpha channels.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "objects/blit_rect.h"
#include "transitions/blocks_fixture.h"
#include "transitions/scaled_draw.h"

namespace {

// Frame counts from the step rules: STRETCH and ZOOM grow by l = extent / 30
// (fast / 10, slow / 80) and add one full-size frame once the extent is
// passed; TURNDOWN unfolds two halves; ZOOMIN and ZOOMOUT shrink to an
// eighth and grow back.
const EffectCase kScalingCases[] = {
    {61, 300, 200, 10, 20, -1, 31},  // widths 10 .. 300, then the full size
    {55, 90, 40, 10, 10, -3, 91},    // l = 1
    {56, 90, 40, 10, 10, -1, 31},    // l = 3
    {57, 90, 40, 10, 10, -2, 11},    // l = 4 along the height
    {58, 90, 40, 10, 10, -1, 41},    // l = 1 along the height
    {59, 90, 40, 10, 10, -1, 41},
    {60, 90, 40, 10, 10, -1, 31},
    {62, 90, 40, 10, 10, -1, 31},
    {63, 90, 40, 10, 10, -1, 31},
    {64, 90, 40, -30, -10, -2, 11},  // partly off the top-left corner
    {65, 40, 90, 10, 10, -1, 31},    // taller than wide: l from the height
    {66, 90, 40, 10, 10, -1, 31},
    {67, 90, 40, 10, 10, -1, 31},
    {68, 90, 40, 10, 10, -1, 31},
    {69, 90, 40, 10, 10, -1, 31},
    {61, 90, 40, 280, 220, -1, 31},  // partly off the bottom-right corner
    // TURNDOWN on 40 x 31: halves 15 and 16 rows, 20 and 20 columns.
    {128, 40, 31, 0, 0, 5, 7},   // 5, 10, 15 | 5, 10, 15, 16 + whole
    {129, 40, 31, 0, 0, 5, 7},
    {130, 40, 31, 0, 0, 5, 9},   // 5 .. 20 | 5 .. 20, 20 + whole
    {131, 40, 31, 0, 0, -1, 41},  // step 1: 20 | 21
    {128, 40, 31, 0, 0, -1, 32},  // step 1: 15 | 17
    // ZOOMIN and ZOOMOUT on 160 x 120, step 2: 158 .. 20 | 20 .. 158 | full.
    {118, 160, 120, 0, 0, -1, 141},
    {119, 160, 120, 0, 0, -1, 141},
    // 60 x 100, step 1, down to a height of 12: 99 .. 12 | 12 .. 99 | full.
    {118, 60, 100, 0, 0, -1, 177},
};

class ScalingTest : public BlocksTest {};

TEST_F(ScalingTest, EachScalingTakesItsFramesAndEndsWithThePicture) {
  OpenEffectDisplay(320, 240, kBackground);
  for (const EffectCase& c : kScalingCases) ExpectPlays(c);
}

TEST_F(ScalingTest, ZoomCenterGrowsByTheStepWithProportionalHeights) {
  OpenEffectDisplay(320, 240, kBackground);
  zvBitmap* pic = Picture(300, 200);
  zvTransitionParams p = ParamsFor(61, pic, 10, 20, -1);
  zvEffectRecording rec = PlayRecorded(&p, 0, {1, 2, 15, 30, 31});
  ASSERT_EQ(rec.hashes.size(), 31u);
  for (int32_t k : {1, 2, 15, 30}) {
    SCOPED_TRACE(::testing::Message() << "frame " << k);
    const int32_t w = 10 * k, h = (int32_t)(200.0 / 300.0 * w);
    const int32_t x = 10 + (300 - w) / 2, y = 20 + (200 - h) / 2;
    const std::vector<uint32_t>& frame = rec.frames[(size_t)k - 1];
    EXPECT_TRUE(FrameShows(frame, Scaled(pic, 0, 0, 300, 200, w, h), x, y));
    // Nothing else: the growing picture covers the one before.
    for (int32_t j = 0; j < displayHeight; j++)
      for (int32_t i = 0; i < displayWidth; i++)
        if (!(Rect{x, y, w, h}.Contains(i, j))) {
          ASSERT_EQ(FramePixel(frame, displayWidth, i, j), kBackground);
        }
  }
  EXPECT_TRUE(FrameShows(rec.frames[30], pic, 10, 20));
}

TEST_F(ScalingTest, StretchAndZoomAnchorThePictureByTheirId) {
  // 90 x 40 at normal speed, the fifth frame: n = 15 along the width (l = 3),
  // n = 5 along the height (l = 1); zooms are 15 x trunc(40 / 90 15) = 6.
  struct Case {
    int32_t effect;
    Rect r;
  } cases[] = {
      {55, {0, 0, 15, 40}},  {56, {75, 0, 15, 40}},  {57, {0, 0, 90, 5}},    {58, {0, 35, 90, 5}},
      {59, {0, 17, 90, 5}},  {60, {37, 0, 15, 40}},  {61, {37, 17, 15, 6}},  {62, {37, 0, 15, 6}},
      {63, {75, 0, 15, 6}},  {64, {75, 17, 15, 6}},  {65, {75, 34, 15, 6}},  {66, {37, 34, 15, 6}},
      {67, {0, 34, 15, 6}},  {68, {0, 17, 15, 6}},   {69, {0, 0, 15, 6}},
  };
  OpenEffectDisplay(110, 60, kBackground);
  zvBitmap* pic = Picture(90, 40);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "effect " << c.effect);
    FillRectRGB(window, 0, 0, displayWidth, displayHeight, kBackground);
    zvTransitionParams p = ParamsFor(c.effect, pic, 7, 9, -1);
    zvEffectRecording rec = PlayRecorded(&p, 5);
    ASSERT_EQ(rec.frames.size(), 5u);
    const std::vector<uint32_t>& frame = rec.frames[4];
    EXPECT_TRUE(FrameShows(frame, Scaled(pic, 0, 0, 90, 40, c.r.w, c.r.h), 7 + c.r.x, 9 + c.r.y));
    int32_t outside = 0;
    for (int32_t j = 0; j < displayHeight; j++)
      for (int32_t i = 0; i < displayWidth; i++)
        if (!Rect{7 + c.r.x, 9 + c.r.y, c.r.w, c.r.h}.Contains(i, j) &&
            FramePixel(frame, displayWidth, i, j) != kBackground)
          outside++;
    EXPECT_EQ(outside, 0);
  }
}

TEST_F(ScalingTest, ReversedZoomShrinksOverTheAreaWithoutThePicture) {
  OpenEffectDisplay(120, 70, kBackground);
  zvBitmap* old = PaintOldDisplay(11);
  zvBitmap* pic = Picture(90, 40);
  // The snapshot shows the display without the layer; the window shows it.
  zvTransitionParams p = ParamsFor(61, pic, 20, 12, -1);
  BlitBitmap(pic, 0, 0, window, 20, 12, 90, 40);
  p.reverse = 1;
  zvEffectRecording rec = PlayRecorded(&p);
  // n = 87, 84, .., 3, 0, then the last frame without the picture.
  ASSERT_EQ(rec.frames.size(), 31u);
  for (int32_t k : {1, 10, 29}) {
    SCOPED_TRACE(::testing::Message() << "frame " << k);
    const int32_t w = 90 - 3 * k, h = std::max((int32_t)(40.0 / 90.0 * w), 1);
    const int32_t x = 20 + (90 - w) / 2, y = 12 + (40 - h) / 2;
    const std::vector<uint32_t>& frame = rec.frames[(size_t)k - 1];
    EXPECT_TRUE(FrameShows(frame, Scaled(pic, 0, 0, 90, 40, w, h), x, y));
    for (int32_t j = 0; j < displayHeight; j++)
      for (int32_t i = 0; i < displayWidth; i++)
        if (!Rect{x, y, w, h}.Contains(i, j)) {
          ASSERT_EQ(FramePixel(frame, displayWidth, i, j), PixelAt(old, i, j));
        }
  }
  // Size 0 shows nothing, as does the last frame.
  EXPECT_TRUE(FrameShows(rec.frames[29], old, 0, 0));
  EXPECT_TRUE(WindowShows(old, 0, 0));
}

TEST_F(ScalingTest, ReversedStretchesShrinkTowardsTheirEdge) {
  OpenEffectDisplay(100, 60, kBackground);
  zvBitmap* old = PaintOldDisplay(12);
  for (int32_t effect : {55, 56, 57, 58, 59, 60, 63, 67}) {
    SCOPED_TRACE(::testing::Message() << "effect " << effect);
    BlitBitmap(old, 0, 0, window, 0, 0, displayWidth, displayHeight);
    zvBitmap* pic = Picture(50, 36, (uint32_t)effect);
    zvTransitionParams p = ParamsFor(effect, pic, 30, 40, -2);  // partly off the bottom
    BlitBitmap(pic, 0, 0, window, 30, 40, 50, 36);
    p.reverse = 1;
    zvEffectRecording rec = PlayRecorded(&p);
    EXPECT_EQ(rec.result, 0);
    // l = 5 (3 along the height): 45, 40, .., 0 (33, 30, .., 0) and one
    // more frame.
    const bool alongWidth = effect == 55 || effect == 56 || effect == 60 || effect >= 61;
    EXPECT_EQ(rec.frames.size(), alongWidth ? 11u : 13u);
    EXPECT_TRUE(WindowShows(old, 0, 0));
  }
}

// A picture with a mask that is set on a diagonal half and clear elsewhere,
// and alpha levels that change along the rows and down the columns.
struct MaskedPicture {
  zvBitmap* bitmap;
  zvPlane* mask;
  zvPlane* alpha;
};

class ScalingMaskTest : public ScalingTest {
 protected:
  MaskedPicture MakeMasked(int32_t w, int32_t h, bool withMask, bool withAlpha) {
    MaskedPicture m{Picture(w, h, 21), nullptr, nullptr};
    if (withMask) {
      m.mask = AllocMaskPlane(m.bitmap, w, h, 1);
      for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) SetMaskBit(m.mask->Planes[0] + (size_t)y * m.mask->BytesPerRow, x, x > y);
      planes.push_back(m.mask);
    }
    if (withAlpha) {
      m.alpha = AllocChunkyPlane(w, h, 1);
      for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) m.alpha->Planes[0][(size_t)y * w + x] = (uint8_t)(x * 255 / (w - 1) + y * 13);
      planes.push_back(m.alpha);
    }
    return m;
  }

  // What the display should show with the picture scaled to w x h drawn
  // at (x, y) over the old display through its mask or alpha channel.
  zvBitmap* Expected(const zvBitmap* old, const MaskedPicture& m, int32_t w, int32_t h, int32_t x, int32_t y) {
    zvBitmap* out = AllocScreenBitmap(displayWidth, displayHeight);
    owned.push_back(out);
    BlitBitmap(old, 0, 0, out, 0, 0, displayWidth, displayHeight);
    if (w < 1 || h < 1) return out;
    zvBitmap* scaled = nullptr;
    zvPlane* mask = nullptr;
    zvPlane* alpha = nullptr;
    EXPECT_EQ(ScaleImage({.source = m.bitmap, .sourceMask = m.mask, .sourceAlpha = m.alpha,
                          .sourceWidth = m.bitmap->Width, .sourceHeight = m.bitmap->Height, .destWidth = w,
                          .destHeight = h, .outBitmap = &scaled, .outMask = &mask, .outAlpha = &alpha}),
              0);
    BlitRect({.source = scaled, .destination = out, .area = {.dx = x, .dy = y, .width = w, .height = h,
              .sourceWidth = w, .sourceHeight = h, .destWidth = displayWidth, .destHeight = displayHeight},
              .flags = BLIT_NOCLIP | BLIT_NOSPRITES, .mask = mask, .alpha = alpha});
    DisposeBitmap(scaled);
    FreeMaskPlane(mask);
    FreePlane(alpha);
    return out;
  }

  void TearDown() override {
    for (zvPlane* plane : planes) plane->Depth == 1 ? FreeMaskPlane(plane) : FreePlane(plane);
    ScalingTest::TearDown();
  }

  std::vector<zvPlane*> planes;
};

TEST_F(ScalingMaskTest, TheOldDisplayShowsThroughTheScaledMaskOrAlpha) {
  struct Case {
    int32_t effect;
    bool mask, alpha, reverse;
  } cases[] = {
      {61, true, false, false}, {56, true, false, false}, {61, false, true, false},
      {66, true, false, true},  {61, false, true, true},  {57, true, true, false},
  };
  OpenEffectDisplay(100, 70, kBackground);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "effect " << c.effect << " mask " << c.mask << " alpha " << c.alpha
                                      << " reverse " << c.reverse);
    zvBitmap* old = PaintOldDisplay(31);
    MaskedPicture m = MakeMasked(60, 40, c.mask, c.alpha);
    zvTransitionParams p = ParamsFor(c.effect, m.bitmap, 25, 20, -2);
    p.newMask = m.mask;
    p.newAlpha = m.alpha;
    p.reverse = c.reverse;
    zvEffectRecording rec = PlayRecorded(&p);
    ASSERT_EQ(rec.result, 0);
    // Fast: l = 6 (4 along the height); the third frame is n = 18 or 12
    // (42 or 28 shrinking).
    const bool alongWidth = c.effect != 57;
    const int32_t l = alongWidth ? 6 : 4, extent = alongWidth ? 60 : 40;
    const int32_t n = c.reverse ? extent - 3 * l : 3 * l;
    int32_t w = 60, h = 40, x = 25, y = 20;
    switch (c.effect) {
      case 56: w = n; x += 60 - n; break;
      case 57: h = n; break;
      default:  // ZOOMCENTER, ZOOMSOUTH
        w = n;
        h = std::max((int32_t)(40.0 / 60.0 * n), 1);
        x += (60 - w) / 2;
        y += c.effect == 66 ? 40 - h : (40 - h) / 2;
        break;
    }
    EXPECT_TRUE(FrameShows(rec.frames[2], Expected(old, m, w, h, x, y), 0, 0));
    // The end: the whole picture over the old display, or the old display alone.
    EXPECT_TRUE(WindowShows(c.reverse ? old : Expected(old, m, 60, 40, 25, 20), 0, 0));
  }
}

TEST_F(ScalingTest, TurnDownUnfoldsTheNearHalfThenTheFarHalf) {
  OpenEffectDisplay(40, 31, kBackground);
  zvBitmap* old = PaintOldDisplay(41);
  zvBitmap* pic = Picture(40, 31);
  // TURNDOWNTOP at step 5, the second frame (l = 10): new rows 0..14 in 10
  // rows, old rows 0..14 in 5 rows below them, the bottom half untouched.
  zvTransitionParams p = ParamsFor(128, pic, 0, 0, 5);
  zvEffectRecording rec = PlayRecorded(&p, 0, {2, 5});
  ASSERT_EQ(rec.hashes.size(), 7u);
  EXPECT_TRUE(FrameShows(rec.frames[1], Scaled(pic, 0, 0, 40, 15, 40, 10), 0, 0));
  EXPECT_TRUE(FrameShows(rec.frames[1], Scaled(old, 0, 0, 40, 15, 40, 5), 0, 10));
  EXPECT_TRUE(FrameShows(rec.frames[1], Scaled(old, 0, 15, 40, 16, 40, 16), 0, 15));
  // Phase two, l = 10: new rows 15..30 in 10 rows from the middle down.
  EXPECT_TRUE(FrameShows(rec.frames[4], Scaled(pic, 0, 0, 40, 15, 40, 15), 0, 0));
  EXPECT_TRUE(FrameShows(rec.frames[4], Scaled(pic, 0, 15, 40, 16, 40, 10), 0, 15));
  EXPECT_TRUE(FrameShows(rec.frames[4], Scaled(old, 0, 25, 40, 6, 40, 6), 0, 25));

  // TURNDOWNRIGHT at step 5, the second frame: new columns 20..39 in 10
  // columns at the right edge, old columns 20..39 in 10 columns at 20.
  BlitBitmap(old, 0, 0, window, 0, 0, 40, 31);
  p = ParamsFor(131, pic, 0, 0, 5);
  rec = PlayRecorded(&p, 0, {2, 6});
  ASSERT_EQ(rec.hashes.size(), 9u);
  EXPECT_TRUE(FrameShows(rec.frames[1], Scaled(pic, 20, 0, 20, 31, 10, 31), 30, 0));
  EXPECT_TRUE(FrameShows(rec.frames[1], Scaled(old, 20, 0, 20, 31, 10, 31), 20, 0));
  EXPECT_TRUE(FrameShows(rec.frames[1], Scaled(old, 0, 0, 20, 31, 20, 31), 0, 0));
  // Phase two, l = 10: new columns 0..19 in 10 columns ending at the middle.
  EXPECT_TRUE(FrameShows(rec.frames[5], Scaled(pic, 0, 0, 20, 31, 10, 31), 10, 0));
}

TEST_F(ScalingTest, TurnDownTopUnfoldsOneRowMoreOnAnOddHeight) {
  OpenEffectDisplay(40, 31, kBackground);
  PaintOldDisplay(43);
  zvBitmap* pic = Picture(40, 31);
  // Step 16: phase one ends at once with l = 15; phase two draws l = 16,
  // which is not past 16 rows, and ends with the next frame.
  zvTransitionParams p = ParamsFor(128, pic, 0, 0, 16);
  zvEffectRecording rec = PlayRecorded(&p);
  ASSERT_EQ(rec.frames.size(), 3u);
  EXPECT_TRUE(FrameShows(rec.frames[0], Scaled(pic, 0, 0, 40, 15, 40, 15), 0, 0));
  // After the second frame the sixteen rows of the far half are in place.
  EXPECT_TRUE(FrameShows(rec.frames[1], pic, 0, 0));
}

TEST_F(ScalingTest, ZoomInShrinksTheOldPictureInTheFillColourThenGrowsTheNew) {
  OpenEffectDisplay(640, 480, kBackground);
  zvBitmap* old = PaintOldDisplay(51);
  zvBitmap* pic = Picture(640, 480);
  // Step 10: widths 630 .. 80 (56 frames) with the old picture, except that
  // 80 already shows the new one; then 80 .. 630 and the full size.
  zvTransitionParams p = ParamsFor(118, pic, 0, 0, -1, 0xFF8800);
  zvEffectRecording rec = PlayRecorded(&p, 0, {55, 56, 57, 113});
  ASSERT_EQ(rec.hashes.size(), 113u);
  // Frame 55: width 90, height trunc(0.75 90 + 1) = 68 at (275, 206).
  const std::vector<uint32_t>& f55 = rec.frames[54];
  zvBitmap* old90 = Scaled(old, 0, 0, 640, 480, 90, 68);
  EXPECT_EQ(FramePixel(f55, 640, 300, 240), PixelAt(old90, 25, 34));
  // Frame 56: width 80, height 61 at (280, 209), the new picture inside a
  // border of fill colour one pixel into the rectangle.
  const std::vector<uint32_t>& f56 = rec.frames[55];
  zvBitmap* new80 = Scaled(pic, 0, 0, 640, 480, 80, 61);
  for (int32_t j = 0; j < 480; j++)
    for (int32_t i = 0; i < 640; i++) {
      const bool inner = i > 280 && i < 359 && j > 209 && j < 269;
      const uint32_t want = inner ? PixelAt(new80, i - 280, j - 209) : 0xFF8800;
      ASSERT_EQ(FramePixel(f56, 640, i, j), want) << "pixel " << i << "," << j;
    }
  // Frame 57 shows the same size again, now without the border.
  EXPECT_TRUE(FrameShows(rec.frames[56], new80, 280, 209));
  EXPECT_EQ(FramePixel(rec.frames[56], 640, 279, 240), 0xFF8800u);
  EXPECT_TRUE(FrameShows(rec.frames[112], pic, 0, 0));
}

TEST_F(ScalingTest, ZoomInFillsBlackForTheDefaultParameter) {
  OpenEffectDisplay(80, 60, kBackground);
  PaintOldDisplay(52);
  zvBitmap* pic = Picture(80, 60);
  zvTransitionParams p = ParamsFor(118, pic, 0, 0, -2);
  zvEffectRecording rec = PlayRecorded(&p, 1);
  ASSERT_EQ(rec.frames.size(), 1u);
  EXPECT_EQ(FramePixel(rec.frames[0], 80, 0, 0), 0x000000u);
}

TEST_F(ScalingTest, ZoomOutMagnifiesTheOldPictureThenShrinksTheNew) {
  OpenEffectDisplay(160, 120, kBackground);
  zvBitmap* old = PaintOldDisplay(61);
  zvBitmap* pic = Picture(160, 120);
  zvTransitionParams p = ParamsFor(119, pic, 0, 0, -1);
  // Step 2: frame 1 magnifies the old picture's centred 158 x 119, frame 70
  // the new picture's 20 x 16 at (70, 52), frame 140 its 158 x 119.
  zvEffectRecording rec = PlayRecorded(&p, 0, {1, 70, 140});
  ASSERT_EQ(rec.hashes.size(), 141u);
  EXPECT_TRUE(FrameShows(rec.frames[0], Scaled(old, 1, 0, 158, 119, 160, 120), 0, 0));
  EXPECT_TRUE(FrameShows(rec.frames[69], Scaled(pic, 70, 52, 20, 16, 160, 120), 0, 0));
  EXPECT_TRUE(FrameShows(rec.frames[139], Scaled(pic, 1, 0, 158, 119, 160, 120), 0, 0));
}

TEST_F(ScalingTest, BandedScalingSamplesAsScaleImageDoes) {
  // Rectangles of the source scaled up and down, across several bands and
  // wider than the display, partly off every edge of it.
  struct Case {
    int32_t sx, sy, sw, sh, dw, dh, x, y;
  } cases[] = {
      {0, 0, 97, 61, 97, 61, 3, 4},      {0, 0, 97, 61, 13, 7, 50, 40},    {5, 3, 40, 30, 150, 110, -20, -15},
      {0, 0, 97, 61, 1, 1, 0, 0},        {10, 10, 1, 1, 33, 70, 80, 5},    {0, 0, 97, 61, 300, 45, -100, 60},
      {90, 50, 20, 20, 41, 77, 10, 10},  // the source rectangle is cut to the picture
  };
  OpenEffectDisplay(120, 90, kBackground);
  zvBitmap* pic = Picture(97, 61);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " at " << c.x
                                      << "," << c.y);
    FillRectRGB(window, 0, 0, displayWidth, displayHeight, kBackground);
    zvTransitionParams p = ParamsFor(61, pic, 0, 0, -1);
    zvScaler scaler;
    ASSERT_EQ(OpenScaler(&p, 97, &scaler), 0);
    EXPECT_EQ(DrawScaled(&p, &scaler, {.source = pic, .sx = c.sx, .sy = c.sy, .sw = c.sw, .sh = c.sh, .dw = c.dw,
                                       .dh = c.dh, .x = c.x, .y = c.y}), 0);
    CloseScaler(&scaler);
    zvBitmap* want = Scaled(pic, c.sx, c.sy, c.sw, c.sh, c.dw, c.dh);
    EXPECT_TRUE(WindowShows(want, c.x, c.y));
    EXPECT_TRUE(OutsideUnchanged(c.x, c.y, c.dw, c.dh, kBackground));
  }
}

TEST_F(ScalingMaskTest, BandedScalingSamplesMasksAndAlphaAsScaleImageDoes) {
  struct Case {
    bool mask, alpha;
    int32_t dw, dh, x, y;
  } cases[] = {
      {true, false, 45, 70, 30, 10},  {true, false, 150, 100, -37, -21}, {false, true, 13, 9, 90, 70},
      {false, true, 200, 35, -60, 50}, {true, true, 77, 41, 5, 5},      {true, false, 1, 1, 0, 0},
      {false, true, 90, 80, 10, 5},
  };
  OpenEffectDisplay(120, 90, kBackground);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mask " << c.mask << " alpha " << c.alpha << " to " << c.dw << "x" << c.dh
                                      << " at " << c.x << "," << c.y);
    zvBitmap* old = PaintOldDisplay(71);
    MaskedPicture m = MakeMasked(53, 37, c.mask, c.alpha);
    zvTransitionParams p = ParamsFor(61, m.bitmap, 0, 0, -1);
    p.newMask = m.mask;
    p.newAlpha = m.alpha;
    zvScaler scaler;
    ASSERT_EQ(OpenScaler(&p, 53, &scaler), 0);
    EXPECT_EQ(DrawScaled(&p, &scaler, {.source = m.bitmap, .mask = m.mask, .alpha = m.alpha, .sw = 53, .sh = 37,
                                       .dw = c.dw, .dh = c.dh, .x = c.x, .y = c.y}), 0);
    CloseScaler(&scaler);
    EXPECT_TRUE(WindowShows(Expected(old, m, c.dw, c.dh, c.x, c.y), 0, 0));
  }
}

// The same on a screen of 2- and 3-byte pixels.
class ScalingFormatTest : public ScalingMaskTest, public ::testing::WithParamInterface<int32_t> {
 protected:
  void SetUp() override {
    SetScreenPixelFormat(GetParam());
    ScalingMaskTest::SetUp();
  }
  void TearDown() override {
    ScalingMaskTest::TearDown();
    SetScreenPixelFormat(PIXFMT_BGRA32);
  }
};

TEST_P(ScalingFormatTest, BandsScaleThePixelsOfEveryWidth) {
  OpenEffectDisplay(100, 80, kBackground);
  zvBitmap* old = PaintOldDisplay(81);
  MaskedPicture m = MakeMasked(47, 33, true, false);
  zvTransitionParams p = ParamsFor(61, m.bitmap, 0, 0, -1);
  p.newMask = m.mask;
  zvScaler scaler;
  ASSERT_EQ(OpenScaler(&p, 47, &scaler), 0);
  EXPECT_EQ(DrawScaled(&p, &scaler, {.source = m.bitmap, .mask = m.mask, .sw = 47, .sh = 33, .dw = 90, .dh = 29,
                                     .x = -5, .y = 40}), 0);
  CloseScaler(&scaler);
  EXPECT_TRUE(WindowShows(Expected(old, m, 90, 29, -5, 40), 0, 0));
}

INSTANTIATE_TEST_SUITE_P(ScreenFormats, ScalingFormatTest,
                         ::testing::Values(PIXFMT_RGB24, PIXFMT_BGR24, PIXFMT_RGB16PC, PIXFMT_BGR15));

}  // namespace
