// The pictures the runner hands an effect: the new picture flattened onto
// what lies under it, the snapshot of the old area (which effects get one,
// how much, what a layer looks like in it) and a part layer's graphics.
#include <gtest/gtest.h>

#include "gfx/plane.h"
#include "gfx/raster.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "transitions/support/runner_probe.h"

// Each test opens a display, adds objects, runs one transition through RunProbed and then inspects
// the pictures the runner handed the effect, which land in calls with one entry per effect run.
class RunnerPictures : public RunnerTest {
 protected:
  // A display of 40x30 in dark blue with a layer of brush 8 (orange) at
  // (10, 8), size 12x10, under everything the tests add.
  void OpenWithLayer() {
    // The last argument turns layers on, so the brush added next becomes layer 1 of the displayed
    // picture instead of being drawn into the back store.
    OpenRunnerDisplay(40, 30, 0x000040, true);
    MakeBrush(8, 12, 10, 0xFF8000);
    // Layer 1 covers display x 10..21 and y 8..17; AddLayer returns 0 on success.
    ASSERT_EQ(AddLayer(OBJ_BRUSH, 8, 10, 8, 12, 10, nullptr, nullptr, nullptr, nullptr), 0);
    // The area is redrawn before the corner check, so the window already shows the layer when the
    // tests start.
    RefreshLayerArea(10, 8, 12, 10);
    ASSERT_EQ(WindowPixel(10, 8), 0xFF8000u);
  }
  // What the display composes at (x, y): the orange layer or the background.
  static uint32_t Composed(int32_t x, int32_t y) {
    // This must stay in step with the layer added above: (21, 17) is orange, while (22, 17) and
    // (10, 18) are background.
    return x >= 10 && x < 22 && y >= 8 && y < 18 ? 0xFF8000u : 0x000040u;
  }
  // Brush 5, 8x6 of pattern pixels with a mask that shows its left half.
  zvBrush* HalfMaskedBrush() {
    zvBrush* b = MakePatternBrush(5, 8, 6, 3);
    // The predicate gets (x, y) and returns true where a pixel shows, so columns 0..3 are visible
    // and columns 4..7 are masked out.
    b->mask = MakeMask(b, [](int32_t x, int32_t) { return x < 4; });
    return b;
  }
};

// Effects marked true get the masked-out pixels replaced by what the display composes under them;
// those marked false get the brush's raw pixels and its mask through hasMask.
TEST_F(RunnerPictures, MaskedObjectsAreFlattenedOntoTheCompositionUnlessTheEffectScalesThem) {
  struct Case {
    int32_t effect;
    bool flattened;
  } cases[] = {{0, true}, {24, true}, {115, true}, {139, true}, {55, false}, {73, false},
               {84, false}, {116, false}, {117, false}, {132, false}, {133, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    OpenWithLayer();
    zvBrush* b = HalfMaskedBrush();
    // The brush sits at (16, 6), so its masked right half covers display x 20..23, y 6..11; only x
    // 20 and 21 on rows 8..11 fall on the orange layer.
    zvTransitionParams p = Record(ZV_FX_KIND_BRUSH, 5, c.effect, 16, 6);
    ASSERT_EQ(RunProbed(&p), 0);
    ASSERT_EQ(calls.size(), 1u);
    const zvProbeCall& call = calls[0];
    // The mask is passed on only when it was not already folded into the picture.
    EXPECT_EQ(call.hasMask, !c.flattened);
    ASSERT_EQ(call.newPicture.width, 8);
    for (int32_t y = 0; y < 6; y++)
      for (int32_t x = 0; x < 8; x++) {
        // Worked case: flattened at x 6, y 3 gives Composed(22, 9), which is background because x
        // 22 lies just past the layer; unflattened gives the brush's own pixel at (6, 3).
        uint32_t want = c.flattened && x >= 4 ? Composed(16 + x, 6 + y) : PixelAt(b->bitmap, x, y);
        ASSERT_EQ(call.newPicture.At(x, y), want) << x << "," << y;
      }
    // Either way the window ends with the brush through its mask.
    for (int32_t x = 16; x < 24; x++) EXPECT_EQ(WindowPixel(x, 8), x < 20 ? PixelAt(b->bitmap, x - 16, 2) : Composed(x, 8));
    // The harness is reset between cases, so each effect starts from a fresh display with no
    // leftover layers or recorded calls.
    TearDown();
    SetUp();
  }
}

TEST_F(RunnerPictures, ALayerIsLeftOutOfItsOwnFlatteningAndAlphaIsFlattenedToo) {
  OpenWithLayer();
  // Brush 5 with an alpha channel: opaque left half, invisible right half.
  zvBrush* b = MakePatternBrush(5, 8, 6, 4);
  b->alpha = AllocChunkyPlane(8, 6, 1);
  // Only columns 0..3 are written here; the right half is left as allocated.
  for (int32_t y = 0; y < 6; y++)
    for (int32_t x = 0; x < 4; x++) b->alpha->Planes[0][y * b->alpha->BytesPerRow + x] = 255;
  // Layer 2 shows brush 5 over the orange layer; showing it again must not
  // flatten it onto itself.
  ASSERT_EQ(AddLayer(OBJ_BRUSH, 5, 12, 9, 8, 6, nullptr, nullptr, nullptr, nullptr), 0);
  // Layer 2 is shown with effect 0; with no position given, the runner works from the layer's own
  // rectangle at (12, 9).
  zvTransitionParams p = Record(ZV_FX_KIND_LAYER, 2, 0);
  ASSERT_EQ(RunProbed(&p), 0);
  ASSERT_EQ(calls.size(), 1u);
  // No alpha reaches the effect, because it has already been folded into the new picture.
  EXPECT_FALSE(calls[0].hasAlpha);
  EXPECT_EQ(calls[0].newPicture.At(0, 0), PixelAt(b->bitmap, 0, 0));
  // Picture (7, 0) is display (19, 9) inside layer 1, so orange proves the flattening drew only
  // the layers under layer 2 and not layer 2 itself.
  EXPECT_EQ(calls[0].newPicture.At(7, 0), Composed(19, 9));
  // (7, 5) maps to display (19, 14), which is still inside the orange layer because y is below 18.
  EXPECT_EQ(calls[0].newPicture.At(7, 5), Composed(19, 14));
}

// Depending on the effect, the old picture is absent, the whole 40x30 display, or only the 8x6
// area the object will cover.
TEST_F(RunnerPictures, EachEffectGetsItsSnapshot) {
  enum Kind { NONE, WHOLE, AREA };
  struct Case {
    int32_t effect;
    Kind snapshot;
  } cases[] = {{0, NONE},   {24, NONE},  {38, NONE},  {83, NONE},  {88, NONE},  {105, NONE},
               {55, WHOLE}, {69, WHOLE}, {73, WHOLE}, {99, WHOLE}, {100, WHOLE},
               {84, AREA},  {97, AREA},  {98, AREA},  {114, AREA}, {115, AREA}, {139, AREA}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    OpenWithLayer();
    MakePatternBrush(5, 8, 6, 1);
    // At (18, 14) the brush straddles the layer's corner: x 18..21 and y 14..17 are orange, while
    // the rest of its area is blue.
    zvTransitionParams p = Record(ZV_FX_KIND_BRUSH, 5, c.effect, 18, 14);
    ASSERT_EQ(RunProbed(&p), 0);
    ASSERT_EQ(calls.size(), 1u);
    const zvProbePicture& old = calls[0].oldPicture;
    EXPECT_EQ(old.present, c.snapshot != NONE);
    if (c.snapshot == WHOLE) {
      ASSERT_EQ(old.width, 40);
      ASSERT_EQ(old.height, 30);
      // Every third pixel of a whole snapshot must equal the display as composed before the brush
      // arrives.
      for (int32_t y = 0; y < 30; y += 3)
        for (int32_t x = 0; x < 40; x += 3) ASSERT_EQ(old.At(x, y), Composed(x, y)) << x << "," << y;
    } else if (c.snapshot == AREA) {
      ASSERT_EQ(old.width, 8);
      ASSERT_EQ(old.height, 6);
      for (int32_t y = 0; y < 6; y++)
        for (int32_t x = 0; x < 8; x++) ASSERT_EQ(old.At(x, y), Composed(18 + x, 14 + y)) << x << "," << y;
    }
    TearDown();
    SetUp();
  }
}

TEST_F(RunnerPictures, AnAreaSnapshotOfAnObjectPartlyOffTheDisplayIsBlackOutsideIt) {
  OpenWithLayer();
  MakePatternBrush(5, 16, 12, 1);
  // At (-6, -4) the first 6 columns and 4 rows hang off the top left; at (30, 22) columns 10..15
  // and rows 8..11 hang off the bottom right.
  for (auto [x, y] : {std::pair{-6, -4}, std::pair{30, 22}}) {
    calls.clear();
    // Effect 115 is one of the area-snapshot effects in the table above.
    zvTransitionParams p = Record(ZV_FX_KIND_BRUSH, 5, 115, x, y);
    ASSERT_EQ(RunProbed(&p), 0);
    ASSERT_EQ(calls.size(), 1u);
    const zvProbePicture& old = calls[0].oldPicture;
    ASSERT_EQ(old.width, 16);
    for (int32_t j = 0; j < 12; j++)
      for (int32_t i = 0; i < 16; i++) {
        int32_t dx = x + i, dy = y + j;
        bool inside = dx >= 0 && dy >= 0 && dx < 40 && dy < 30;
        // Worked case: at (-6, -4), i 0 and j 0 lie outside and read 0, while i 6 and j 4 is
        // display (0, 0), which is blue.
        ASSERT_EQ(old.At(i, j), inside ? Composed(dx, dy) : 0u) << "at " << dx << "," << dy;
      }
  }
}

TEST_F(RunnerPictures, ALayerIsHiddenInTheSnapshotExceptWhileItFadesAway) {
  struct Case {
    int32_t kind, effect;
    bool layerVisible;
  } cases[] = {
      {ZV_FX_KIND_LAYER, 115, false},      {ZV_FX_KIND_LAYER, 97, false},
      {ZV_FX_KIND_HIDELAYER, 115, true},   {ZV_FX_KIND_REMOVELAYER, 97, true},
      {ZV_FX_KIND_UNDO, 139, true},        {ZV_FX_KIND_HIDELAYER, 114, true},
      {ZV_FX_KIND_HIDELAYER, 84, false},   {ZV_FX_KIND_REMOVELAYER, 118, false},  // plays 0: no snapshot
      {ZV_FX_KIND_REMOVELAYER, 55, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " effect " << c.effect);
    OpenWithLayer();
    // The undo case names brush 8, the brush behind layer 1, while every other case names layer 1
    // directly; undoKind is set for all cases.
    zvTransitionParams p = Record(c.kind, c.kind == ZV_FX_KIND_UNDO ? 8 : 1, c.effect);
    p.undoKind = OBJ_BRUSH;
    ASSERT_EQ(RunProbed(&p), 0);
    ASSERT_EQ(calls.size(), 1u);
    const zvProbePicture& old = calls[0].oldPicture;
    if (old.present) {
      // A display-sized snapshot has the layer at (10, 8), while an area snapshot starts at the
      // layer's corner, so both probes land on display (13, 11) inside the layer.
      int32_t ox = old.width == 40 ? 10 : 0, oy = old.width == 40 ? 8 : 0;
      EXPECT_EQ(old.At(ox + 3, oy + 3), c.layerVisible ? 0xFF8000u : 0x000040u);
    }
    // A removed or undone layer is no longer found and counts as 0; a layer that survives must end
    // with the hidden flag its kind leaves, whatever was done to it while the snapshot was taken.
    EXPECT_EQ(FindLayer(CurrentTarget, 1) == nullptr ? 0 : FindLayer(CurrentTarget, 1)->hidden,
              c.kind == ZV_FX_KIND_HIDELAYER ? 1 : 0)
        << "the hidden flag is restored after the snapshot";
    TearDown();
    SetUp();
  }
}

TEST_F(RunnerPictures, ARemovedLayerIsReplacedByWhatLiesUnderIt) {
  OpenWithLayer();
  // A second layer under nothing, over the first: removing it shows the first.
  MakePatternBrush(5, 8, 6, 1);
  // Layer 2 covers (18, 14) to (25, 19), overlapping layer 1's bottom-right corner.
  ASSERT_EQ(AddLayer(OBJ_BRUSH, 5, 18, 14, 8, 6, nullptr, nullptr, nullptr, nullptr), 0);
  zvTransitionParams p = Record(ZV_FX_KIND_REMOVELAYER, 2, 0);
  ASSERT_EQ(RunProbed(&p), 0);
  ASSERT_EQ(calls.size(), 1u);
  // For a removal the new picture is what stays: the area composed without layer 2, so (0, 0) is
  // Composed(18, 14), which is orange.
  const zvProbePicture& pic = calls[0].newPicture;
  ASSERT_EQ(pic.width, 8);
  for (int32_t y = 0; y < 6; y++)
    for (int32_t x = 0; x < 8; x++) ASSERT_EQ(pic.At(x, y), Composed(18 + x, 14 + y)) << x << "," << y;
  EXPECT_EQ(CurrentTarget->layers.count, 1);
  // (20, 16) is still under layer 1, while (24, 19) was covered only by layer 2 and now shows
  // background.
  EXPECT_EQ(WindowPixel(20, 16), 0xFF8000u);
  EXPECT_EQ(WindowPixel(24, 19), 0x000040u);
}

TEST_F(RunnerPictures, FadingALayerAwayKeepsTheShapeOfItsObject) {
  OpenWithLayer();
  zvBrush* b = HalfMaskedBrush();
  // Layer 2 shows the same half-masked brush in the same place and stays under every layer 3
  // removed in the loop.
  ASSERT_EQ(AddLayer(OBJ_BRUSH, 5, 18, 14, 8, 6, nullptr, nullptr, nullptr, nullptr), 0);
  // Effects 116 and 117 receive the mask, as in the first test; effect 0 gets a flattened picture
  // instead.
  for (int32_t effect : {116, 117, 0}) {
    calls.clear();
    // Each run removes layer 3, so it is added again every round; that leaves two layers at the
    // end.
    ASSERT_EQ(AddLayer(OBJ_BRUSH, 5, 18, 14, 8, 6, nullptr, nullptr, nullptr, nullptr), 0);
    zvTransitionParams p = Record(ZV_FX_KIND_REMOVELAYER, 3, effect);
    ASSERT_EQ(RunProbed(&p), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].hasMask, effect != 0) << effect;
    // newMask is the brush's own mask pointer, not a copy.
    EXPECT_EQ(calls[0].record.newMask, effect != 0 ? b->mask : nullptr) << effect;
    // The picture is what stays: layer 2 (the same brush) under it.
    EXPECT_EQ(calls[0].newPicture.At(1, 1), PixelAt(b->bitmap, 1, 1));
    // Column 6 is masked out in layer 2 as well, so the picture sees through to display (24, 15),
    // which is background.
    EXPECT_EQ(calls[0].newPicture.At(6, 1), Composed(24, 15));
  }
  EXPECT_EQ(CurrentTarget->layers.count, 2);
}

TEST_F(RunnerPictures, PartLayersAreCutToTheirRectangleWithMaskAndAlpha) {
  OpenRunnerDisplay(40, 30, 0x000040, true);
  zvBrush* b = MakePatternBrush(5, 16, 12, 9);
  // A pixel is shown unless (x + y) is a multiple of 3.
  b->mask = MakeMask(b, [](int32_t x, int32_t y) { return (x + y) % 3 != 0; });
  // The tag list is made of id/value pairs ending in 0, giving the part a source origin of (5, 3)
  // inside the 16x12 brush.
  const int32_t tags[] = {LAYERTAG_SOURCE_X, 5, LAYERTAG_SOURCE_Y, 3, 0};
  // The part layer is 7x4 at (2, 2) and shows brush pixels x 5..11, y 3..6.
  ASSERT_EQ(AddLayer(OBJ_BRUSHPART, 5, 2, 2, 7, 4, nullptr, nullptr, nullptr, tags), 0);
  const zvLayer* l = FindLayer(CurrentTarget, 1);
  const zvBitmap* bm = nullptr;
  const zvPlane *mask = nullptr, *alpha = nullptr;
  int32_t w = 0, h = 0, ob = 0, om = 0, oa = 0;
  // ob, om and oa report which returned pieces are fresh cut copies the caller must free, as the
  // DisposeBitmap and FreePlane calls below do.
  ASSERT_EQ(GetLayerGraphicsForEffect(l, &bm, &mask, &alpha, &w, &h, &ob, &om, &oa), 0);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 4);
  EXPECT_EQ(ob, 1);
  EXPECT_EQ(om, 1);
  EXPECT_EQ(oa, 0);
  EXPECT_EQ(alpha, nullptr);
  for (int32_t y = 0; y < 4; y++)
    for (int32_t x = 0; x < 7; x++) {
      ASSERT_EQ(PixelAt(bm, x, y), PixelAt(b->bitmap, 5 + x, 3 + y));
      // Part (0, 0) reads brush (5, 3): (5 + 3) % 3 is 2, so that pixel is shown.
      ASSERT_EQ(MaskBit(mask->Planes[0] + y * mask->BytesPerRow, x), (5 + x + 3 + y) % 3 != 0) << x << "," << y;
    }
  DisposeBitmap(const_cast<zvBitmap*>(bm));
  FreePlane(const_cast<zvPlane*>(mask));

  // An alpha channel is cut byte by byte.
  FreePlane(b->mask);
  b->mask = nullptr;
  b->alpha = AllocChunkyPlane(16, 12, 1);
  for (int32_t y = 0; y < 12; y++)
    for (int32_t x = 0; x < 16; x++) b->alpha->Planes[0][y * b->alpha->BytesPerRow + x] = (uint8_t)(x * 16 + y);
  ASSERT_EQ(GetLayerGraphicsForEffect(l, &bm, &mask, &alpha, &w, &h, &ob, &om, &oa), 0);
  EXPECT_EQ(oa, 1);
  EXPECT_EQ(mask, nullptr);
  for (int32_t y = 0; y < 4; y++)
    for (int32_t x = 0; x < 7; x++) ASSERT_EQ(alpha->Planes[0][y * alpha->BytesPerRow + x], (5 + x) * 16 + 3 + y);
  DisposeBitmap(const_cast<zvBitmap*>(bm));
  FreePlane(const_cast<zvPlane*>(alpha));

  // A whole brush layer gives the brush's own graphics, owned by nobody here.
  ASSERT_EQ(AddLayer(OBJ_BRUSH, 5, 20, 2, 16, 12, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(GetLayerGraphicsForEffect(FindLayer(CurrentTarget, 2), &bm, &mask, &alpha, &w, &h, &ob, &om, &oa), 0);
  EXPECT_EQ(bm, b->bitmap);
  EXPECT_EQ(alpha, b->alpha);
  // All three flags are zero, so nothing here must be freed; the pointers belong to the brush.
  EXPECT_EQ(ob + om + oa, 0);
}

TEST_F(RunnerPictures, ALayerLargerThanItsGraphicsPlaysOnlyWhatItShows) {
  OpenRunnerDisplay(40, 30, 0x000040, true);
  MakePatternBrush(5, 8, 6, 2);
  // A layer record wider and taller than the brush it shows.
  ASSERT_EQ(AddLayer(OBJ_BRUSH, 5, 4, 4, 20, 12, nullptr, nullptr, nullptr, nullptr), 0);
  for (int32_t effect : {55, 84, 132}) {
    calls.clear();
    zvTransitionParams p = Record(ZV_FX_KIND_HIDELAYER, 1, effect);
    ASSERT_EQ(RunProbed(&p), 0);
    ASSERT_EQ(calls.size(), 1u);
    // For each effect tried, the record handed over is cut down to the brush's 8x6.
    EXPECT_EQ(calls[0].record.width, 8) << effect;
    EXPECT_EQ(calls[0].record.height, 6) << effect;
    EXPECT_EQ(calls[0].newPicture.width, 8);
  }
}
