// Smearing one line of a picture over a band of a work bitmap.
#include "transitions/slide_lines.h"

#include <algorithm>
#include <cstring>

#include "gfx/plane.h"
#include "gfx/raster.h"
#include "objects/blit_rect.h"

static const int32_t kWorkFlags = BLIT_NOCLIP | BLIT_NOSPRITES;

// Each work row first..last (clamped to the work bitmap) receives source row `row`; a row outside
// the source draws nothing. With a mask or alpha channel each row is its own blit through it,
// because a composed row carries what lay beneath it, and copying it down would replace what lies
// beneath the other rows.
void SmearRow(const zvSmearSource& source, int32_t row, zvBitmap* work, int32_t first, int32_t last) {
  const zvBitmap* picture = source.picture;
  const int32_t srcW = source.srcW, srcH = source.srcH;
  const zvPlane* mask = source.mask;
  const zvPlane* alpha = source.alpha;
  if (row < 0 || row >= srcH) return;
  first = std::max(first, 0);
  last = std::min(last, work->Height - 1);
  if (first > last) return;
  if (mask != nullptr || alpha != nullptr) {
    for (int32_t r = first; r <= last; r++)
      BlitRect({.source = picture, .destination = work, .area = {.sy = row, .dy = r, .width = srcW, .height = 1,
                .sourceWidth = srcW, .sourceHeight = srcH, .destWidth = work->Width, .destHeight = work->Height},
                .flags = kWorkFlags, .mask = mask, .alpha = alpha});
    return;
  }
  // Plain rows: one copy from the picture, then the band doubles itself.
  BlitRect({.source = picture, .destination = work, .area = {.sy = row, .dy = first, .width = srcW, .height = 1,
            .sourceWidth = srcW, .sourceHeight = srcH, .destWidth = work->Width, .destHeight = work->Height},
            .flags = kWorkFlags});
  // The copied rows double each pass: for 5 rows, done goes 1, 2, 4, 5 with copies of 1, 2 and 1
  // rows, so about log2(total) blits.
  int32_t done = 1, total = last - first + 1;
  while (done < total) {
    int32_t n = std::min(done, total - done);
    BlitBitmap(work, 0, first, work, 0, first + done, srcW, n);
    done += n;
  }
}

// Fills count pixels of type T with the pixel at src, when dst is aligned for T.
template <typename T>
static bool FillAligned(uint8_t* dst, const uint8_t* src, int32_t count) {
  // A misaligned destination returns false, and the caller falls back to the byte-wise doubling
  // below.
  if ((reinterpret_cast<uintptr_t>(dst) & (sizeof(T) - 1)) != 0) return false;
  T v;
  // memcpy reads the pixel without needing src to be aligned for T.
  std::memcpy(&v, src, sizeof(T));
  T* d = reinterpret_cast<T*>(dst);
  std::fill(d, d + count, v);
  return true;
}

// Fills count pixels of one row with the pixel at src (bpp bytes each).
static void FillPixelRun(uint8_t* dst, const uint8_t* src, int32_t bpp, int32_t count) {
  if (count <= 0) return;
  // Aligned 4- and 2-byte pixels fill as whole words; 3-byte pixels or misaligned runs take the
  // memcpy path.
  if (bpp == 4 && FillAligned<uint32_t>(dst, src, count)) return;
  if (bpp == 2 && FillAligned<uint16_t>(dst, src, count)) return;
  // Any other size: one pixel, then the run doubles itself.
  std::memcpy(dst, src, (size_t)bpp);
  size_t done = 1, total = (size_t)count;
  while (done < total) {
    size_t n = std::min(done, total - done);
    // n never exceeds done, so bytes [0, n) copy to [done, done + n) without overlap.
    std::memcpy(dst + done * (size_t)bpp, dst, n * (size_t)bpp);
    done += n;
  }
}

void SmearColumn(const zvSmearSource& source, int32_t col, zvBitmap* work, int32_t first, int32_t last,
                 zvBitmap* rowPicture, zvPlane* rowAlpha, int32_t firstRow) {
  const zvBitmap* picture = source.picture;
  const int32_t srcW = source.srcW, srcH = source.srcH;
  const zvPlane* mask = source.mask;
  const zvPlane* alpha = source.alpha;
  // A column outside the source or the picture, or a negative first row, draws nothing.
  if (col < 0 || col >= srcW || col >= picture->Width || firstRow < 0) return;
  first = std::max(first, 0);
  last = std::min(last, work->Width - 1);
  if (first > last) return;
  const int32_t count = last - first + 1;
  // Writing pixel bytes straight into the work bitmap is only valid when both are chunky pixel
  // bitmaps of the same format and pixel size.
  const bool sameFormat = picture->Kind == ZV_BITMAP_PIXELS && work->Kind == ZV_BITMAP_PIXELS &&
                          picture->Format == work->Format && picture->BytesPerPixel == work->BytesPerPixel;
  const bool rowsFit = rowPicture != nullptr && rowAlpha != nullptr && rowPicture->Width >= count &&
                       rowAlpha->Width >= count && rowPicture->Format == picture->Format;
  // A mask needs a planar plane; an alpha channel needs the one-row picture and alpha plane to be
  // wide enough; a plain picture always qualifies.
  const bool byRows = sameFormat && (mask != nullptr ? mask->Kind == ZV_BITMAP_PLANAR && mask->Planes[0] != nullptr
                                     : alpha != nullptr ? rowsFit && alpha->Planes[0] != nullptr
                                                        : true);
  // Fallback: one blit one pixel wide per destination column, each through the mask or alpha
  // channel.
  if (!byRows) {
    for (int32_t c = first; c <= last; c++)
      BlitRect({.source = picture, .destination = work, .area = {.sx = col, .sy = firstRow, .dx = c, .width = 1,
                .height = srcH, .sourceWidth = srcW, .sourceHeight = srcH, .destWidth = work->Width,
                .destHeight = work->Height}, .flags = kWorkFlags, .mask = mask, .alpha = alpha});
    return;
  }
  const int32_t bpp = work->BytesPerPixel;
  // Work row wy shows source row firstRow + wy, limited by the source below firstRow and the work
  // bitmap's height.
  const int32_t rows = std::min({srcH - firstRow, picture->Height - firstRow, work->Height});
  for (int32_t wy = 0; wy < rows; wy++) {
    const int32_t y = firstRow + wy;
    const uint8_t* pixel = BitmapPixel(picture, col, y);
    if (mask != nullptr) {
      // Only where the column's bit is set, as a masked copy would.
      if (col >= mask->Width || y >= mask->Height ||
          !MaskBit(mask->Planes[0] + (size_t)y * (size_t)mask->BytesPerRow, col))
        continue;
      // A set bit fills the whole run on that row with the pixel.
      FillPixelRun(BitmapPixel(work, first, wy), pixel, bpp, count);
    } else if (alpha != nullptr) {
      if (col >= alpha->Width || y >= alpha->Height) continue;
      // The row picture is filled with the pixel and the row alpha with that row's alpha byte, so
      // one blended blit of count pixels replaces count single-pixel blits.
      FillPixelRun(BitmapPixel(rowPicture, 0, 0), pixel, bpp, count);
      std::memset(rowAlpha->Planes[0], alpha->Planes[0][(size_t)y * (size_t)alpha->BytesPerRow + (size_t)col],
                  (size_t)count);
      BlitRect({.source = rowPicture, .destination = work, .area = {.dx = first, .dy = wy, .width = count,
                .height = 1, .sourceWidth = count, .sourceHeight = 1, .destWidth = work->Width,
                .destHeight = work->Height}, .flags = kWorkFlags, .alpha = rowAlpha});
    } else {
      // Without a mask or alpha channel the run is written directly.
      FillPixelRun(BitmapPixel(work, first, wy), pixel, bpp, count);
    }
  }
}
