// Stamping 1-bit run planes and writing edge coverage into a text picture.
#include "gfx/alpha.h"
#include "gfx/clip.h"
#include "gfx/raster.h"
#include "objects/text_run.h"

void BlitTextPlane(const zvPlane* plane, int32_t sx, int32_t sy, zvBitmap* bitmap, zvPlane* mask,
                   zvPlane* alpha, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour,
                   int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth, int32_t targetHeight) {
  if (!plane || !bitmap) return;
  zvBlitRect r;
  if (!ClipBlit(sx, sy, sourceWidth, sourceHeight, x, y, targetWidth, targetHeight, w, h, &r)) return;
  BlitTemplateRGB(plane, r.sx, r.sy, bitmap, r.dx, r.dy, r.w, r.h, colour & 0xFFFFFF);
  if (alpha) FillAlphaThroughMask(plane, r.sx, r.sy, alpha, r.dx, r.dy, r.w, r.h, 255 - (int32_t)(colour >> 24));
  else if (mask) BlitTemplatePen(plane, r.sx, r.sy, mask, r.dx, r.dy, r.w, r.h, 1);
}

void WriteCoverageToAlpha(const uint16_t* coverage, int32_t sx, int32_t sy, zvPlane* alpha, int32_t x,
                          int32_t y, int32_t w, int32_t h, int32_t stride, int32_t rows,
                          int32_t targetWidth, int32_t targetHeight, int32_t transparency) {
  if (!coverage || !alpha || !alpha->Planes[0] || alpha->Kind != ZV_BITMAP_CHUNKY) return;
  zvBlitRect r;
  if (targetWidth > alpha->Width) targetWidth = alpha->Width;
  if (targetHeight > alpha->Height) targetHeight = alpha->Height;
  if (!ClipBlit(sx, sy, stride, rows, x, y, targetWidth, targetHeight, w, h, &r)) return;
  uint32_t level = 255 - (uint32_t)(transparency & 0xFF);
  for (int32_t i = 0; i < r.h; i++) {
    const uint16_t* v = coverage + (size_t)(r.sy + i) * (size_t)stride + r.sx;
    uint8_t* a = alpha->Planes[0] + (size_t)(r.dy + i) * (size_t)alpha->BytesPerRow + r.dx;
    for (int32_t j = 0; j < r.w; j++) {
      uint32_t c = v[j] > 255 ? 255 : v[j];
      if (c) a[j] = (uint8_t)(transparency ? level * c / 255 : c);
    }
  }
}
