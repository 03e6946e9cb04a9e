#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "gfx/transition_pixels.h"
#include "tests/gfx/support/bitmap_factory.h"
#include "tests/gfx/support/cpu_levels.h"
#include "tests/gfx/support/plane_factory.h"

namespace {

int32_t RowPixels(const zvBitmap* bm) { return bm->BytesPerRow / bm->BytesPerPixel; }

bool SamePixelBytes(const zvBitmap* a, int32_t ax, int32_t ay, const zvBitmap* b, int32_t bx, int32_t by) {
  return memcmp(BitmapPixel(a, ax, ay), BitmapPixel(b, bx, by), (size_t)a->BytesPerPixel) == 0;
}

// ---- Pixelation -----------------------------------------------------------

struct Planes {
  zvPlane* mask;
  zvPlane* alpha;
};

void Pixelate(const zvBitmap* src, Planes sp, zvBitmap* dst, Planes dp, int32_t block) {
  zvPixelateJob job = {{src->Planes[0],
                        dst->Planes[0],
                        sp.mask ? sp.mask->Planes[0] : nullptr,
                        dp.mask ? dp.mask->Planes[0] : nullptr,
                        sp.alpha ? sp.alpha->Planes[0] : nullptr,
                        dp.alpha ? dp.alpha->Planes[0] : nullptr,
                        RowPixels(src),
                        RowPixels(dst),
                        sp.mask ? sp.mask->BytesPerRow : 0,
                        dp.mask ? dp.mask->BytesPerRow : 0,
                        sp.alpha ? sp.alpha->BytesPerRow : 0,
                        dp.alpha ? dp.alpha->BytesPerRow : 0},
                       src->Width,
                       src->Height,
                       block};
  switch (src->BytesPerPixel) {
    case 4: PixelateBlocks32(&job); break;
    case 3: PixelateBlocks24(&job); break;
    default: PixelateBlocks16(&job); break;
  }
}

}  // namespace

TEST(PixelateBlocks, BlockOneCopiesAndALargeBlockTakesTheCorner) {
  for (int32_t f : kAllFormats) {
    zvBitmap* src = MakeRandomBitmap(f, 21, 6, 1);
    zvBitmap* one = MakeTestBitmap(f, 21, 6);
    Pixelate(src, {}, one, {}, 1);
    EXPECT_TRUE(SamePixels(one, src));
    zvBitmap* big = MakeTestBitmap(f, 21, 6);
    Pixelate(src, {}, big, {}, 40);
    for (int32_t y = 0; y < 6; y++)
      for (int32_t x = 0; x < 21; x++) ASSERT_TRUE(SamePixelBytes(big, x, y, src, 0, 0));
    EXPECT_TRUE(PaddingIntact(one));
    EXPECT_TRUE(PaddingIntact(big));
    DisposeBitmap(src);
    DisposeBitmap(one);
    DisposeBitmap(big);
  }
}

TEST(PixelateBlocks, TransparentCornersLeaveTheirBlocks) {
  for (int32_t f : {PIXFMT_RGB15PC, PIXFMT_BGR24, PIXFMT_RGBA32})
    for (int32_t block : {1, 2, 3, 5})
      for (int withMask = 0; withMask < 2; withMask++) {
        const int32_t w = 19, h = 11;
        zvBitmap* src = MakeRandomBitmap(f, w, h, 2);
        Planes sp = {withMask ? RandomMask(w, h, 3) : nullptr, RandomAlpha(w, h, 4)};
        zvBitmap* dst = MakeRandomBitmap(f, w, h, 5);
        zvBitmap* before = ConvertBitmap(dst, f);
        Planes dp = {withMask ? RandomMask(w, h, 6) : nullptr, RandomAlpha(w, h, 7)};
        Pixelate(src, sp, dst, dp, block);
        for (int32_t y = 0; y < h; y++)
          for (int32_t x = 0; x < w; x++) {
            int32_t cx = x / block * block, cy = y / block * block;
            uint8_t a = PlaneByteAt(sp.alpha, cx, cy);
            bool visible = (!sp.mask || MaskBitAt(sp.mask, cx, cy)) && a != 0;
            if (visible) {
              ASSERT_TRUE(SamePixelBytes(dst, x, y, src, cx, cy));
              ASSERT_EQ(PlaneByteAt(dp.alpha, x, y), a);
              if (dp.mask) {
                ASSERT_TRUE(MaskBitAt(dp.mask, x, y));
              }
            } else {
              ASSERT_TRUE(SamePixelBytes(dst, x, y, before, x, y));
              if (dp.mask) {
                ASSERT_FALSE(MaskBitAt(dp.mask, x, y));
              } else {
                ASSERT_EQ(PlaneByteAt(dp.alpha, x, y), 0);
              }
            }
          }
        DisposeBitmap(src);
        DisposeBitmap(dst);
        DisposeBitmap(before);
        FreeMaskPlane(sp.mask);
        FreeMaskPlane(dp.mask);
        FreePlane(sp.alpha);
        FreePlane(dp.alpha);
      }
}

// ---- Reveal ----------------------------------------------------------------

TEST(RevealByThreshold, EachPixelIsDecidedOnceInsideTheSourceMask) {
  for (int32_t w : {5, 16, 37}) {
    const int32_t h = 4;
    zvPlane* source = RandomMask(w, h, 8);
    zvPlane* reveal = AllocMaskPlane(nullptr, w, h, 1);
    std::vector<uint8_t> thresholds((size_t)w * h), done((size_t)w * h, 0);
    TestRandom rnd(w);
    for (auto& t : thresholds) t = (uint8_t)(rnd.Next() % 255);
    zvRevealJob job = {source->Planes[0], reveal->Planes[0], w, h, source->BytesPerRow, reveal->BytesPerRow, 0,
                       thresholds.data(), done.data()};
    RevealByThreshold(&job);
    for (int32_t i = 0; i < w * h; i++) ASSERT_FALSE(MaskBitAt(reveal, i % w, i / w));
    for (int32_t level : {100, 180, 256}) {
      job.level = level;
      RevealByThreshold(&job);
      for (int32_t i = 0; i < w * h; i++) {
        bool reached = thresholds[i] < level;
        ASSERT_EQ(done[i], reached ? 1 : 0);
        ASSERT_EQ(MaskBitAt(reveal, i % w, i / w), reached && MaskBitAt(source, i % w, i / w)) << level << " " << i;
      }
    }
    // A done pixel is not revealed again: clear the mask and pass 256 again.
    memset(reveal->Planes[0], 0, (size_t)reveal->BytesPerRow * h);
    RevealByThreshold(&job);
    for (int32_t i = 0; i < w * h; i++) ASSERT_FALSE(MaskBitAt(reveal, i % w, i / w));
    FreeMaskPlane(source);
    FreeMaskPlane(reveal);
  }
}

// ---- Roll strips -----------------------------------------------------------

TEST(CopyRollStrips, CopiesTheTableLinesThatLieInside) {
  for (int32_t f : {PIXFMT_BGR16PC, PIXFMT_RGB24, PIXFMT_ARGB32})
    for (int columns = 0; columns < 2; columns++)
      for (int32_t position : {0, 3, 9, 14}) {
        const int32_t w = 12, h = 10, k = 6;
        zvBitmap* src = MakeRandomBitmap(f, w, h, 1);
        zvBitmap* dst = MakeRandomBitmap(f, w, h, 2);
        zvBitmap* before = ConvertBitmap(dst, f);
        const int32_t offsets[k] = {99, 5, 3, -1, 0, -7};
        zvRollJob job = {{src->Planes[0], dst->Planes[0], nullptr, nullptr, nullptr, nullptr, RowPixels(src),
                          RowPixels(dst), 0, 0, 0, 0},
                         offsets, w, h, columns, k, position, src->BytesPerPixel, -1, -1, -1};
        CopyRollStrips(&job);
        int32_t extent = columns ? w : h, copies = 0, first = -100000;
        std::vector<int32_t> from(extent, -1);
        for (int32_t j = 1; j < k; j++) {
          int32_t i = position - k + j, d = offsets[j] + position;
          if (i < 0 || i >= extent || d < 0 || d >= extent) continue;
          from[i] = d;
          if (copies++ == 0) first = i;
        }
        EXPECT_EQ(job.copies, copies);
        EXPECT_EQ(job.firstLine, first);
        EXPECT_EQ(job.positionOut, position);
        for (int32_t y = 0; y < h; y++)
          for (int32_t x = 0; x < w; x++) {
            int32_t line = columns ? x : y;
            if (from[line] < 0) {
              ASSERT_TRUE(SamePixelBytes(dst, x, y, before, x, y));
            } else if (columns) {
              ASSERT_TRUE(SamePixelBytes(dst, x, y, src, from[line], y));
            } else {
              ASSERT_TRUE(SamePixelBytes(dst, x, y, src, x, from[line]));
            }
          }
        DisposeBitmap(src);
        DisposeBitmap(dst);
        DisposeBitmap(before);
      }
}

TEST(CopyRollStrips, MaskAndAlphaDecideWhichPixelsAreCopied) {
  const int32_t w = 11, h = 3;
  zvBitmap* src = MakeRandomBitmap(PIXFMT_RGB16, w, h, 1);
  zvBitmap* dst = MakeRandomBitmap(PIXFMT_RGB16, w, h, 2);
  zvBitmap* before = ConvertBitmap(dst, PIXFMT_RGB16);
  zvPlane* sm = RandomMask(w, h, 3);
  zvPlane* dm = RandomMask(w, h, 4);
  zvPlane* sa = RandomAlpha(w, h, 5);
  zvPlane* da = RandomAlpha(w, h, 6);
  zvRollJob job = {{src->Planes[0], dst->Planes[0], sm->Planes[0], dm->Planes[0], nullptr, nullptr, RowPixels(src),
                    RowPixels(dst), sm->BytesPerRow, dm->BytesPerRow, 0, 0},
                   nullptr, w, h, 0, 0, 0, 2, 0, 0, 0};
  EXPECT_EQ(CopyRollStrip16(&job, 0, 0, w, 1, 0, 2), 1);
  for (int32_t x = 0; x < w; x++) {
    bool bit = MaskBitAt(sm, x, 0);
    EXPECT_EQ(MaskBitAt(dm, x, 2), bit);
    EXPECT_TRUE(SamePixelBytes(dst, x, 2, bit ? src : before, x, bit ? 0 : 2));
  }
  job.sourceMask = nullptr;
  job.sourceAlpha = sa->Planes[0];
  job.destAlpha = da->Planes[0];
  job.sourceAlphaBytesPerRow = sa->BytesPerRow;
  job.destAlphaBytesPerRow = da->BytesPerRow;
  EXPECT_EQ(CopyRollStrip16(&job, 0, 1, w, 1, 0, 0), 1);
  for (int32_t x = 0; x < w; x++) {
    uint8_t a = PlaneByteAt(sa, x, 1);
    EXPECT_EQ(PlaneByteAt(da, x, 0), a);
    EXPECT_TRUE(SamePixelBytes(dst, x, 0, a ? src : before, x, a ? 1 : 0));
  }
  // Nothing of a strip outside the picture is copied.
  EXPECT_EQ(CopyRollStrip16(&job, 0, 5, w, 1, 0, 0), 0);
  DisposeBitmap(src);
  DisposeBitmap(dst);
  DisposeBitmap(before);
  FreeMaskPlane(sm);
  FreeMaskPlane(dm);
  FreePlane(sa);
  FreePlane(da);
}

// ---- Wave ------------------------------------------------------------------

namespace {

struct WaveTables {
  std::vector<int32_t> offsets, distances, columns, rows;
};

zvWaveJob WaveJob(const zvBitmap* nw, const zvBitmap* old, zvBitmap* out, WaveTables& t, int32_t type,
                  int32_t frames) {
  int32_t w = nw->Width, h = nw->Height;
  t.offsets.assign((size_t)frames * h, 0);
  t.distances.assign((size_t)w * h, 0);
  t.columns.assign(w, 0);
  t.rows.assign(h, 0);
  return zvWaveJob{nw->Planes[0], old->Planes[0], out->Planes[0], RowPixels(nw), RowPixels(old), RowPixels(out),
                   t.offsets.data(), t.distances.data(), t.columns.data(), t.rows.data(), type, w, h, 0, frames,
                   nw->Format};
}

void RenderWave(const zvWaveJob& job, int32_t bytes) {
  switch (bytes) {
    case 4: RenderWaveFrame32(&job); break;
    case 3: RenderWaveFrame24(&job); break;
    default: RenderWaveFrame16(&job); break;
  }
}

// old + ((new - old) * level >> 8) per channel at the format's precision.
RefColour Mix(int32_t format, RefColour old, RefColour nw, int32_t level) { return RefMove(format, old, nw, level); }

}  // namespace

TEST(Wave, TablesFollowTheirDefinitions) {
  zvBitmap* bm = MakeTestBitmap(PIXFMT_RGB24, 9, 6);
  WaveTables t;
  zvWaveJob job = WaveJob(bm, bm, bm, t, 1, 20);
  BuildWaveTables(&job, 7, 20);
  for (int32_t i = 0; i < 6; i++)
    for (int32_t j = 0; j < 9; j++) EXPECT_EQ(t.distances[i * 9 + j], (int32_t)std::floor(std::sqrt(i * i + j * j)));
  for (int32_t f = 0; f < 20; f++)
    for (int32_t k = 0; k < 6; k++) {
      int32_t a = f < 7 ? f : 14 - f;
      EXPECT_EQ(t.offsets[f * 6 + k], (int32_t)std::trunc(a * std::sin((k - f) * 20 * M_PI / 180.0))) << f << "," << k;
    }
  for (int32_t k = 0; k < 6; k++) EXPECT_EQ(t.rows[k], 9 * std::abs(k - 3));
  for (int32_t j = 0; j < 9; j++) EXPECT_EQ(t.columns[j], std::abs(j - 4));
  DisposeBitmap(bm);
}

TEST(Wave, FrameZeroShowsTheOldPicture) {
  for (int32_t f : kAllFormats)
    for (int32_t type : {1, 2}) {
      zvBitmap* nw = MakeRandomBitmap(f, 14, 9, 1, false);
      zvBitmap* old = MakeRandomBitmap(f, 14, 9, 2, false);
      zvBitmap* out = MakeTestBitmap(f, 14, 9);
      WaveTables t;
      zvWaveJob job = WaveJob(nw, old, out, t, type, 60);
      BuildWaveTables(&job, 30, 20);
      RenderWave(job, nw->BytesPerPixel);
      // The offsets of frame 0 are all 0 (amplitude 0), so nothing moves.
      EXPECT_TRUE(SamePixels(out, old)) << "type " << type;
      DisposeBitmap(nw);
      DisposeBitmap(old);
      DisposeBitmap(out);
    }
}

TEST(Wave, FramesDisplaceAndBlendBothPictures) {
  for (int32_t f : kAllFormats)
    for (int32_t type : {1, 2}) {
      const int32_t w = 23, h = 7, frames = 30;
      zvBitmap* nw = MakeRandomBitmap(f, w, h, 3, false);
      zvBitmap* old = MakeRandomBitmap(f, w, h, 4, false);
      zvBitmap* out = MakeTestBitmap(f, w, h);
      WaveTables t;
      zvWaveJob job = WaveJob(nw, old, out, t, type, frames);
      // Amplitude 60 on a picture 23 wide: horizontal offsets reach below -width.
      BuildWaveTables(&job, 60, 37);
      for (int32_t frame : {1, 13, 29}) {
        job.frame = frame;
        RenderWave(job, nw->BytesPerPixel);
        int32_t level = frame * 255 / frames;
        for (int32_t i = 0; i < h; i++)
          for (int32_t j = 0; j < w; j++) {
            int32_t x = j, y = i;
            if (type == 1) {
              int32_t di = i - h / 2, dj = j - w / 2;
              int32_t r = (int32_t)std::floor(std::sqrt((double)(di * di + dj * dj)));
              if (r > h - 1) r = h - 1;
              y = std::clamp(i + t.offsets[frame * h + r], 0, h - 1);
            } else {
              x = ((w + t.offsets[frame * h + i] + j) % w + w) % w;
            }
            RefColour want = Mix(f, PixelAt(old, x, y), PixelAt(nw, x, y), level);
            ASSERT_EQ(PixelAt(out, j, i), want) << "format " << f << " type " << type << " frame " << frame << " at "
                                                << j << "," << i;
          }
      }
      EXPECT_TRUE(PaddingIntact(out));
      DisposeBitmap(nw);
      DisposeBitmap(old);
      DisposeBitmap(out);
    }
}

// Every pixel of the picture set to one value, so that a frame must draw all
// of them again (the padding keeps its sentinel).
static void Scribble(zvBitmap* bm) {
  for (int32_t y = 0; y < bm->Height; y++)
    memset(bm->Planes[0] + (size_t)y * bm->BytesPerRow, 0x5A, (size_t)bm->Width * bm->BytesPerPixel);
}

// ---- Swirl -----------------------------------------------------------------

namespace {

struct SwirlTables {
  std::vector<double> falloff, sine, cosine;
};

zvSwirlJob SwirlJob(const zvBitmap* nw, const zvBitmap* old, zvBitmap* out, SwirlTables& t) {
  t.falloff.assign((size_t)nw->Width * nw->Height, 0);
  t.sine.assign(ZV_SWIRL_STEPS, 0);
  t.cosine.assign(ZV_SWIRL_STEPS, 0);
  zvSwirlJob job = {nw->Planes[0], old->Planes[0], out->Planes[0], RowPixels(nw), RowPixels(old), RowPixels(out),
                    t.falloff.data(), t.sine.data(), t.cosine.data(), nw->Width, nw->Height, 0, nw->Format};
  BuildSwirlTables(&job);
  return job;
}

void RenderSwirl(const zvSwirlJob& job, int32_t bytes) {
  switch (bytes) {
    case 4: RenderSwirlFrame32(&job); break;
    case 3: RenderSwirlFrame24(&job); break;
    default: RenderSwirlFrame16(&job); break;
  }
}

// The swirl's frame by its rule, pixel by pixel, for pictures of w x h whose
// rows are those of their bitmaps: the source index is new row pixels x
// (y' % h) + (x' % w), with C's remainders (of the sign of x' and y'), at
// least 0 and at most each picture's last pixel; both pictures are read at
// that index.
std::vector<RefColour> SwirlRule(const zvBitmap* nw, const zvBitmap* old, int32_t w, int32_t h, int32_t angle) {
  const int32_t f = nw->Format, bytes = nw->BytesPerPixel;
  const int64_t newRow = RowPixels(nw), oldRow = RowPixels(old);
  const int64_t newLast = newRow * (h - 1) + w - 1, oldLast = oldRow * (h - 1) + w - 1;
  const int32_t level = angle * 255 / 720;
  const double r = (angle <= 359 ? angle : 720 - angle) * 2.0 * M_PI / 360.0;
  std::vector<RefColour> want((size_t)w * h);
  for (int32_t i = 0; i < h; i++)
    for (int32_t j = 0; j < w; j++) {
      const double v = j - w / 2, u = i - h / 2;
      const double k = 1.0 - std::floor(std::sqrt(u * u + v * v)) / std::max(w, h);
      const int32_t n = std::clamp((int32_t)std::trunc(r * (k * k) / 0.01) - 1, 0, ZV_SWIRL_STEPS - 1);
      const double sn = std::sin(0.01 * n), cs = std::cos(0.01 * n);
      const int64_t x = (int64_t)std::trunc(cs * v - sn * u) + w + w / 2;
      const int64_t y = (int64_t)std::trunc(sn * v + cs * u) + h + h / 2;
      const int64_t at = std::max<int64_t>(newRow * (y % h) + x % w, 0);
      const RefColour o = RefDecode(f, old->Planes[0] + std::min(at, oldLast) * bytes);
      const RefColour t = RefDecode(f, nw->Planes[0] + std::min(at, newLast) * bytes);
      want[(size_t)i * w + j] = RefMove(f, o, t, level);
    }
  return want;
}

// Where a frame differs from the rule's: "" when nowhere.
std::string SwirlDifference(const zvBitmap* out, const std::vector<RefColour>& want, int32_t w, int32_t h) {
  for (int32_t i = 0; i < h; i++)
    for (int32_t j = 0; j < w; j++)
      if (PixelAt(out, j, i) != want[(size_t)i * w + j]) return "first at " + std::to_string(j) + "," + std::to_string(i);
  return "";
}

}  // namespace

TEST(Swirl, AngleZeroShowsTheOldPicture) {
  for (int32_t f : kAllFormats) {
    zvBitmap* nw = MakeRandomBitmap(f, 15, 10, 1, false);
    zvBitmap* old = MakeRandomBitmap(f, 15, 10, 2, false);
    zvBitmap* out = MakeTestBitmap(f, 15, 10);
    SwirlTables t;
    zvSwirlJob job = SwirlJob(nw, old, out, t);
    RenderSwirl(job, nw->BytesPerPixel);
    EXPECT_TRUE(SamePixels(out, old));
    DisposeBitmap(nw);
    DisposeBitmap(old);
    DisposeBitmap(out);
  }
}

TEST(Swirl, FramesTurnAndBlend) {
  for (int32_t f : kAllFormats)
    for (auto size : {std::pair<int32_t, int32_t>{20, 13}, {6, 31}}) {
      const int32_t w = size.first, h = size.second;
      zvBitmap* nw = MakeRandomBitmap(f, w, h, 5, false);
      zvBitmap* old = MakeRandomBitmap(f, w, h, 6, false);
      zvBitmap* out = MakeTestBitmap(f, w, h);
      SwirlTables t;
      zvSwirlJob job = SwirlJob(nw, old, out, t);
      for (int32_t i = 0; i < h; i++)
        for (int32_t j = 0; j < w; j++) {
          double d = std::floor(std::sqrt((double)((i - h / 2) * (i - h / 2) + (j - w / 2) * (j - w / 2))));
          double k = 1.0 - d / std::max(w, h);
          ASSERT_EQ(t.falloff[i * w + j], k * k);
        }
      for (int32_t angle : {8, 200, 360, 600, 719}) {
        job.angle = angle;
        RenderSwirl(job, nw->BytesPerPixel);
        EXPECT_EQ(SwirlDifference(out, SwirlRule(nw, old, w, h, angle), w, h), "")
            << "format " << f << " " << w << "x" << h << " angle " << angle;
      }
      EXPECT_TRUE(PaddingIntact(out));
      DisposeBitmap(nw);
      DisposeBitmap(old);
      DisposeBitmap(out);
    }
}

// Pictures more than about 2.8 times wider than high (or the reverse) turn
// positions below 0, whose remainders are negative: the index then reads
// the row before or, below 0, the first pixel. Pictures whose rows differ
// are both read at the index the new picture's rows give. Every way of
// drawing a frame (from the falloff, from the whole distance table, a band
// of the upper rows with their mirrors as the effect draws) gives the rule's
// pixels at every vector level.
TEST(Swirl, WideTallAndUnevenRowsFollowTheIndexRule) {
  struct Size {
    int32_t w, h, newExtra, oldExtra;
  } sizes[] = {{200, 40, 0, 0}, {301, 7, 0, 0}, {30, 160, 0, 0}, {64, 48, 0, 5}, {150, 37, 3, 0}, {200, 40, 2, 7}};
  for (int32_t f : kAllFormats)
    for (const Size& size : sizes) {
      const int32_t w = size.w, h = size.h, ch = h / 2;
      zvBitmap* nw = MakeRandomBitmap(f, w + size.newExtra, h, 21, false);
      zvBitmap* old = MakeRandomBitmap(f, w + size.oldExtra, h, 22, false);
      zvBitmap* out = MakeTestBitmap(f, w, h);
      zvBitmap* band = MakeTestBitmap(f, w, 8);
      zvBitmap* mirror = MakeTestBitmap(f, w, 8);
      SwirlTables t;
      zvSwirlJob byFalloff = SwirlJob(nw, old, out, t);
      byFalloff.width = w;
      BuildSwirlTables(&byFalloff);
      std::vector<uint16_t> whole((size_t)w * h), upper((size_t)w * (ch + 1));
      zvSwirlJob byDistance = byFalloff;
      byDistance.falloff = nullptr;
      byDistance.distances = whole.data();
      BuildSwirlTables(&byDistance);
      zvSwirlJob banded = byDistance;
      banded.distances = upper.data();
      banded.distanceRows = ch + 1;
      banded.outPixels = band->Planes[0];
      banded.outRowPixels = RowPixels(band);
      banded.mirrorPixels = mirror->Planes[0];
      BuildSwirlTables(&banded);
      for (int32_t angle : {100, 359, 500}) {
        SCOPED_TRACE(testing::Message() << "format " << f << " " << w << "x" << h << " rows " << RowPixels(nw) << " and "
                                        << RowPixels(old) << " angle " << angle);
        const std::vector<RefColour> want = SwirlRule(nw, old, w, h, angle);
        ForEachCpuLevel([&](int32_t) {
          for (zvSwirlJob* job : {&byFalloff, &byDistance}) {
            Scribble(out);
            job->angle = angle;
            RenderSwirl(*job, nw->BytesPerPixel);
            ASSERT_EQ(SwirlDifference(out, want, w, h), "") << (job == &byFalloff ? "by falloff" : "by distance");
            ASSERT_TRUE(PaddingIntact(out));
          }
          banded.angle = angle;
          for (int32_t y0 = 0; y0 <= ch; y0 += 8) {
            Scribble(band);
            Scribble(mirror);
            banded.firstRow = y0;
            banded.rowCount = std::min(8, ch + 1 - y0);
            RenderSwirl(banded, nw->BytesPerPixel);
            for (int32_t i = y0; i < y0 + banded.rowCount; i++)
              for (int32_t j = 0; j < w; j++) ASSERT_EQ(PixelAt(band, j, i - y0), want[(size_t)i * w + j]) << j << "," << i;
            const int32_t firstMirror = std::max(2 * ch - (y0 + banded.rowCount) + 1, ch + 1);
            for (int32_t i = firstMirror; i <= std::min(2 * ch - y0, h - 1); i++)
              for (int32_t j = 0; j < w; j++)
                ASSERT_EQ(PixelAt(mirror, j, i - firstMirror), want[(size_t)i * w + j]) << "mirror " << j << "," << i;
          }
        });
      }
      for (zvBitmap* b : {nw, old, out, band, mirror}) DisposeBitmap(b);
    }
}

// With the distance table the effect keeps, a frame reads a distance per
// pixel instead of its falloff: the table holds the whole distances, and
// every frame, on every vector level, is the frame that the falloff alone
// gives on the plain loops (whose rule the test above checks). Pictures wide
// enough for the blocks and vector groups, one of them (wide and flat) with
// positions that wrap more than once, one with an old picture whose rows are
// longer than the new one's.
TEST(Swirl, TheDistanceTableGivesTheSamePixelsAtEveryVectorLevel) {
  struct Size {
    int32_t w, h, oldExtra;
  };
  const Size sizes[] = {{150, 37, 0}, {45, 70, 3}, {200, 5, 0}};
  for (int32_t f : kAllFormats)
    for (const Size& size : sizes) {
      const int32_t w = size.w, h = size.h;
      zvBitmap* nw = MakeRandomBitmap(f, w, h, 7, false);
      zvBitmap* old = MakeRandomBitmap(f, w + size.oldExtra, h, 8, false);
      zvBitmap* plain = MakeTestBitmap(f, w, h);
      zvBitmap* out = MakeTestBitmap(f, w, h);
      SwirlTables t;
      std::vector<uint16_t> distances((size_t)w * h, 0xFFFF);
      zvSwirlJob byFalloff = SwirlJob(nw, old, plain, t);
      zvSwirlJob byDistance = byFalloff;
      byDistance.outPixels = out->Planes[0];
      byDistance.distances = distances.data();
      BuildSwirlTables(&byDistance);
      for (int32_t i = 0; i < h; i++)
        for (int32_t j = 0; j < w; j++) {
          int64_t u = i - h / 2, v = j - w / 2;
          ASSERT_EQ(distances[i * w + j], (uint16_t)std::floor(std::sqrt((double)(u * u + v * v))));
        }
      for (int32_t angle : {0, 100, 359, 500, 719}) {
        byFalloff.angle = byDistance.angle = angle;
        LimitCpuLevel(ZV_CPU_BASE);
        RenderSwirl(byFalloff, nw->BytesPerPixel);
        ForEachCpuLevel([&](int32_t) {
          Scribble(out);
          RenderSwirl(byDistance, nw->BytesPerPixel);
          ASSERT_TRUE(SamePixels(out, plain)) << "format " << f << " " << w << "x" << h << " angle " << angle;
          ASSERT_TRUE(PaddingIntact(out));
        });
      }
      for (zvBitmap* b : {nw, old, plain, out}) DisposeBitmap(b);
    }
}

// The radial ripple on every vector level gives the frame of the plain loops
// (whose rule the tests above check), on pictures wide enough for the vector
// groups and with rows that reach beyond the offset table.
TEST(Wave, RadialFramesAreTheSameAtEveryVectorLevel) {
  struct Size {
    int32_t w, h;
  };
  const Size sizes[] = {{150, 20}, {41, 60}};
  for (int32_t f : kAllFormats)
    for (const Size& size : sizes) {
      zvBitmap* nw = MakeRandomBitmap(f, size.w, size.h, 9, false);
      zvBitmap* old = MakeRandomBitmap(f, size.w, size.h, 10, false);
      zvBitmap* plain = MakeTestBitmap(f, size.w, size.h);
      zvBitmap* out = MakeTestBitmap(f, size.w, size.h);
      WaveTables t;
      zvWaveJob base = WaveJob(nw, old, plain, t, 1, 40);
      BuildWaveTables(&base, 20, 23);
      zvWaveJob job = base;
      job.outPixels = out->Planes[0];
      for (int32_t frame : {1, 13, 39}) {
        base.frame = job.frame = frame;
        LimitCpuLevel(ZV_CPU_BASE);
        RenderWave(base, nw->BytesPerPixel);
        ForEachCpuLevel([&](int32_t) {
          Scribble(out);
          RenderWave(job, nw->BytesPerPixel);
          ASSERT_TRUE(SamePixels(out, plain)) << "format " << f << " " << size.w << "x" << size.h << " frame " << frame;
          ASSERT_TRUE(PaddingIntact(out));
        });
      }
      for (zvBitmap* b : {nw, old, plain, out}) DisposeBitmap(b);
    }
}

namespace {

// n bytes that end where an unreadable page begins: reading one byte past
// them faults.
struct GuardedBytes {
  uint8_t* map = nullptr;
  size_t mapped = 0;
  uint8_t* data = nullptr;
  explicit GuardedBytes(size_t n) {
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    mapped = (n + page - 1) / page * page + page;
    map = (uint8_t*)mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(map, MAP_FAILED);
    EXPECT_EQ(mprotect(map + mapped - page, page, PROT_NONE), 0);
    data = map + mapped - page - n;
  }
  ~GuardedBytes() { munmap(map, mapped); }
};

}  // namespace

// Pictures packed without any padding and ending at an unreadable page: the
// wide gathers read four bytes at a time and must never read past the last
// pixel. The radial ripple's last rows and the swirl's turns both read the
// last pixel of the pictures.
TEST(TransitionFrames, PackedPicturesAreNeverReadPastTheirLastPixel) {
  // A width of whole vector groups, so that the last column is gathered
  // with the others.
  const int32_t w = 40, h = 24;
  for (int32_t f : {PIXFMT_RGB24, PIXFMT_BGR24, PIXFMT_RGB16, PIXFMT_BGR15PC, PIXFMT_BGRA32}) {
    const size_t n = (size_t)w * h * PixelFormatBytes(f);
    GuardedBytes nw(n), old(n);
    std::vector<uint8_t> out(n);
    TestRandom rnd(3);
    for (size_t k = 0; k < n; k++) {
      nw.data[k] = (uint8_t)rnd.Next();
      old.data[k] = (uint8_t)rnd.Next();
    }
    ForEachCpuLevel([&](int32_t) {
      std::vector<int32_t> offsets(30 * h), distances(w * h), columns(w), rows(h);
      zvWaveJob wave = {nw.data, old.data, out.data(), w, w, w, offsets.data(), distances.data(), columns.data(),
                        rows.data(), 1, w, h, 0, 30, f};
      BuildWaveTables(&wave, 15, 40);
      // The last frames push the bottom rows onto the last one.
      bool lastRowRead = false;
      for (wave.frame = 1; wave.frame < 30; wave.frame += 7) {
        RenderWave(wave, PixelFormatBytes(f));
        for (int32_t k = 0; k < h; k++) lastRowRead |= k + offsets[wave.frame * h + k] >= h - 1;
      }
      EXPECT_TRUE(lastRowRead);
      std::vector<double> falloff((size_t)w * h), sine(ZV_SWIRL_STEPS), cosine(ZV_SWIRL_STEPS);
      std::vector<uint16_t> table((size_t)w * h);
      zvSwirlJob swirl = {nw.data, old.data, out.data(), w, w, w, falloff.data(), sine.data(), cosine.data(),
                          w, h, 0, f, table.data()};
      BuildSwirlTables(&swirl);
      for (swirl.angle = 0; swirl.angle < 720; swirl.angle += 45) RenderSwirl(swirl, PixelFormatBytes(f));
    });
  }
}

// Pictures whose rows have one length are turned in mirrored pairs about the
// centre on the widest vectors: every parity of width and height, sides of
// one and two pixels, and a wide flat picture whose positions wrap more
// than once, give the frame of the plain loops from the falloff.
TEST(Swirl, MirroredPairsGiveThePlainFrameForEveryParity) {
  const std::pair<int32_t, int32_t> sizes[] = {{45, 70}, {64, 40}, {33, 17}, {70, 45}, {1, 1}, {2, 3}, {301, 7}, {9, 120}};
  for (int32_t f : kAllFormats)
    for (auto [w, h] : sizes) {
      zvBitmap* nw = MakeRandomBitmap(f, w, h, 11, false);
      zvBitmap* old = MakeRandomBitmap(f, w, h, 12, false);
      zvBitmap* plain = MakeTestBitmap(f, w, h);
      zvBitmap* out = MakeTestBitmap(f, w, h);
      SwirlTables t;
      std::vector<uint16_t> distances((size_t)w * h, 0xFFFF);
      zvSwirlJob byFalloff = SwirlJob(nw, old, plain, t);
      zvSwirlJob byDistance = byFalloff;
      byDistance.outPixels = out->Planes[0];
      byDistance.falloff = nullptr;  // the distances alone serve
      byDistance.distances = distances.data();
      BuildSwirlTables(&byDistance);
      // The upper rows alone, down to the centre row: the rows below read
      // their mirrors.
      std::vector<uint16_t> upper((size_t)w * (h / 2 + 1), 0xFFFF);
      zvSwirlJob byUpper = byDistance;
      byUpper.distances = upper.data();
      byUpper.distanceRows = h / 2 + 1;
      BuildSwirlTables(&byUpper);
      for (int32_t angle : {8, 100, 359, 360, 500, 712}) {
        byFalloff.angle = byDistance.angle = byUpper.angle = angle;
        LimitCpuLevel(ZV_CPU_BASE);
        RenderSwirl(byFalloff, nw->BytesPerPixel);
        ForEachCpuLevel([&](int32_t) {
          for (const zvSwirlJob* job : {&byDistance, &byUpper}) {
            Scribble(out);
            RenderSwirl(*job, nw->BytesPerPixel);
            ASSERT_TRUE(SamePixels(out, plain)) << "format " << f << " " << w << "x" << h << " angle " << angle
                                                << (job == &byUpper ? " upper rows" : "");
            ASSERT_TRUE(PaddingIntact(out));
          }
        });
      }
      for (zvBitmap* b : {nw, old, plain, out}) DisposeBitmap(b);
    }
}

// Large pictures, drawn as the effect draws them (from the upper half of the
// distance table, a band of the upper rows at a time with the rows that
// mirror them), give at every vector level the frame of the rule itself,
// worked out here pixel by pixel in double precision: the many distances
// and turns of a large picture reach truncations that small ones do not.
TEST(Swirl, LargeBandedFramesFollowTheRuleAtEveryVectorLevel) {
  const std::pair<int32_t, int32_t> sizes[] = {{640, 360}, {481, 271}};
  for (int32_t f : {PIXFMT_BGRA32, PIXFMT_RGB24, PIXFMT_RGB16})
    for (auto [w, h] : sizes) {
      zvBitmap* nw = MakeRandomBitmap(f, w, h, 17, false);
      zvBitmap* old = MakeRandomBitmap(f, w, h, 18, false);
      zvBitmap* band = MakeTestBitmap(f, w, 32);
      zvBitmap* mirror = MakeTestBitmap(f, w, 32);
      const int32_t ch = h / 2;
      std::vector<double> sn(ZV_SWIRL_STEPS), cs(ZV_SWIRL_STEPS);
      std::vector<uint16_t> distances((size_t)w * (ch + 1));
      zvSwirlJob job = {nw->Planes[0], old->Planes[0], band->Planes[0], RowPixels(nw), RowPixels(old),
                        RowPixels(band), nullptr, sn.data(), cs.data(), w, h, 0, f, distances.data(), ch + 1};
      BuildSwirlTables(&job);
      for (int32_t angle : {8, 136, 359, 360, 544, 712}) {
        const std::vector<RefColour> want = SwirlRule(nw, old, w, h, angle);
        ForEachCpuLevel([&](int32_t) {
          job.angle = angle;
          int64_t wrong = 0;
          std::string first;
          auto check = [&](const zvBitmap* bm, int32_t row, int32_t i) {
            for (int32_t j = 0; j < w; j++)
              if (PixelAt(bm, j, row) != want[(size_t)i * w + j] && wrong++ == 0)
                first = std::to_string(j) + "," + std::to_string(i);
          };
          for (int32_t y0 = 0; y0 <= ch; y0 += 32) {
            Scribble(band);
            Scribble(mirror);
            job.firstRow = y0;
            job.rowCount = std::min(32, ch + 1 - y0);
            job.mirrorPixels = mirror->Planes[0];
            switch (nw->BytesPerPixel) {
              case 4: RenderSwirlFrame32(&job); break;
              case 3: RenderSwirlFrame24(&job); break;
              default: RenderSwirlFrame16(&job); break;
            }
            for (int32_t i = y0; i < y0 + job.rowCount; i++) check(band, i - y0, i);
            const int32_t firstMirror = std::max(2 * ch - (y0 + job.rowCount) + 1, ch + 1);
            for (int32_t i = firstMirror; i <= std::min(2 * ch - y0, h - 1); i++) check(mirror, i - firstMirror, i);
          }
          EXPECT_EQ(wrong, 0) << "format " << f << " " << w << "x" << h << " angle " << angle << ", first at " << first;
          EXPECT_TRUE(PaddingIntact(band));
        });
      }
      for (zvBitmap* b : {nw, old, band, mirror}) DisposeBitmap(b);
    }
}

// The radial ripple read from a quarter of the distance table (the row
// distances indexing it), with an old picture whose rows are longer than the
// new one's, gives on every vector level the frame of the plain loops from
// the whole table.
TEST(Wave, AQuarterTableAndLongerOldRowsGiveThePlainFrame) {
  const std::pair<int32_t, int32_t> sizes[] = {{150, 20}, {41, 61}, {1, 1}, {2, 9}};
  for (int32_t f : kAllFormats)
    for (auto [w, h] : sizes) {
      zvBitmap* nw = MakeRandomBitmap(f, w, h, 13, false);
      zvBitmap* old = MakeRandomBitmap(f, w + 5, h, 14, false);
      zvBitmap* plain = MakeTestBitmap(f, w, h);
      zvBitmap* out = MakeTestBitmap(f, w, h);
      WaveTables whole, quarterTables;
      zvWaveJob base = WaveJob(nw, old, plain, whole, 1, 40);
      BuildWaveTables(&base, 20, 23);
      zvWaveJob job = WaveJob(nw, old, out, quarterTables, 1, 40);
      BuildWaveTables(&job, 20, 23);
      const int32_t qw = std::max(w / 2, w - 1 - w / 2) + 1, qh = std::max(h / 2, h - 1 - h / 2) + 1;
      std::vector<int32_t> quarter((size_t)qw * qh, -7);
      zvWaveJob q{};
      q.distances = quarter.data();
      q.width = qw;
      q.height = qh;
      BuildWaveTables(&q, 0, 0);
      job.distances = quarter.data();
      for (int32_t k = 0; k < h; k++) job.rowDistances[k] = qw * std::abs(k - h / 2);
      for (int32_t frame : {1, 13, 39}) {
        base.frame = job.frame = frame;
        LimitCpuLevel(ZV_CPU_BASE);
        RenderWave(base, nw->BytesPerPixel);
        ForEachCpuLevel([&](int32_t) {
          Scribble(out);
          RenderWave(job, nw->BytesPerPixel);
          ASSERT_TRUE(SamePixels(out, plain)) << "format " << f << " " << w << "x" << h << " frame " << frame;
          ASSERT_TRUE(PaddingIntact(out));
        });
      }
      for (zvBitmap* b : {nw, old, plain, out}) DisposeBitmap(b);
    }
}

namespace {

// Row y of a bitmap copied out, the pixels only.
std::vector<uint8_t> RowBytes(const zvBitmap* bm, int32_t y) {
  const uint8_t* p = bm->Planes[0] + (size_t)y * bm->BytesPerRow;
  return std::vector<uint8_t>(p, p + (size_t)bm->Width * bm->BytesPerPixel);
}

}  // namespace

// A frame drawn a band of rows at a time (for the swirl, each band of the
// upper half together with the rows that mirror it) gives the rows of the
// whole frame, on every vector level.
TEST(TransitionBands, BandsGiveTheRowsOfTheWholeFrame) {
  const std::pair<int32_t, int32_t> sizes[] = {{64, 40}, {45, 33}, {150, 7}, {3, 2}};
  for (int32_t f : kAllFormats)
    for (auto [w, h] : sizes) {
      zvBitmap* nw = MakeRandomBitmap(f, w, h, 15, false);
      zvBitmap* old = MakeRandomBitmap(f, w, h, 16, false);
      zvBitmap* whole = MakeTestBitmap(f, w, h);
      zvBitmap* band = MakeTestBitmap(f, w, h);
      zvBitmap* mirror = MakeTestBitmap(f, w, h);
      const int32_t ch = h / 2;
      SwirlTables st;
      std::vector<uint16_t> distances((size_t)w * h);
      zvSwirlJob swirl = SwirlJob(nw, old, whole, st);
      swirl.distances = distances.data();
      BuildSwirlTables(&swirl);
      swirl.angle = 300;
      WaveTables wt;
      zvWaveJob wave = WaveJob(nw, old, whole, wt, 1, 40);
      BuildWaveTables(&wave, 20, 23);
      wave.frame = 17;
      ForEachCpuLevel([&](int32_t) {
        for (int32_t rows : {1, 5, 16}) {
          SCOPED_TRACE(::testing::Message() << "format " << f << " " << w << "x" << h << " bands of " << rows);
          zvSwirlJob s = swirl;
          s.outPixels = whole->Planes[0];
          RenderSwirl(s, nw->BytesPerPixel);
          // Bands of the upper half with their mirrors, then the same bands
          // without mirrors over the whole height.
          for (int32_t y0 = 0; y0 <= ch; y0 += rows) {
            Scribble(band);
            Scribble(mirror);
            s.firstRow = y0;
            s.rowCount = std::min(rows, ch + 1 - y0);
            s.outPixels = band->Planes[0];
            s.mirrorPixels = mirror->Planes[0];
            RenderSwirl(s, nw->BytesPerPixel);
            for (int32_t i = y0; i < y0 + s.rowCount; i++) ASSERT_EQ(RowBytes(band, i - y0), RowBytes(whole, i)) << i;
            const int32_t firstMirror = std::max(2 * ch - (y0 + s.rowCount) + 1, ch + 1);
            for (int32_t i = firstMirror; i <= std::min(2 * ch - y0, h - 1); i++)
              ASSERT_EQ(RowBytes(mirror, i - firstMirror), RowBytes(whole, i)) << "mirror row " << i;
          }
          s.mirrorPixels = nullptr;
          for (int32_t y0 = 0; y0 < h; y0 += rows) {
            s.firstRow = y0;
            s.rowCount = rows;
            s.outPixels = band->Planes[0];
            RenderSwirl(s, nw->BytesPerPixel);
            for (int32_t i = y0; i < std::min(h, y0 + rows); i++) ASSERT_EQ(RowBytes(band, i - y0), RowBytes(whole, i));
          }
          zvWaveJob v = wave;
          RenderWave(v, nw->BytesPerPixel);
          for (int32_t y0 = 0; y0 < h; y0 += rows) {
            v.firstRow = y0;
            v.rowCount = rows;
            v.outPixels = band->Planes[0];
            RenderWave(v, nw->BytesPerPixel);
            for (int32_t i = y0; i < std::min(h, y0 + rows); i++)
              ASSERT_EQ(RowBytes(band, i - y0), RowBytes(whole, i)) << "wave row " << i;
          }
        }
      });
      for (zvBitmap* b : {nw, old, whole, band, mirror}) DisposeBitmap(b);
    }
}

// ---- Distance tables in runs of rows ----------------------------------------

TEST(DistanceRows, RunsOfRowsFillTheTablesAsTheWholeBuildDoes) {
  struct Size {
    int32_t width, height;
  };
  const Size sizes[] = {{1, 1}, {7, 3}, {40, 41}, {33, 120}, {257, 18}};
  for (const Size& s : sizes) {
    // The wave's distance table.
    zvWaveJob whole{};
    std::vector<int32_t> want((size_t)s.width * s.height), got(want.size(), -1);
    whole.distances = want.data();
    whole.width = s.width;
    whole.height = s.height;
    BuildWaveTables(&whole, 0, 0);
    for (int32_t y0 = s.height - 1; y0 >= 0; y0 -= 5)
      BuildWaveDistanceRows(got.data(), s.width, std::max(y0 - 4, 0), std::min(5, y0 + 1));
    EXPECT_EQ(got, want) << "wave distances " << s.width << "x" << s.height;
    // The swirl's, whole and with the rows down to the centre only.
    for (int32_t held : {s.height, s.height / 2 + 1}) {
      zvSwirlJob job{};
      job.width = s.width;
      job.height = s.height;
      job.distanceRows = held == s.height ? 0 : held;
      std::vector<uint16_t> swant((size_t)s.width * held), sgot(swant.size(), 0xFFFF);
      job.distances = swant.data();
      BuildSwirlTables(&job);
      job.distances = sgot.data();
      for (int32_t y0 = 0; y0 < held; y0 += 3) BuildSwirlDistanceRows(&job, y0, 3);
      EXPECT_EQ(sgot, swant) << "swirl distances " << s.width << "x" << s.height << ", " << held << " rows";
    }
  }
}
