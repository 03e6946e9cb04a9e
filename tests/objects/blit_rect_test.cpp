// BlitRect on small pictures: clipping, regions (box and shape), masks,
// alpha, mask and alpha-channel targets, the back store.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "gfx/alpha.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "objects/blit_rect.h"
#include "objects/clip_region.h"
#include "objects/draw_target.h"
#include "objects/text_format.h"
#include "objects/support/store_fixture.h"

namespace {

// Every pixel the tests check is one of these two colours: kBack is the test window's backdrop and
// kFore is the colour brushes are filled with.
const uint32_t kBack = 0x101010, kFore = 0xF0E0D0;

// Each test starts on a 20 x 12 test window filled with kBack, and display keeps that window's
// record.
class BlitRectTest : public StoreTest {
 protected:
  // StoreTest::SetUp runs first, so the store fixture is ready before the window is opened in it.
  void SetUp() override {
    StoreTest::SetUp();
    display = OpenTestWindow(20, 12, kBack);
  }
  // Every pixel of the bitmap is fore where expected(x, y), else back.
  static void ExpectPicture(const zvBitmap* bm, std::function<bool(int32_t, int32_t)> fore,
                            uint32_t foreColour = kFore, uint32_t backColour = kBack) {
    // ASSERT_EQ inside this void helper leaves only the helper on the first wrong pixel, so the
    // caller goes on. The message gives the failing coordinates.
    for (int32_t y = 0; y < bm->Height; y++)
      for (int32_t x = 0; x < bm->Width; x++)
        ASSERT_EQ(PixelAt(bm, x, y), fore(x, y) ? foreColour : backColour) << "at " << x << "," << y;
  }
  // Blits a whole brush with its top-left corner at (x, y). No destination is given, and the tests
  // then read the result from DisplayBackStore and window. The brush's own mask and alpha are
  // passed through, so one call covers plain, masked and alpha sources. The default flags draw to
  // the back store and ask for a layer redraw.
  void Draw(const zvBrush* b, int32_t x, int32_t y, int32_t flags = BLIT_BACKSTORE | BLIT_LAYERREDRAW) {
    BlitRect({.source = b->bitmap, .area = {.dx = x, .dy = y, .width = b->width, .height = b->height,
              .sourceWidth = b->width, .sourceHeight = b->height, .destWidth = display->width,
              .destHeight = display->height}, .flags = flags, .mask = b->mask, .alpha = b->alpha});
  }
  // Set in SetUp. Draw takes the destination size from it.
  zvBGPic* display = nullptr;
};

// One clipping case: a blit of w x h from source (sx, sy) to destination (dx, dy) on the 20 x 12
// picture, with an optional box region.
struct ClipCase {
  const char* name;
  int32_t sx, sy, dx, dy, w, h;
  int32_t rx, ry, rw, rh;  // box region, rw 0 for none
  int32_t x0, y0, x1, y1;  // expected painted rectangle (exclusive), x1 == x0 for none
};

const ClipCase kClipCases[] = {
    {"plain", 0, 0, 3, 2, 5, 4, 0, 0, 0, 0, 3, 2, 8, 6},
    {"negative destination shifts the source", 0, 0, -2, -1, 5, 4, 0, 0, 0, 0, 0, 0, 3, 3},
    {"right and bottom edges", 0, 0, 17, 10, 6, 6, 0, 0, 0, 0, 17, 10, 20, 12},
    {"source x of -1 draws nothing", -1, 0, 3, 2, 5, 4, 0, 0, 0, 0, 0, 0, 0, 0},
    {"box region bounds the blit", 0, 0, 0, 0, 20, 12, 4, 3, 6, 5, 4, 3, 10, 8},
    {"box region and an offset blit", 0, 0, 8, 6, 20, 12, 4, 3, 6, 5, 8, 6, 10, 8},
    {"nothing left after clipping", 0, 0, 25, 0, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0},
};

// Runs the shared fixture once for each ClipCase.
class BlitClip : public BlitRectTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(BlitClip, PaintsExactlyTheClippedRectangle) {
  const ClipCase& c = GetParam();
  // The brush covers the whole picture in kFore, so any in-range source offset reads the same
  // colour and only the shape of the clip shows.
  zvBrush* b = MakeBrush(1, 20, 12, kFore);
  // The region is made and attached only when the case gives it a width, so the other cases blit
  // against the unclipped target.
  if (c.rw > 0) {
    ASSERT_EQ(CreateClipRegionRecord(1, ZV_REGION_BOX, c.rx, c.ry, c.rw, c.rh, 0), 0);
    // The blit takes its region from the current target, so attaching it here is what makes it
    // apply.
    CurrentTarget->clipRegion = FindClipRegion(1);
  }
  BlitRect({.source = b->bitmap, .area = {.sx = c.sx, .sy = c.sy, .dx = c.dx, .dy = c.dy, .width = c.w,
            .height = c.h, .sourceWidth = 20, .sourceHeight = 12, .destWidth = 20, .destHeight = 12},
            .flags = BLIT_BACKSTORE});
  // The bounds are exclusive. When x1 == x0 the lambda is always false, so the whole picture must
  // stay kBack.
  auto inside = [&](int32_t x, int32_t y) { return x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1; };
  // Both the back store and the window must show exactly the clipped rectangle.
  ExpectPicture(DisplayBackStore, inside);
  ExpectPicture(window, inside);
}

// gtest parameter names may hold only letters, digits and underscores. Every other character
// becomes '_', so "source x of -1 draws nothing" becomes "source_x_of__1_draws_nothing".
INSTANTIATE_TEST_SUITE_P(Cases, BlitClip, ::testing::ValuesIn(kClipCases),
                         [](const ::testing::TestParamInfo<ClipCase>& i) {
                           std::string n;
                           // The cast to unsigned char keeps isalnum defined for characters with
                           // the top bit set.
                           for (const char* p = i.param.name; *p; p++) n += isalnum((unsigned char)*p) ? *p : '_';
                           return n;
                         });

// The test fails if the region trims the destination but not the source.
TEST_F(BlitRectTest, SourcePositionFollowsTheRegionClip) {
  // A brush with a distinct colour per column: the region must cut the
  // source at the same offset as the destination.
  zvBrush* b = MakeBrush(1, 20, 12, 0);
  // Column x gets red level x + 1, so a pixel's colour names the source column it came from:
  // source column 0 is 0x010000.
  for (int32_t x = 0; x < 20; x++) FillRectRGB(b->bitmap, x, 0, 1, 12, 0x010000u * (uint32_t)(x + 1));
  // The region spans destination columns 5 to 8.
  ASSERT_EQ(CreateClipRegionRecord(1, ZV_REGION_BOX, 5, 0, 4, 12, 0), 0);
  CurrentTarget->clipRegion = FindClipRegion(1);
  // The blit lands at dx 2, so destination column d shows source column d - 2. Column 5 shows
  // source column 3, coloured 0x040000, and column 8 shows source column 6, coloured 0x070000.
  BlitRect({.source = b->bitmap, .area = {.dx = 2, .width = 20, .height = 12, .sourceWidth = 20,
            .sourceHeight = 12, .destWidth = 20, .destHeight = 12}, .flags = BLIT_BACKSTORE});
  // Columns 4 and 9 lie just outside the region and keep the backdrop.
  EXPECT_EQ(PixelAt(DisplayBackStore, 4, 0), kBack);
  EXPECT_EQ(PixelAt(DisplayBackStore, 5, 0), 0x040000u);
  EXPECT_EQ(PixelAt(DisplayBackStore, 8, 0), 0x070000u);
  EXPECT_EQ(PixelAt(DisplayBackStore, 9, 0), kBack);
}

// The box region at x 10..14 would cut away the whole 4 x 4 brush at the origin. With BLIT_NOCLIP
// the brush is painted anyway.
TEST_F(BlitRectTest, NoClipIgnoresTheRegion) {
  zvBrush* b = MakeBrush(1, 4, 4, kFore);
  ASSERT_EQ(CreateClipRegionRecord(1, ZV_REGION_BOX, 10, 0, 4, 4, 0), 0);
  CurrentTarget->clipRegion = FindClipRegion(1);
  // These flags leave out BLIT_LAYERREDRAW, and only the back store is checked.
  Draw(b, 0, 0, BLIT_BACKSTORE | BLIT_NOCLIP);
  ExpectPicture(DisplayBackStore, [](int32_t x, int32_t y) { return x < 4 && y < 4; });
}

// A checkerboard shape, drawn with a plain, a masked and an alpha source.
TEST_F(BlitRectTest, ShapedRegionGatesEverySourceKind) {
  // Brush 9 only carries the region's shape. Its mask is a checkerboard of 2 x 2 cells: (0,0) is
  // set, (2,0) is clear because 1 is odd, and (2,2) is set again.
  zvBrush* shape = MakeBrush(9, 20, 12, 0);
  shape->mask = MakeMask(shape, [](int32_t x, int32_t y) { return ((x / 2) + (y / 2)) % 2 == 0; });
  // A shape region takes no box, so its box arguments are 0. The last argument is 9, the id of the
  // shape brush made above.
  ASSERT_EQ(CreateClipRegionRecord(1, ZV_REGION_SHAPE, 0, 0, 0, 0, 9), 0);
  CurrentTarget->clipRegion = FindClipRegion(1);
  // The same checkerboard as a plain predicate, used as the expected picture.
  auto region = [](int32_t x, int32_t y) { return ((x / 2) + (y / 2)) % 2 == 0; };

  // A plain source as large as the picture shows the region's shape unchanged, on both the back
  // store and the window.
  zvBrush* plain = MakeBrush(1, 20, 12, kFore);
  Draw(plain, 0, 0);
  ExpectPicture(DisplayBackStore, region);
  ExpectPicture(window, region);

  // Off a byte boundary of the region: a plain source placed at x 5.
  FillRectRGB(DisplayBackStore, 0, 0, 20, 12, kBack);
  // Thirteen columns at x 5 cover columns 5 to 17, so region bits are read from bit 5 on. This is
  // why the bound is x < 18.
  zvBrush* narrow = MakeBrush(4, 13, 12, kFore);
  Draw(narrow, 5, 0);
  ExpectPicture(DisplayBackStore, [&](int32_t x, int32_t y) { return region(x, y) && x >= 5 && x < 18; });

  // Each case clears only the back store, and later checks read only the back store.
  FillRectRGB(DisplayBackStore, 0, 0, 20, 12, kBack);
  zvBrush* masked = MakeBrush(2, 13, 12, kFore);
  // The source mask shows columns 3 to 12. At x 1 these land on destination columns 4 to 13, and
  // the region gates them as well.
  masked->mask = MakeMask(masked, [](int32_t x, int32_t) { return x >= 3; });
  Draw(masked, 1, 0);
  ExpectPicture(DisplayBackStore, [&](int32_t x, int32_t y) { return region(x, y) && x >= 4 && x < 14; });

  FillRectRGB(DisplayBackStore, 0, 0, 20, 12, kBack);
  zvBrush* alpha = MakeBrush(3, 20, 12, kFore);
  // The alpha plane is 255 in the upper six rows and 0 in the lower six. Alpha 0 leaves the
  // backdrop, so the region shows only in rows 0 to 5.
  alpha->alpha = AllocChunkyPlane(20, 12, 1);
  for (int32_t y = 0; y < 12; y++)
    for (int32_t x = 0; x < 20; x++) alpha->alpha->Planes[0][y * 20 + x] = y < 6 ? 255 : 0;
  Draw(alpha, 0, 0);
  ExpectPicture(DisplayBackStore, [&](int32_t x, int32_t y) { return region(x, y) && y < 6; });
}

TEST_F(BlitRectTest, ShapedRegionOffsetOnTheTarget) {
  // A shape whose top-left quarter is set, placed at (6, 4), partly off the
  // left edge: it keeps only the visible part.
  zvBrush* shape = MakeBrush(9, 8, 8, 0);
  // Only the top-left 4 x 4 quarter of the 8 x 8 shape is set.
  shape->mask = MakeMask(shape, [](int32_t x, int32_t y) { return x < 4 && y < 4; });
  // The shape is placed at x -2. The region record is cut to the target, so it starts at x 0 with
  // 6 of its 8 columns left.
  ASSERT_EQ(CreateClipRegionRecord(1, ZV_REGION_SHAPE, -2, 4, 0, 0, 9), 0);
  zvClipRegion* r = FindClipRegion(1);
  EXPECT_EQ(r->x, 0);
  EXPECT_EQ(r->width, 6);
  CurrentTarget->clipRegion = r;
  zvBrush* plain = MakeBrush(1, 20, 12, kFore);
  Draw(plain, 0, 0);
  // The set quarter covers destination x -2..2 and y 4..8. After the cut, only columns 0 and 1 of
  // rows 4 to 7 are painted.
  ExpectPicture(DisplayBackStore, [](int32_t x, int32_t y) { return x < 2 && y >= 4 && y < 8; });
}

TEST_F(BlitRectTest, MaskedAndAlphaSources) {
  zvBrush* masked = MakeBrush(1, 6, 4, kFore);
  // The brush's mask is a one-pixel checker in its own coordinates. The expectation shifts by the
  // draw offset (2, 3) before testing parity.
  masked->mask = MakeMask(masked, [](int32_t x, int32_t y) { return (x + y) % 2 == 0; });
  Draw(masked, 2, 3);
  ExpectPicture(DisplayBackStore,
                [](int32_t x, int32_t y) { return x >= 2 && x < 8 && y >= 3 && y < 7 && (x - 2 + y - 3) % 2 == 0; });

  // A black backdrop adds nothing to the blend, so the result is just the scaled source.
  FillRectRGB(DisplayBackStore, 0, 0, 20, 12, 0);
  zvBrush* half = MakeBrush(2, 2, 1, 0xFF0000);
  half->alpha = AllocChunkyPlane(2, 1, 1);
  half->alpha->Planes[0][0] = 255;
  // Full alpha copies pure red. Alpha 128 gives half intensity.
  half->alpha->Planes[0][1] = 128;
  Draw(half, 0, 0);
  EXPECT_EQ(PixelAt(DisplayBackStore, 0, 0), 0xFF0000u);
  EXPECT_EQ(PixelAt(DisplayBackStore, 1, 0), 0x7F0000u);  // 255 * 128 >> 8
  // Column 2 lies outside the 2 x 1 brush and stays black.
  EXPECT_EQ(PixelAt(DisplayBackStore, 2, 0), 0u);
}

// Drawing into a selected mask or alpha channel.
struct TargetCase {
  const char* name;
  // kind is OBJ_MASK or OBJ_ALPHACHANNEL. maskMode and intensity are stored into the globals
  // MaskMode and AlphaIntensity before the draw.
  int32_t kind, maskMode, intensity;
  // A masked source shows only column 0. An alpha source has alpha 255 at column 0 and 0 at column
  // 1.
  int source;           // 0 plain, 1 masked, 2 alpha
  int32_t expectFirst;  // value at (0,0) of the target plane (bit or byte)
  int32_t expectSecond; // value at (1,0)
  int32_t expectOutside;// value at (3,0), outside the drawn 2 x 1 rectangle
};

// A mask target starts all clear in MASKVISIBLE mode and all set in MASKINVISIBLE mode. The draw
// sets bits in the first mode and clears them in the second, but only where the source shows. An
// alpha target starts at 9 everywhere. An intensity writes that value where the source shows.
// VANILLACOPY leaves 9 for plain and masked sources and copies the source's own alpha (255, 0) for
// an alpha source. Column 3 is never drawn, so it keeps its starting value.
const TargetCase kTargetCases[] = {
    {"mask visible plain", OBJ_MASK, MASKVISIBLE, 128, 0, 1, 1, 0},
    {"mask invisible plain", OBJ_MASK, MASKINVISIBLE, 128, 0, 0, 0, 1},
    {"mask visible masked", OBJ_MASK, MASKVISIBLE, 128, 1, 1, 0, 0},
    {"mask invisible masked", OBJ_MASK, MASKINVISIBLE, 128, 1, 0, 1, 1},
    {"mask from alpha", OBJ_MASK, MASKVISIBLE, 128, 2, 1, 0, 0},
    {"alpha plain intensity", OBJ_ALPHACHANNEL, 0, 77, 0, 77, 77, 9},
    {"alpha plain vanilla", OBJ_ALPHACHANNEL, 0, VANILLACOPY, 0, 9, 9, 9},
    {"alpha masked intensity", OBJ_ALPHACHANNEL, 0, 77, 1, 77, 9, 9},
    {"alpha masked vanilla", OBJ_ALPHACHANNEL, 0, VANILLACOPY, 1, 9, 9, 9},
    {"alpha from alpha vanilla", OBJ_ALPHACHANNEL, 0, VANILLACOPY, 2, 255, 0, 9},
    {"alpha from alpha intensity", OBJ_ALPHACHANNEL, 0, 77, 2, 77, 9, 9},
};

class BlitTargetKind : public BlitRectTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(BlitTargetKind, WritesThePlane) {
  const TargetCase& c = GetParam();
  // Brush 5 is the drawn-into target, selected below through SelectTarget(c.kind, 5).
  zvBrush* target = MakeBrush(5, 8, 1, 0);
  if (c.kind == OBJ_MASK) {
    // The starting bits are the opposite of what the mode draws, so a written bit can be told
    // apart from an unwritten one.
    target->mask = MakeMask(target, [&](int32_t, int32_t) { return c.maskMode == MASKINVISIBLE; });
  } else {
    target->alpha = AllocChunkyPlane(8, 1, 1);
    // 9 differs from 0, 77 and 255, so any byte the draw wrote can be recognised.
    for (int i = 0; i < 8; i++) target->alpha->Planes[0][i] = 9;
  }
  zvBrush* src = MakeBrush(6, 2, 1, kFore);
  if (c.source == 1) src->mask = MakeMask(src, [](int32_t x, int32_t) { return x == 0; });
  if (c.source == 2) {
    src->alpha = AllocChunkyPlane(2, 1, 1);
    src->alpha->Planes[0][0] = 255;
    src->alpha->Planes[0][1] = 0;
  }
  // MaskMode and AlphaIntensity are globals. They are put back at the end so later tests see the
  // values they had before.
  int32_t savedMode = MaskMode, savedIntensity = AlphaIntensity;
  MaskMode = c.maskMode;
  AlphaIntensity = c.intensity;
  ASSERT_EQ(SelectTarget(c.kind, 5), 0);
  // PrepareDrawing makes the selected brush's mask or alpha plane the DrawTarget.targetBitmap that
  // the blit below writes into.
  ASSERT_EQ(PrepareDrawing(), 0);
  BlitRect({.source = src->bitmap, .destination = DrawTarget.targetBitmap, .area = {.width = 2, .height = 1,
            .sourceWidth = 2, .sourceHeight = 1, .destWidth = 8, .destHeight = 1},
            .flags = BLIT_BACKSTORE | BLIT_LAYERREDRAW, .mask = src->mask, .alpha = src->alpha});
  auto value = [&](int32_t x) -> int32_t {
    // Reads one bit of the mask plane, or one byte of the alpha plane, on the single row.
    return c.kind == OBJ_MASK ? MaskBit(target->mask->Planes[0], x) : target->alpha->Planes[0][x];
  };
  EXPECT_EQ(value(0), c.expectFirst);
  EXPECT_EQ(value(1), c.expectSecond);
  EXPECT_EQ(value(3), c.expectOutside);
  // BLIT_PIXELS draws the brush's pixels instead.
  BlitRect({.source = src->bitmap, .destination = target->bitmap, .area = {.dx = 4, .width = 2, .height = 1,
            .sourceWidth = 2, .sourceHeight = 1, .destWidth = 8, .destHeight = 1}, .flags = BLIT_PIXELS});
  // With BLIT_PIXELS the brush's colour is written into the target's bitmap at column 4, instead
  // of into a mask or alpha plane.
  EXPECT_EQ(PixelAt(target->bitmap, 4, 0), kFore);
  MaskMode = savedMode;
  AlphaIntensity = savedIntensity;
}

INSTANTIATE_TEST_SUITE_P(Cases, BlitTargetKind, ::testing::ValuesIn(kTargetCases),
                         [](const ::testing::TestParamInfo<TargetCase>& i) {
                           std::string n;
                           for (const char* p = i.param.name; *p; p++) n += isalnum((unsigned char)*p) ? *p : '_';
                           return n;
                         });

}  // namespace

namespace {

// The combined mask against a bit-by-bit reference, over every alignment of
// source and region bits and every run length up to a few bytes.
TEST(CombineClipMask, MatchesBitByBitForEveryAlignment) {
  // Rows 1 and 2 are the ones combined and checked. Row 0 is filled but never read.
  const int32_t W = 96, H = 3;
  zvPlane* region = AllocMaskPlane(nullptr, W, H, 1);
  zvPlane* source = AllocMaskPlane(nullptr, W, H, 1);
  uint32_t seed = 12345;
  // A fixed-seed linear congruential generator, so the random bit patterns are the same on every
  // run. The shift drops the weak low bits.
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int32_t i = 0; i < region->BytesPerRow * H; i++) region->Planes[0][i] = (uint8_t)next();
  for (int32_t i = 0; i < source->BytesPerRow * H; i++) source->Planes[0][i] = (uint8_t)next();
  // The combined bits are written at source positions (sx + j, with the source's row stride), so
  // scratch has the source's layout.
  std::vector<uint8_t> scratch((size_t)source->BytesPerRow * H);
  // sx and shift each run 0 to 8, covering every bit offset inside a byte and one full byte over.
  // Widths up to 40 bits span several bytes, giving 2 x 9 x 9 x 40 = 6480 calls, with and without
  // a source mask.
  for (int withMask = 0; withMask < 2; withMask++)
    for (int32_t sx = 0; sx < 9; sx++)
      for (int32_t shift = 0; shift < 9; shift++)
        for (int32_t w = 1; w <= 40; w++) {
          // Each call starts from a mixed bit pattern, so a bit the function fails to write would
          // rarely match by chance.
          std::fill(scratch.begin(), scratch.end(), 0xA5);
          CombineClipMask({.scratch = scratch.data(), .scratchBytesPerRow = source->BytesPerRow, .region = region,
                           .sx = sx, .sy = 1, .dx = shift, .dy = 1, .width = w, .height = 2,
                           .sourceMask = withMask ? source : nullptr});
          for (int32_t y = 1; y < 3; y++)
            for (int32_t j = 0; j < w; j++) {
              // The expected bit is the region bit at destination column shift + j, and-ed with
              // the source mask bit at sx + j when a mask is given.
              bool want = MaskBit(region->Planes[0] + y * region->BytesPerRow, shift + j) &&
                          (!withMask || MaskBit(source->Planes[0] + y * source->BytesPerRow, sx + j));
              ASSERT_EQ(MaskBit(scratch.data() + y * source->BytesPerRow, sx + j), want)
                  << "mask " << withMask << " sx " << sx << " shift " << shift << " w " << w << " j " << j;
            }
        }
  FreeMaskPlane(region);
  FreeMaskPlane(source);
}

}  // namespace

namespace {

// The text formatter's pictures reach the display, or a selected brush,
// through BlitRect with their mask.
TEST_F(BlitRectTest, TextPicturesReachTheTarget) {
  // The fixture must have installed the text target's draw hook.
  ASSERT_NE(TextTarget.draw, nullptr);
  // Each picture is 6 x 2 in kFore, but only the first four mask bits of the top row are set. Only
  // a 4 x 1 strip may appear.
  auto picture = [] {
    zvTextGraphics* g = new zvTextGraphics{};
    g->bitmap = AllocScreenBitmap(6, 2);
    FillRectRGB(g->bitmap, 0, 0, 6, 2, kFore);
    g->mask = AllocMaskPlane(g->bitmap, 6, 2, 1);
    for (int32_t x = 0; x < 4; x++) SetMaskBit(g->mask->Planes[0], x, true);  // top row, 4 pixels shown
    g->visibleWidth = 4;
    g->fullWidth = 6;
    g->height = 2;
    return g;
  };
  zvTextGraphics* g = picture();
  // Drawn at (3, 5) on the display, so columns 3 to 6 of row 5 are painted.
  ASSERT_EQ(TextTarget.draw(nullptr, ZV_LAYER_TEXTOUT, 3, 5, g), 0);
  // The picture is deleted as soon as draw returns, so draw must be done with it by then.
  delete g;
  ExpectPicture(DisplayBackStore, [](int32_t x, int32_t y) { return y == 5 && x >= 3 && x < 7; });
  ExpectPicture(window, [](int32_t x, int32_t y) { return y == 5 && x >= 3 && x < 7; });

  // The brush is filled with kBack, so ExpectPicture can compare it with the same two colours.
  zvBrush* b = MakeBrush(1, 8, 8, kBack);
  ASSERT_EQ(SelectTarget(OBJ_BRUSH, 1), 0);
  // TextTarget.prepare runs after the brush select and before drawing into it.
  ASSERT_EQ(TextTarget.prepare(nullptr), 0);
  g = picture();
  // At (1, 0) the strip covers columns 1 to 4 of row 0 in the brush.
  ASSERT_EQ(TextTarget.draw(nullptr, ZV_LAYER_PRINT, 1, 0, g), 0);
  delete g;
  ExpectPicture(b->bitmap, [](int32_t x, int32_t y) { return y == 0 && x >= 1 && x < 5; });
}

}  // namespace
